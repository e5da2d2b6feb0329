#include "editing/crop_editor.h"

#include "controls/widget_place.h"
#include "editing/picture_rect_view.h"
#include "media/frame_reader.h"
#include "media/media_api.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace movara {

namespace {

QImage to_image(const media::RgbPicture& p) {
    if (p.empty()) {
        return {};
    }
    return QImage(p.pixels.data(), p.width, p.height, p.stride(), QImage::Format_RGB888).copy();
}

} // namespace

TForm_crop::TForm_crop(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_crop"));
    setWindowTitle(QStringLiteral("Crop"));
    setModal(true);
    setFixedSize(615, 365);
    // No system buttons: the window closes through OK, Cancel or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Image32 = place<PictureRectView>(this, "Image32", 7, 8, 280, 209);
    Image32->setAccessibleName(QStringLiteral("Source picture with the crop rectangle"));
    Image32->setBandVisible(true);
    Image32->setKeepInPicture(true);
    Image = place<PictureRectView>(this, "Image", 327, 8, 280, 209);
    Image->setAccessibleName(QStringLiteral("Cropped picture"));

    PREVIEW_CHECK = place<QCheckBox>(this, "PREVIEW_CHECK", 327, 224, 100, 20);
    PREVIEW_CHECK->setText(QStringLiteral("Preview"));
    PREVIEW_CHECK->setAccessibleName(QStringLiteral("Preview"));
    PREVIEW_CHECK->setChecked(true);

    const char* captions[] = {"Left:", "Right:", "Top:", "Bottom:"};
    const char* names[] = {"edit1", "edit2", "edit3", "edit4"};
    const char* label_names[] = {"Label1", "Label2", "Label3", "Label4"};
    const char* spoken[] = {"Left edge", "Right edge", "Top edge", "Bottom edge"};
    std::array<QSpinBox*, 4> edits{};
    for (int i = 0; i < 4; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const int x = 7 + i * 150;
        labels[k] = place<QLabel>(this, label_names[i], x, 256, 44, 22);
        labels[k]->setText(QString::fromLatin1(captions[i]));
        edits[k] = place<QSpinBox>(this, names[i], x + 46, 256, 80, 22);
        // The range is the frame's once a video is open; the field refuses what lies
        // outside it, and its value counts only once typed in (Enter, Tab or a step).
        edits[k]->setRange(0, 100);
        edits[k]->setSingleStep(1);
        edits[k]->setKeyboardTracking(false);
        edits[k]->setAccessibleName(QString::fromLatin1(spoken[i]));
        labels[k]->setBuddy(edits[k]);
        connect(edits[k], &QSpinBox::valueChanged, this,
                [this, i](int value) { EditChange(i, value); });
    }
    edit1 = edits[0];
    edit2 = edits[1];
    edit3 = edits[2];
    edit4 = edits[3];

    Label5 = place<QLabel>(this, "Label5", 7, 292, 110, 22);
    Label5->setText(QStringLiteral("Cropped area size:"));
    edit_x = place<QSpinBox>(this, "edit_x", 120, 292, 70, 22);
    Label6 = place<QLabel>(this, "Label6", 196, 292, 14, 22);
    Label6->setText(QStringLiteral("X"));
    edit_y = place<QSpinBox>(this, "edit_y", 212, 292, 70, 22);
    for (QSpinBox* size : {edit_x, edit_y}) {
        size->setReadOnly(true);
        size->setButtonSymbols(QAbstractSpinBox::NoButtons);
        size->setRange(0, 1 << 20);
    }
    edit_x->setAccessibleName(QStringLiteral("Cropped width"));
    edit_y->setAccessibleName(QStringLiteral("Cropped height"));
    Label5->setBuddy(edit_x);
    Label6->setBuddy(edit_y); // "X" stands between width and height

    bsSkinButton14 = place<QPushButton>(this, "bsSkinButton14", 7, 330, 75, 26);
    bsSkinButton14->setText(QStringLiteral("Default"));
    bsSkinButton14->setAccessibleName(QStringLiteral("Default: the whole picture"));
    Button_OK = place<QPushButton>(this, "Button_OK", 448, 330, 75, 26);
    Button_OK->setText(QStringLiteral("OK"));
    Button_OK->setAccessibleName(QStringLiteral("OK"));
    Button_OK->setDefault(true);
    button_cancel = place<QPushButton>(this, "button_cancel", 532, 330, 75, 26);
    button_cancel->setText(QStringLiteral("Cancel"));
    button_cancel->setAccessibleName(QStringLiteral("Cancel"));

    // Tab goes along the window: the preview switch, the four edges, the size, the
    // buttons.
    QWidget* order[] = {PREVIEW_CHECK, edit1,  edit2,          edit3,     edit4,
                        edit_x,        edit_y, bsSkinButton14, Button_OK, button_cancel};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(50);

    connect(bsSkinButton14, &QPushButton::clicked, this, [this] {
        // The right picture and the fields follow at the next change or tick.
        model_.RestoreRect();
        Image32->setBand(model_.rect());
    });
    connect(Image32, &PictureRectView::bandChanged, this, [this] {
        if (!opened_) {
            return;
        }
        model_.SetRect(Image32->band());
        if (!Timer1->isActive()) {
            UpdatePreview();
        }
    });
    connect(PREVIEW_CHECK, &QCheckBox::toggled, this, [this](bool on) {
        if (on && opened_) {
            Timer1->start();
        } else {
            Timer1->stop();
        }
    });
    connect(Timer1, &QTimer::timeout, this, &TForm_crop::Timer1Timer);
    connect(Button_OK, &QPushButton::clicked, this, &TForm_crop::Button_OKClick);
    connect(button_cancel, &QPushButton::clicked, this, &TForm_crop::reject);
}

TForm_crop::~TForm_crop() = default;

void TForm_crop::attach(media::MediaApi& api) {
    api_ = &api;
    reader_ = api.create_frame_reader();
}

bool TForm_crop::edit(TTree& job, const std::string& preview_file) {
    if (!reader_) {
        return false;
    }
    job_ = &job;
    file_ = preview_file;
    stored_ = false;
    exec();
    FormClose();
    job_ = nullptr;
    return stored_;
}

void TForm_crop::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Activation runs once the window stands on the screen, like the form's own
    // activation event.
    QTimer::singleShot(0, this, &TForm_crop::FormActivate);
}

void TForm_crop::ShowFrame() {
    CropFrame = reader_->picture();
    Image32->setPicture(to_image(CropFrame));
}

void TForm_crop::FormActivate() {
    if (job_ == nullptr || !isVisible() || opened_) {
        return;
    }
    // A file without video, or with fewer than two pictures: nothing to crop.
    if (!reader_->open(file_) || reader_->video_stream_count() == 0 ||
        !reader_->decode_next_frame()) {
        reject();
        return;
    }
    ShowFrame();
    if (!reader_->decode_next_frame()) {
        reject();
        return;
    }
    Image->setPicture(Image32->picture());
    model_.Open(*job_, CropFrame.width, CropFrame.height, Image32->place());
    Image32->setBand(model_.rect());
    opened_ = true;
    ShowFields();
    UpdatePreview();
    if (PREVIEW_CHECK->isChecked()) {
        Timer1->start();
    }
}

void TForm_crop::ShowFields() {
    // Only what changed: setting a field rewrites its text, which would throw away
    // what the user is typing there while the live preview ticks.
    model_.EditsLocked = true;
    const auto show = [](QSpinBox* e, int value) {
        if (e->value() != value) {
            e->setValue(value);
        }
    };
    const std::array<QSpinBox*, 4> edits = {edit1, edit2, edit3, edit4};
    for (int i = 0; i < 4; ++i) {
        QSpinBox* e = edits[static_cast<std::size_t>(i)];
        if (e->maximum() != model_.maximum(i)) {
            e->setMaximum(model_.maximum(i));
        }
        show(e, model_.edit(i));
    }
    show(edit_x, model_.edit_x());
    show(edit_y, model_.edit_y());
    model_.EditsLocked = false;
}

void TForm_crop::EditChange(int field, int value) {
    if (!opened_ || !model_.EditChanged(field, value)) {
        return;
    }
    Image32->setBand(model_.rect());
    ShowFields(); // an edge put 20 pixels from its opposite shows where it went
    if (!Timer1->isActive()) {
        UpdatePreview();
    }
}

void TForm_crop::UpdatePreview() {
    if (!opened_ || CropFrame.empty()) {
        return;
    }
    Rendering = true;
    const CropEditorModel::Region r = model_.PreviewRegion();
    ShowFields();
    Image->setPicture(Image32->picture().copy(r.left, r.top, r.right - r.left, r.bottom - r.top));
    Rendering = false;
}

void TForm_crop::Timer1Timer() {
    if (Rendering || !opened_) {
        return;
    }
    if (reader_->decode_next_frame()) {
        ShowFrame();
        // Two pictures a tick: the second is decoded but not shown.
        if (reader_->decode_next_frame()) {
            UpdatePreview();
            return;
        }
    }
    // The end of the video: again from its first picture.
    if (!reader_->seek(0) || !reader_->decode_next_frame()) {
        Timer1->stop(); // it cannot go back: the last picture stays
        return;
    }
    ShowFrame();
    UpdatePreview();
}

void TForm_crop::Button_OKClick() {
    Timer1->stop();
    if (opened_ && job_ != nullptr) {
        stored_ = model_.Ok(*job_);
    }
    accept();
}

void TForm_crop::reject() {
    // Cancel, Esc and closing: nothing has reached the job.
    Timer1->stop();
    QDialog::reject();
}

void TForm_crop::FormClose() {
    Timer1->stop();
    opened_ = false;
    if (reader_) {
        reader_->close();
    }
}

} // namespace movara
