/*
 * Runs the modal clip editor window: it plays the job's file through the main window's borrowed
 * player while the user picks a start and an end. Marker drags, typed times and most transport
 * buttons go to the shared ClipEditorModel, after which ShowModel copies the model back into the
 * widgets. Player events take the same road, and the effects the model returns for them pass
 * through Apply to the display, the slider and the player. The order of calls is attach() once,
 * then edit(), which blocks in exec(); showing the window queues FormActivate to open the file,
 * and done() runs FormClose before the dialog hides. The flags shown_, opened_, sliderHeld_ and
 * SeekDragging_ decide which of these steps may act.
 */
#include "editing/clip_editor.h"

#include "controls/kiv_button.h"
#include "controls/reader_access.h"
#include "controls/widget_place.h"
#include "preview/preview_pane.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <iterator>

namespace movara {

namespace {

// The wait for the position report after a released drag: this many rounds of at
// most kWaitRoundMs each, about one second in all (as the main window's slider).
constexpr int kWaitRounds = 100;
constexpr int kWaitRoundMs = 10;
// The bar fills rows 358 to 362 (kBarTop plus its height of 5), so the marker tips at 364 stand
// just below it. Move both values together.
constexpr int kMarkerTop = 364;
constexpr int kBarTop = 358;

// A mid-tone that stands out on the light and the dark scheme alike.
const QColor kInk(0x6a, 0x7d, 0x91);
// The style sheets of PLAY_BAR and Image_clip spell out this same colour as #2876d4, so a change
// here has to be made there too.
const QColor kChosen(0x28, 0x76, 0xd4);

// The pictures of the three clip buttons: a play triangle between the brackets of the
// chosen stretch; a bracket with the playing position's line for taking the start
// (an opening bracket) or the end (a closing one).
enum class ClipPicture { PlaySelection, TakeStart, TakeEnd };

// Draws the picture twice, in full and in pale colours, so that the disabled state has its own
// pixmap instead of one Qt derives.
QIcon clipIcon(ClipPicture what) {
    QIcon icon;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = mode == QIcon::Normal ? kInk : QColor(0xb0, 0xb6, 0xbe);
        const QColor accent = mode == QIcon::Normal ? kChosen : QColor(0xc4, 0xcc, 0xd6);
        const QPen bracket(ink, 2.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        p.setPen(bracket);
        switch (what) {
        case ClipPicture::PlaySelection: {
            p.drawPolyline(QPolygonF({{8, 6}, {4, 6}, {4, 26}, {8, 26}}));
            p.drawPolyline(QPolygonF({{24, 6}, {28, 6}, {28, 26}, {24, 26}}));
            QPainterPath play;
            play.moveTo(11, 9);
            play.lineTo(23, 16);
            play.lineTo(11, 23);
            play.closeSubpath();
            p.fillPath(play, accent);
            break;
        }
        case ClipPicture::TakeStart:
        case ClipPicture::TakeEnd: {
            const bool start = what == ClipPicture::TakeStart;
            // x is the upright of the bracket and lip the way its ends point. For the start the
            // upright is at 10 with ends reaching right to 16; for the end it is at 22 with ends
            // reaching left to 16.
            const qreal x = start ? 10 : 22;
            const qreal lip = start ? 6 : -6;
            p.drawPolyline(QPolygonF({{x + lip, 5}, {x, 5}, {x, 27}, {x + lip, 27}}));
            // The playing position taken into the bracket.
            p.setPen(QPen(accent, 2.5, Qt::SolidLine, Qt::RoundCap));
            const qreal arrow = start ? 26 : 6;
            p.drawLine(QPointF(arrow, 16), QPointF(x + (start ? 5 : -5), 16));
            // The arrow stops 5 pixels from the upright on the open side: from 26 to 15 for the
            // start, from 6 to 17 for the end. Its two barbs run back towards the tail, to x 20 or
            // x 12.
            const qreal head = x + (start ? 5 : -5);
            const qreal back = start ? 5 : -5;
            p.drawLine(QPointF(head, 16), QPointF(head + back, 11));
            p.drawLine(QPointF(head, 16), QPointF(head + back, 21));
            break;
        }
        }
        // Painting has to be finished before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap, mode);
    }
    return icon;
}

QToolButton* clipButton(QWidget* parent, const char* name, const QString& does, ClipPicture what,
                        int x, int y) {
    auto* b = place<QToolButton>(parent, name, x, y, 32, 32);
    b->setIcon(clipIcon(what));
    b->setIconSize(QSize(28, 28));
    b->setAutoRaise(true);
    b->setAccessibleName(does);
    b->setToolTip(does);
    // Stays disabled until ShowModel copies the model's button states, since these buttons need an
    // open file.
    b->setEnabled(false);
    return b;
}

// Both sound buttons get the same fixed place, so one covers the other; showing or hiding
// SOUND_OFF decides which of them the user sees.
QAbstractButton* soundButton(QWidget* parent, const char* name, bool muted, const QString& does) {
    auto* b = place<QToolButton>(parent, name, 273, 312, 20, 20);
    b->setIcon(SpeakerIcon(muted));
    b->setIconSize(QSize(18, 18));
    b->setAutoRaise(true);
    b->setAccessibleName(does);
    b->setToolTip(does);
    return b;
}

QPushButton* textButton(QWidget* parent, const char* name, const QString& text, const QString& does,
                        int x, int y, int w) {
    auto* b = place<QPushButton>(parent, name, x, y, w, 24);
    b->setText(text);
    b->setAccessibleName(does);
    b->setAutoDefault(false); // Enter belongs to OK (or to the time field being typed)
    return b;
}

} // namespace

TClipMarker::TClipMarker(QWidget* parent) : QWidget(parent) {
    // The outline in paintEvent is drawn in fixed coordinates for exactly this size.
    resize(9, 13);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SizeHorCursor);
    // A thumb the arrow keys move along the time line.
    set_reader_role(this, QAccessible::Slider);
}

void TClipMarker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pointer standing on the bar: a triangle above a short stem.
    QPainterPath shape;
    shape.moveTo(4.5, 0);
    shape.lineTo(9, 6);
    shape.lineTo(6, 6);
    shape.lineTo(6, 13);
    shape.lineTo(3, 13);
    shape.lineTo(3, 6);
    shape.lineTo(0, 6);
    shape.closeSubpath();
    // The colour is the only sign of keyboard focus on a marker.
    p.fillPath(shape, hasFocus() ? kChosen : kInk);
}

void TClipMarker::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit pressed(qRound(event->globalPosition().x()));
    }
}

// Without mouse tracking, moves arrive only while some button is down. That may be a button other
// than the left, so the form ignores a move unless the model says a marker is being dragged.
void TClipMarker::mouseMoveEvent(QMouseEvent* event) {
    emit moved(qRound(event->globalPosition().x()));
}

void TClipMarker::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit released();
    }
}

void TClipMarker::keyPressEvent(QKeyEvent* event) {
    const int step = (event->modifiers() & Qt::ShiftModifier) ? 10 : 1;
    int dx = 0;
    if (event->key() == Qt::Key_Left) {
        dx = -step;
    } else if (event->key() == Qt::Key_Right) {
        dx = step;
    } else {
        // Other keys go on to the base class, which leaves them unhandled, so that Esc and Enter
        // still reach the dialog.
        QWidget::keyPressEvent(event);
        return;
    }
    // The same path as a drag by dx pixels.
    emit pressed(0);
    // With the press reported at 0, this value is the distance itself: Shift+Left sends 0 and then
    // -10, a drag of ten pixels to the left.
    emit moved(dx);
    emit released();
}

TForm_clip::TForm_clip(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_clip"));
    setWindowTitle(QStringLiteral("Clip"));
    setModal(true);
    setFixedSize(440, 567);
    // No system buttons: the window closes through OK, Cancel or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    display = place<TDisplayPanel>(this, "display", 20, 6, 400, 300);
    display->setAccessibleName(QStringLiteral("display"));

    Label8 = place_label(this, "Label8", QStringLiteral("00:00:00.000"), 31, 314, 66);
    Label8->setAccessibleName(QStringLiteral("Elapsed time"));
    Label9 = place_label(this, "Label9", QStringLiteral("/"), 97, 314, 8);
    Label7 = place_label(this, "Label7", QStringLiteral("00:00:00.000"), 105, 314, 80);
    Label7->setAccessibleName(QStringLiteral("Total time"));
    SOUND_ON = soundButton(this, "SOUND_ON", false, QStringLiteral("Mute"));
    SOUND_OFF = soundButton(this, "SOUND_OFF", true, QStringLiteral("Sound On"));
    SOUND_OFF->hide();
    SOUND_VOL = place<QSlider>(this, "SOUND_VOL", 294, 315, 100, 17);
    SOUND_VOL->setOrientation(Qt::Horizontal);
    SOUND_VOL->setRange(0, 128);
    SOUND_VOL->setValue(128);
    SOUND_VOL->setEnabled(false);
    SOUND_VOL->setAccessibleName(QStringLiteral("Volume"));

    bsSkinSlider2 = place<QSlider>(this, "bsSkinSlider2", 22, 334, 407, 21);
    bsSkinSlider2->setOrientation(Qt::Horizontal);
    bsSkinSlider2->setRange(0, kClipSliderMax);
    bsSkinSlider2->setSingleStep(1);
    bsSkinSlider2->setEnabled(false);
    bsSkinSlider2->setAccessibleName(QStringLiteral("Position"));
    // The slider's own filled part is made invisible because PLAY_BAR, a child widget laid over
    // the groove, draws the played part instead.
    bsSkinSlider2->setStyleSheet(
        QStringLiteral("QSlider::sub-page:horizontal { background: transparent; }"));
    PLAY_BAR = place<QWidget>(bsSkinSlider2, "PLAY_BAR", 6, 9, 1, 5);
    PLAY_BAR->setAttribute(Qt::WA_StyledBackground);
    // PLAY_BAR lies on top of the slider; without this it would catch the clicks meant for the
    // slider beneath.
    PLAY_BAR->setAttribute(Qt::WA_TransparentForMouseEvents);
    PLAY_BAR->setStyleSheet(QStringLiteral("background: #2876d4; border-radius: 2px;"));
    // The filter is how the form learns that the left button holds the slider, which separates a
    // drag by hand from a value set by the program.
    bsSkinSlider2->installEventFilter(this);

    Image_clip = place<QWidget>(this, "Image_clip", 28, kBarTop, 395, 5);
    Image_clip->setAttribute(Qt::WA_StyledBackground);
    Image_clip->setStyleSheet(QStringLiteral("background: #2876d4;"));
    Image_clip->setAccessibleName(QStringLiteral("Chosen stretch"));
    KivButton_start = new TClipMarker(this);
    KivButton_start->setObjectName(QStringLiteral("KivButton_start"));
    KivButton_start->move(kClipMarkerFirst, kMarkerTop);
    KivButton_start->setAccessibleName(QStringLiteral("Start marker"));
    KivButton_start->setToolTip(QStringLiteral("Drag to choose the start (or use the arrow keys)"));
    KivButoon_end = new TClipMarker(this);
    KivButoon_end->setObjectName(QStringLiteral("KivButoon_end"));
    KivButoon_end->move(kClipMarkerLast, kMarkerTop);
    KivButoon_end->setAccessibleName(QStringLiteral("End marker"));
    KivButoon_end->setToolTip(QStringLiteral("Drag to choose the end (or use the arrow keys)"));

    LabelStart = place_label(this, "LabelStart", QStringLiteral("Start:"), 50, 393, 36);
    Edit1 = place<QLineEdit>(this, "Edit1", 88, 390, 76, 22);
    Edit1->setAccessibleName(QStringLiteral("Start time"));
    Edit1->setProperty("timeField", true); // the style sheet's narrow padding
    Edit1->setToolTip(QStringLiteral("hh:mm:ss.mmm; Enter applies it"));
    LabelStart->setBuddy(Edit1);
    bsSkinButton1 = textButton(this, "bsSkinButton1", QStringLiteral("OK"),
                               QStringLiteral("Apply the start time"), 165, 389, 40);
    LabelEnd = place_label(this, "LabelEnd", QStringLiteral("End:"), 272, 393, 30);
    Edit2 = place<QLineEdit>(this, "Edit2", 304, 390, 76, 22);
    Edit2->setAccessibleName(QStringLiteral("End time"));
    Edit2->setProperty("timeField", true);
    Edit2->setToolTip(QStringLiteral("hh:mm:ss.mmm; Enter applies it"));
    LabelEnd->setBuddy(Edit2);
    bsSkinButton2 = textButton(this, "bsSkinButton2", QStringLiteral("OK"),
                               QStringLiteral("Apply the end time"), 381, 389, 40);
    for (QLineEdit* e : {Edit1, Edit2}) {
        e->setText(QStringLiteral("00:00:00.000"));
        // The filter sees Enter before the field and the dialog do, so it can apply the time
        // instead of pressing the default OK button.
        e->installEventFilter(this);
    }

    LabelLength = place_label(this, "LabelLength", QStringLiteral("Length:"), 262, 431, 42);
    Label3 = place_label(this, "Label3", QStringLiteral("00:00:00.000"), 306, 431, 68);
    Label3->setAccessibleName(QStringLiteral("Length of the chosen stretch"));
    LabelLength->setBuddy(Label3);
    bsSkinButton3 = textButton(this, "bsSkinButton3", QStringLiteral("Reset"),
                               QStringLiteral("Reset: the whole file"), 376, 425, 50);

    KivButton_play =
        place_picture_button(this, "KivButton_play", QStringLiteral("Play"), "play", 28, 475);
    KivButton_pause =
        place_picture_button(this, "KivButton_pause", QStringLiteral("Pause"), "pause", 68, 475);
    KivButton_stop =
        place_picture_button(this, "KivButton_stop", QStringLiteral("Stop"), "stop", 108, 475);
    KivButton_play1 = clipButton(this, "KivButton_play1", QStringLiteral("Play Selection"),
                                 ClipPicture::PlaySelection, 148, 475);
    KivButton1 = clipButton(this, "KivButton1", QStringLiteral("Set Start to Current Position"),
                            ClipPicture::TakeStart, 188, 475);
    KivButton2 = clipButton(this, "KivButton2", QStringLiteral("Set End to Current Position"),
                            ClipPicture::TakeEnd, 228, 475);

    Button_OK = place<QPushButton>(this, "Button_OK", 277, 525, 70, 26);
    Button_OK->setText(QStringLiteral("OK"));
    Button_OK->setAccessibleName(QStringLiteral("OK"));
    Button_OK->setDefault(true);
    button_cancel = place<QPushButton>(this, "button_cancel", 353, 525, 70, 26);
    button_cancel->setText(QStringLiteral("Cancel"));
    button_cancel->setAccessibleName(QStringLiteral("Cancel"));
    // Keeps OK the default button while Cancel has the focus: Enter still means OK there, and
    // Space presses Cancel.
    button_cancel->setAutoDefault(false);

    // Tab goes down the window: position, markers, the times, the transport, sound, OK.
    QWidget* order[] = {bsSkinSlider2,  KivButton_start, KivButoon_end,  Edit1,
                        bsSkinButton1,  Edit2,           bsSkinButton2,  bsSkinButton3,
                        KivButton_play, KivButton_pause, KivButton_stop, KivButton_play1,
                        KivButton1,     KivButton2,      SOUND_ON,       SOUND_OFF,
                        SOUND_VOL,      Button_OK,       button_cancel};
    // Links neighbours pairwise, 18 calls for the 19 widgets. A new control must be put into the
    // array at its place, or the chain passes it by.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }

    connect(KivButton_start, &TClipMarker::pressed, this, [this](int x) { model_.MarkerDown(x); });
    connect(KivButoon_end, &TClipMarker::pressed, this, [this](int x) { model_.MarkerDown(x); });
    connect(KivButton_start, &TClipMarker::moved, this, [this](int x) {
        // The marker never moves itself: the model works out the new place from the screen x, and
        // ShowModel then moves the widget, the bar and the time field together.
        if (model_.MarkerDragging()) {
            model_.StartMarkerMove(x);
            ShowModel();
        }
    });
    connect(KivButoon_end, &TClipMarker::moved, this, [this](int x) {
        if (model_.MarkerDragging()) {
            model_.EndMarkerMove(x);
            ShowModel();
        }
    });
    for (TClipMarker* marker : {KivButton_start, KivButoon_end}) {
        connect(marker, &TClipMarker::released, this, [this] { model_.MarkerUp(); });
    }
    connect(bsSkinButton1, &QPushButton::clicked, this, &TForm_clip::bsSkinButton1Click);
    connect(bsSkinButton2, &QPushButton::clicked, this, &TForm_clip::bsSkinButton2Click);
    connect(bsSkinButton3, &QPushButton::clicked, this, &TForm_clip::bsSkinButton3Click);
    connect(KivButton_play, &QAbstractButton::clicked, this, &TForm_clip::KivButton_playClick);
    connect(KivButton_play1, &QAbstractButton::clicked, this, &TForm_clip::KivButton_play1Click);
    connect(KivButton_pause, &QAbstractButton::clicked, this, &TForm_clip::KivButton_pauseClick);
    connect(KivButton_stop, &QAbstractButton::clicked, this, &TForm_clip::KivButton_stopClick);
    connect(KivButton1, &QAbstractButton::clicked, this, &TForm_clip::KivButton1Click);
    connect(KivButton2, &QAbstractButton::clicked, this, &TForm_clip::KivButton2Click);
    connect(bsSkinSlider2, &QSlider::valueChanged, this, &TForm_clip::bsSkinSlider2Change);
    // Arrow keys and Page Up/Down on the slider seek too, so that the keyboard alone
    // can find a place to take as start or end.
    connect(bsSkinSlider2, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // A drag by hand is left out here because bsSkinSlider2Change does its seeking. A value
        // set by the program raises no action, so playback moving the slider does not seek either.
        if (!sliderHeld_ && action != QAbstractSlider::SliderMove && opened_ && !NothingOpen()) {
            // When this signal comes, sliderPosition() already holds the new place while value()
            // still holds the old one.
            player().seek(SeekPositionFor(bsSkinSlider2->sliderPosition(), model_.ClipDuration(),
                                          kClipSliderMax));
        }
    });
    connect(SOUND_VOL, &QSlider::valueChanged, this, [this](int volume) {
        if (preview_ != nullptr) {
            player().set_volume(volume);
        }
    });
    // SOUND_ON is never hidden; SOUND_OFF is shown and raised over it, and hiding SOUND_OFF
    // uncovers it again.
    connect(SOUND_ON, &QAbstractButton::clicked, this, [this] {
        player().set_mute(true);
        SOUND_OFF->show();
        SOUND_OFF->raise();
    });
    connect(SOUND_OFF, &QAbstractButton::clicked, this, [this] {
        player().set_mute(false);
        SOUND_OFF->hide();
    });
    connect(Button_OK, &QPushButton::clicked, this, &TForm_clip::Button_OKClick);
    connect(button_cancel, &QPushButton::clicked, this, &TForm_clip::reject);
}

TForm_clip::~TForm_clip() {
    // The preview outlives its editors; its events must not reach this one any more.
    if (preview_ != nullptr) {
        preview_->set_clip_editor(nullptr);
    }
}

// Keeps only the address, so the preview has to outlive this window; the destructor still calls
// it. Registering the editor with the preview is not done here.
void TForm_clip::attach(PreviewHandlers& preview) {
    preview_ = &preview;
}

// Everything happens inside exec(): job_ has to be set before it, because FormActivate and
// Button_OKClick use it, and is valid only until it returns. Without an attached preview the
// window is not shown at all and the result is false.
bool TForm_clip::edit(TTree& job, const std::string& clip_file) {
    if (preview_ == nullptr) {
        return false;
    }
    job_ = &job;
    ClipFile = clip_file;
    stored_ = false;
    exec();
    job_ = nullptr;
    return stored_;
}

void TForm_clip::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Has to be set before FormActivate drains the open event, because the preview routes events
    // here only while shown() is true.
    shown_ = true;
    // Activation runs once the window stands on the screen, like the form's own
    // activation event.
    QTimer::singleShot(0, this, &TForm_clip::FormActivate);
}

// One stream is enough to count as open, so a file with sound and no picture can be played and
// clipped.
bool TForm_clip::NothingOpen() const {
    return player().video_stream_index() == -1 && player().audio_stream_index() == -1;
}

// Being queued, the call can arrive after the window has closed or edit() has ended, and a second
// show event can queue it again; the guard lets it open the file once per showing.
void TForm_clip::FormActivate() {
    if (job_ == nullptr || !isVisible() || opened_) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    preview_->stop(true);
    bool ok = false;
    try {
        preview_->ScreenWidth = 0;
        preview_->ScreenHeight = 0;
        player().set_display_size(display->width(), display->height());
        ok = player().open(ClipFile, true);
        if (ok) {
            preview_->drain_events(); // OnFileOpen gives the duration the markers need
        }
    } catch (const std::exception&) {
        ok = false;
    }
    // Reached after success, failure and a caught exception alike, so the wait cursor does not
    // stay behind.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // Goes through done() and FormClose, which stops the preview; stored_ is still false, so
        // edit() reports that nothing was changed.
        reject();
        return;
    }
    // The player is shared, so a mute set in the main window is still in force here and the button
    // has to show it.
    const bool muted = player().mute();
    SOUND_OFF->setVisible(muted);
    SOUND_OFF->raise();
    // Comes after the drained open event, in which FFPlayerFileOpen gave the model the duration.
    // ShowModel(true) then fills both time fields, even where the texts equal those of the last
    // showing.
    model_.Open(*job_);
    opened_ = true;
    ShowModel(true);
}

// OK, Cancel and Esc all end here, which makes it the one place to release the player.
void TForm_clip::done(int result) {
    FormClose();
    QDialog::done(result);
}

// Does nothing when the window was not shown or was already closed, so a second done() does not
// stop the preview again.
void TForm_clip::FormClose() {
    if (!shown_) {
        return;
    }
    if (preview_ != nullptr) {
        preview_->stop(true); // psStop still comes here
        // The main window's mute toggle shows what the editor left.
        if (player().mute()) {
            preview_->SOUND_ONClick();
        } else {
            preview_->SOUND_OFFClick();
        }
    }
    // Cleared only after the stop above, whose last state event must still find the editor shown.
    // Clearing opened_ lets the next showing open its file.
    shown_ = false;
    opened_ = false;
    SeekDragging_ = false;
    ResumeAfterSeek_ = false;
    display->clearPicture();
}

// Passes the field texts as they stand, so a time typed without Enter reaches the model as well.
// The job is written before accept(), because closing clears opened_. If the file is not open yet,
// the window closes with stored_ false and the job untouched.
void TForm_clip::Button_OKClick() {
    if (opened_ && job_ != nullptr) {
        model_.Ok(*job_, Edit1->text().toStdString(), Edit2->text().toStdString());
        stored_ = true;
    }
    accept();
}

void TForm_clip::ShowModel(bool texts) {
    const ClipEditorModel& m = model_;
    KivButton_start->move(m.start_x(), kMarkerTop);
    KivButoon_end->move(m.end_x(), kMarkerTop);
    // A width of zero or less gives an empty, hidden bar: -3 from the model becomes 0 here, and
    // the next line hides the widget.
    Image_clip->setGeometry(m.bar_left(), kBarTop, std::max(m.bar_width(), 0), 5);
    Image_clip->setVisible(m.bar_width() > 0);
    // A field is rewritten only when its time changed: a position report must not throw
    // away what the user is typing there.
    if (texts || m.start_text() != shownStart_) {
        // Remembers the model's text, not the field's. While the user types, the model's start
        // stays equal to shownStart_, so position reports leave the field alone; taking a new
        // start changes it and overwrites the field.
        shownStart_ = m.start_text();
        Edit1->setText(QString::fromStdString(shownStart_));
    }
    if (texts || m.end_text() != shownEnd_) {
        shownEnd_ = m.end_text();
        Edit2->setText(QString::fromStdString(shownEnd_));
    }
    Label3->setText(QString::fromStdString(m.length_text()));
    Label8->setText(QString::fromStdString(m.position_text()));
    const ClipButtons& b = m.buttons();
    // The model alone decides which of these controls are usable; the click handlers do not enable
    // or disable anything themselves.
    KivButton_play->setEnabled(b.play);
    KivButton_pause->setEnabled(b.pause);
    KivButton_stop->setEnabled(b.stop);
    KivButton_play1->setEnabled(b.play_selection);
    KivButton1->setEnabled(b.take_start);
    KivButton2->setEnabled(b.take_end);
    bsSkinSlider2->setEnabled(b.slider);
    SOUND_VOL->setEnabled(b.volume);
}

// Carries out what the model asked for after a player event. A negative slider value or bar width
// means leave it as it is, while 0 is a real value that moves the slider to the beginning or hides
// the bar.
void TForm_clip::Apply(const ClipEventEffect& effect) {
    if (effect.clear) {
        display->clearPicture();
    }
    if (effect.slider_value >= 0) {
        bsSkinSlider2->setValue(effect.slider_value); // raises the change handler
    }
    if (effect.play_bar_width >= 0) {
        // Has to follow setValue, whose change handler also sizes the bar from the slider value;
        // the model's own width must win.
        PLAY_BAR->resize(effect.play_bar_width, PLAY_BAR->height());
        PLAY_BAR->setVisible(effect.play_bar_width > 0);
    }
    if (effect.pause) {
        player().pause();
    }
    // Goes back to the beginning and holds there, so the file stays open and a later play can
    // simply resume.
    if (effect.rewind) {
        player().seek(0);
        player().pause();
    }
}

// Runs on the first opening and again whenever OpenForPlaying reopens the file. The frame size is
// not needed, since the display has a fixed size.
void TForm_clip::FFPlayerFileOpen(int64_t duration_us, int frame_width, int frame_height) {
    (void)frame_width, (void)frame_height;
    Label7->setText(QString::fromStdString(FormatPlayTime(duration_us)));
    model_.FileOpened(duration_us);
    SOUND_VOL->setValue(player().volume());
    // Reset by hand because setValue(0) emits nothing when the slider already stands at 0, and
    // then the change handler would not run.
    PLAY_BAR->resize(0, PLAY_BAR->height());
    PLAY_BAR->setVisible(false);
    bsSkinSlider2->setValue(0);
    ShowModel();
}

void TForm_clip::FFPlayerPosition(int64_t pts_us) {
    // SeekDragging_ covers the wait after the release, when sliderHeld_ is already false but the
    // slider must still count as in use.
    Apply(model_.Position(pts_us, sliderHeld_ || SeekDragging_));
    ShowModel();
}

void TForm_clip::FFPlayerState(media::TPlayState state) {
    Apply(model_.State(state));
    ShowModel();
}

void TForm_clip::draw_picture(const media::RgbPicture& picture) {
    display->setPicture(picture);
}

// Opens again the file whose name the player still holds, for a play click that finds no stream
// open. An exception ends in a beep and false.
bool TForm_clip::OpenForPlaying() {
    try {
        preview_->ScreenWidth = 0;
        preview_->ScreenHeight = 0;
        player().set_display_size(display->width(), display->height());
        // A file that cannot be opened leaves the player closed; play retries it.
        const bool ok = player().open(player().file_name(), false);
        // Delivers the open event now, so that the model and the labels are up to date before the
        // caller seeks or goes on.
        preview_->drain_events();
        return ok;
    } catch (const std::exception&) {
        QApplication::beep();
        return false;
    }
}

void TForm_clip::KivButton_playClick() {
    if (!opened_) {
        return;
    }
    if (NothingOpen()) {
        OpenForPlaying();
    } else {
        player().resume();
    }
    model_.PlayPressed();
    display->show();
    ShowModel();
}

// The file has to be open before the seek to the chosen start, and the seek has to come before
// playback goes on.
void TForm_clip::KivButton_play1Click() {
    if (!opened_) {
        return;
    }
    if (NothingOpen()) {
        OpenForPlaying();
    }
    player().seek(model_.MarkStart());
    // After a successful open it finds a stream and resumes; after a failed one it tries the
    // opening once more.
    KivButton_playClick();
    // Comes last because the play click has just reported PlayPressed(); the model is then told
    // that this playback belongs to the selection.
    model_.PlaySelectionPressed();
}

// The model is not told here, unlike with play and stop; it learns of the pause only when
// FFPlayerState brings the player's report.
void TForm_clip::KivButton_pauseClick() {
    player().pause();
}

void TForm_clip::KivButton_stopClick() {
    preview_->stop(true);
    model_.StopPressed();
    ShowModel();
}

void TForm_clip::KivButton1Click() {
    model_.TakeStart(player().current_position());
    ShowModel();
}

void TForm_clip::KivButton2Click() {
    model_.TakeEnd(player().current_position());
    ShowModel();
}

void TForm_clip::bsSkinButton1Click() {
    model_.ApplyStartText(Edit1->text().toStdString());
    // Forced, so the field shows the model's own form of the time even when the start did not
    // change. Both fields are rewritten, so text waiting in Edit2 is replaced too.
    ShowModel(true);
}

void TForm_clip::bsSkinButton2Click() {
    model_.ApplyEndText(Edit2->text().toStdString());
    ShowModel(true);
}

void TForm_clip::bsSkinButton3Click() {
    model_.Reset();
    ShowModel(true);
}

// Called for changes by hand and by the program. Both size the bar, but only a held slider seeks;
// otherwise each position report that moves the slider would send the player back to the place it
// reported.
void TForm_clip::bsSkinSlider2Change(int value) {
    const int width = ClipPlayBarWidth(value);
    PLAY_BAR->resize(width, PLAY_BAR->height());
    PLAY_BAR->setVisible(width > 0);
    if (sliderHeld_ && opened_) {
        // The first change of a drag pauses a running player and notes that it was running. Later
        // changes find it paused and leave the note alone, and a player paused before the drag
        // stays paused after it.
        if (!player().is_paused()) {
            player().pause();
            ResumeAfterSeek_ = true;
        }
        // Set only when the value changed while held, so a press and release that moves nothing
        // makes bsSkinSlider2MouseUp return at once.
        SeekDragging_ = true;
        player().seek(SeekPositionFor(value, model_.ClipDuration(), kClipSliderMax));
    }
    bsSkinSlider2->update();
}

void TForm_clip::bsSkinSlider2MouseUp() {
    if (!SeekDragging_) {
        return;
    }
    // Taken before the seek, as the mark to wait against: FFPlayerPosition rewrites Label8, and a
    // different text means the new position has arrived. If the new place reads the same, the loop
    // runs its 100 rounds and playback goes on regardless.
    const QString shown = Label8->text();
    player().seek(SeekPositionFor(bsSkinSlider2->value(), model_.ClipDuration(), kClipSliderMax));
    // The picture and the time must show the released place before playback goes on.
    for (int round = 0; round < kWaitRounds && Label8->text() == shown; ++round) {
        // Keeps the window painting during the wait. Other handlers can run in here, even one that
        // closes the editor; FormClose then clears ResumeAfterSeek_, so nothing is resumed below.
        QCoreApplication::processEvents();
        preview_->wait_for_event(kWaitRoundMs);
        preview_->drain_events();
    }
    if (ResumeAfterSeek_) {
        player().resume();
        model_.ResumedAfterDrag();
        ResumeAfterSeek_ = false;
        ShowModel();
    }
    // Cleared last, so that position reports handled during the wait still count as part of the
    // drag.
    SeekDragging_ = false;
}

// Slider events are only watched and still reach the slider. Enter in a time field is the one
// event swallowed here.
bool TForm_clip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bsSkinSlider2) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The filter runs before the slider handles the press, so a value change caused by the
            // press itself already counts as a drag.
            sliderHeld_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            sliderHeld_ = false;
            bsSkinSlider2MouseUp();
        }
    } else if ((watched == Edit1 || watched == Edit2) && event->type() == QEvent::KeyPress) {
        // Enter in a time field applies that time, as its own OK button does; it does
        // not close the editor.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            watched == Edit1 ? bsSkinButton1Click() : bsSkinButton2Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace movara
