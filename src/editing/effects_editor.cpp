/*
 * Builds the modal dialog and runs its preview: control events go to the model, and when the model
 * reports a change the controls are refilled and the right picture is redrawn. attach() must come
 * first, since edit() returns false without a model. edit() blocks in exec() while showEvent()
 * queues FormActivate(), which opens the clip, opens the model on the job and starts Timer1. Ticks
 * decode into EffectFrame, from which both pictures are drawn.
 */
#include "editing/effects_editor.h"

#include "controls/widget_place.h"
#include "editing/picture_rect_view.h"
#include "media/frame_reader.h"
#include "media/media_api.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>

namespace movara {

namespace {

// The QImage constructor only wraps the picture's buffer; copy() gives the image its own pixels,
// so it stays valid after p changes or is destroyed. An empty picture becomes a null QImage.
QImage to_image(const media::RgbPicture& p) {
    if (p.empty()) {
        return {};
    }
    return QImage(p.pixels.data(), p.width, p.height, p.stride(), QImage::Format_RGB888).copy();
}

} // namespace

TForm_effect::TForm_effect(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_effect"));
    setWindowTitle(QStringLiteral("Effect"));
    setModal(true);
    setFixedSize(615, 375);
    // No system buttons: the window closes through OK, Cancel or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Image32 = place<PictureRectView>(this, "Image32", 7, 8, 280, 209);
    Image32->setAccessibleName(QStringLiteral("Source picture with the effect rectangle"));
    Image32->setBandVisible(true);
    Image = place<PictureRectView>(this, "Image", 327, 8, 280, 209);
    Image->setAccessibleName(QStringLiteral("Picture with the effects"));

    bsSkinButton6 = place<QPushButton>(this, "bsSkinButton6", 7, 222, 75, 24);
    bsSkinButton6->setText(QStringLiteral("Restore"));
    bsSkinButton6->setAccessibleName(QStringLiteral("Restore the rectangle to the whole picture"));
    PREVIEW_CHECK = place<QCheckBox>(this, "PREVIEW_CHECK", 327, 224, 100, 20);
    PREVIEW_CHECK->setText(QStringLiteral("Preview"));
    // Set before toggled is connected, so it does not touch Timer1, which does not exist yet;
    // FormActivate() starts the timer.
    PREVIEW_CHECK->setChecked(true);

    tabs = place<QTabWidget>(this, "bsSkinPageControl1", 7, 252, 601, 82);
    tabs->setUsesScrollButtons(true);
    tabs->setAccessibleName(QStringLiteral("Effects"));
    const auto& controls = effect_controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const EffectControl& c = controls[i];
        auto* page = new QWidget(tabs);
        page->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        labels[i] = place<QLabel>(page, "Label", 8, 14, 90, 20);
        labels[i]->setText(QString::fromUtf8(c.label));
        edits[i] = place<QLineEdit>(page, c.edit, 100, 12, 50, 22);
        edits[i]->setText(QStringLiteral("0"));
        edits[i]->setAccessibleName(QString::fromUtf8(c.tab) + QStringLiteral(" value"));
        labels[i]->setBuddy(edits[i]);
        sliders[i] = place<QSlider>(page, c.slider, 160, 12, 340, 22);
        sliders[i]->setOrientation(Qt::Horizontal);
        sliders[i]->setRange(c.min, c.max);
        sliders[i]->setAccessibleName(QString::fromUtf8(c.tab));
        restores[i] = place<QPushButton>(page, c.restore, 510, 10, 75, 24);
        restores[i]->setText(QStringLiteral("Restore"));
        restores[i]->setAccessibleName(QStringLiteral("Restore ") + QString::fromUtf8(c.tab));
        tabs->addTab(page, QString::fromUtf8(c.tab));

        const int tab = static_cast<int>(i);
        // valueChanged also fires when ShowControls() moves the slider, hence the syncing_ check;
        // textEdited below fires only for the user's typing and needs none.
        connect(sliders[i], &QSlider::valueChanged, this, [this, tab](int value) {
            if (syncing_ || !model_) {
                return;
            }
            if (model_->SliderChanged(tab, value)) {
                ShowControls();
                UpdatePreview();
            }
        });
        connect(edits[i], &QLineEdit::textEdited, this, [this, tab](const QString& text) {
            if (!model_) {
                return;
            }
            if (model_->EditChanged(tab, text.toStdString())) {
                ShowControls();
                UpdatePreview();
            }
        });
        connect(restores[i], &QPushButton::clicked, this, [this, tab] {
            if (model_ && model_->Restore(tab)) {
                ShowControls();
                UpdatePreview();
            }
        });
    }

    bsSkinButton14 = place<QPushButton>(this, "bsSkinButton14", 7, 342, 75, 26);
    bsSkinButton14->setText(QStringLiteral("Default"));
    Button_OK = place<QPushButton>(this, "Button_OK", 448, 342, 75, 26);
    Button_OK->setText(QStringLiteral("OK"));
    Button_OK->setDefault(true);
    button_cancel = place<QPushButton>(this, "button_cancel", 532, 342, 75, 26);
    button_cancel->setText(QStringLiteral("Cancel"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(50);

    connect(bsSkinButton14, &QPushButton::clicked, this, [this] {
        if (model_ && model_->Default()) {
            ShowControls();
            UpdatePreview();
        }
    });
    connect(bsSkinButton6, &QPushButton::clicked, this, [this] {
        if (model_) {
            model_->RestoreRect();
            Image32->setBand(model_->rect());
            UpdatePreview();
        }
    });
    connect(Image32, &PictureRectView::bandChanged, this, [this] {
        if (!model_) {
            return;
        }
        const RectF& r = Image32->band();
        model_->SetRect(r);
        // While the timer runs, a following tick draws the new rectangle; with it stopped, the
        // redraw has to happen here.
        if (!Timer1->isActive()) {
            UpdatePreview();
        }
    });
    // Switching off only freezes the video: slider, field and rectangle changes still redraw the
    // effects on the last EffectFrame.
    connect(PREVIEW_CHECK, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            Timer1->start();
        } else {
            Timer1->stop();
        }
    });
    connect(Timer1, &QTimer::timeout, this, &TForm_effect::Timer1Timer);
    connect(Button_OK, &QPushButton::clicked, this, &TForm_effect::Button_OKClick);
    connect(button_cancel, &QPushButton::clicked, this, &TForm_effect::reject);
}

// Defined here because unique_ptr needs the complete FrameReader type to delete it, and the header
// only declares that class.
TForm_effect::~TForm_effect() = default;

// The window and the model both refer to old_film without owning it, so it must outlive the
// dialog.
void TForm_effect::attach(media::MediaApi& api, media::OldFilmState& old_film) {
    api_ = &api;
    oldFilm_ = &old_film;
    reader_ = api.create_frame_reader();
    model_ = std::make_unique<EffectEditorModel>(old_film);
}

bool TForm_effect::edit(TTree& job, const std::string& preview_file) {
    if (!model_) {
        return false;
    }
    job_ = &job;
    file_ = preview_file;
    const bool ok = exec() == QDialog::Accepted;
    // Runs after OK and cancelling alike, so the clip is not held open between edits. Clearing
    // job_ next makes a FormActivate() that is still queued return at once.
    FormClose();
    job_ = nullptr;
    return ok;
}

void TForm_effect::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Activation runs once the window stands on the screen, like the form's own
    // activation event.
    QTimer::singleShot(0, this, &TForm_effect::FormActivate);
}

// Keeps the first frame of a pair and skips the second, so the preview advances two frames per
// tick. With five frames, two calls keep frames 1 and 3; the third takes frame 5 but returns
// false, and the timer then rewinds. A clip of one frame returns false too.
bool TForm_effect::DecodeTwo() {
    if (!reader_->decode_next_frame()) {
        return false;
    }
    EffectFrame = reader_->picture();
    return reader_->decode_next_frame();
}

void TForm_effect::FormActivate() {
    if (job_ == nullptr || !isVisible()) {
        return;
    }
    // A clip that cannot be opened, has no video stream or yields fewer than two frames closes the
    // dialog as cancelled. The model has no job yet, so its Cancel() puts nothing back.
    if (!reader_->open(file_) || reader_->video_stream_count() == 0 || !DecodeTwo()) {
        reject();
        return;
    }
    const QImage shown = to_image(EffectFrame);
    Image32->setPicture(shown);
    Image->setPicture(shown);
    if (oldFilm_->film != nullptr) {
        oldFilm_->film->seek(0);
    }
    model_->Open(*job_, EffectFrame.width, EffectFrame.height, Image32->place());
    Image32->setBand(model_->rect());
    ShowControls();
    if (PREVIEW_CHECK->isChecked()) {
        Timer1->start();
    }
    UpdatePreview();
    // Comes after the first preview, so merely opening the editor leaves the job's
    // EffectWholeFrame as it was.
    model_->Activated();
}

void TForm_effect::ShowControls() {
    syncing_ = true;
    for (int i = 0; i < 12; ++i) {
        sliders[static_cast<std::size_t>(i)]->setValue(model_->slider(i));
        QLineEdit* e = edits[static_cast<std::size_t>(i)];
        const QString text = QString::fromStdString(model_->edit(i));
        // Writing only a differing text leaves the cursor alone while the user types; setText()
        // would move it to the end.
        if (e->text() != text) {
            e->setText(text);
        }
    }
    syncing_ = false;
}

void TForm_effect::UpdatePreview() {
    if (EffectFrame.empty() || model_ == nullptr) {
        return;
    }
    Rendering = true;
    const EffectEditorModel::Region r = model_->PreviewRegion();
    // The effects work on a copy, so EffectFrame stays unchanged and repeated redraws of one frame
    // do not pile up.
    media::RgbPicture result = EffectFrame;
    // A window into the copy: at 3 bytes per pixel, left = 100 begins 300 bytes into the row,
    // while the stride stays that of the whole picture so that each step goes down one full row.
    const media::RgbPictureView region{result.row(r.top) + 3 * r.left, r.right - r.left,
                                       r.bottom - r.top, result.stride()};
    media::ApplyEffectChain(region, model_->levels(), *oldFilm_);
    Image->setPicture(to_image(result));
    Rendering = false;
}

void TForm_effect::Timer1Timer() {
    if (Rendering) {
        return;
    }
    if (!DecodeTwo()) {
        // The end of the clip: again from its first picture, shown this tick. A picture
        // that would not decode (or a seek that failed) is tried again on the next tick:
        // the preview never stops by itself.
        if (!reader_->end_of_stream() || !reader_->seek(0) || !DecodeTwo()) {
            return;
        }
    }
    Image32->setPicture(to_image(EffectFrame));
    UpdatePreview();
}

void TForm_effect::Button_OKClick() {
    Timer1->stop();
    // Ok() writes into the job and lets go of it, which leaves a later Cancel() nothing to undo.
    model_->Ok();
    accept();
}

void TForm_effect::reject() {
    // Cancel, Esc and closing: the job's effect fields as they were at opening.
    Timer1->stop();
    if (model_) {
        model_->Cancel();
    }
    QDialog::reject();
}

void TForm_effect::FormClose() {
    Timer1->stop();
    if (oldFilm_ != nullptr && oldFilm_->film != nullptr) {
        oldFilm_->film->close();
    }
    if (reader_) {
        reader_->close();
    }
}

} // namespace movara
