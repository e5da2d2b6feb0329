/*
 * Builds the preview controls on the form and acts as the PreviewView that PreviewHandlers drives.
 * Before attach() the controls exist in their program-start state but do nothing; attach() creates
 * the handlers and connects the signals to them. From then on a user action goes from widget to
 * handler, and the handler answers through the view methods at the end. Presses, releases, resizes
 * and the Space key are caught in eventFilter(), because the sliders' and buttons' signals do not
 * carry them. Player threads reach the widgets only through a call queued to the GUI thread.
 */
#include "preview/preview_pane.h"

#include "controls/kiv_button.h"
#include "controls/reader_access.h"
#include "controls/widget_place.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

namespace movara {

// Draws the icon on a transparent 32 x 32 pixmap: the speaker body on the left, and on its right
// either a red cross or two sound waves.
QIcon SpeakerIcon(bool muted) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A mid-tone that stands out on the light and the dark scheme alike.
    const QColor ink(0x6a, 0x7d, 0x91);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    QPainterPath body;
    body.moveTo(4, 12);
    body.lineTo(10, 12);
    body.lineTo(17, 5);
    body.lineTo(17, 27);
    body.lineTo(10, 20);
    body.lineTo(4, 20);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(Qt::NoBrush);
    if (muted) {
        p.setPen(QPen(QColor(0xd6, 0x4c, 0x46), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(21, 11, 29, 21);
        p.drawLine(29, 11, 21, 21);
    } else {
        p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree: each arc starts at -60 degrees and spans 120, so
        // it bulges to the right, away from the speaker.
        p.drawArc(QRectF(14, 10, 8, 12), -60 * 16, 120 * 16);
        p.drawArc(QRectF(14, 5, 15, 22), -60 * 16, 120 * 16);
    }
    return QIcon(pixmap);
}

namespace {

// Both sound buttons get the same place and size, so the one on top covers the other; show_muted()
// decides which that is.
QAbstractButton* soundButton(QWidget* parent, const char* name, bool muted, const QString& does) {
    auto* b = place<QToolButton>(parent, name, 272, 244, 20, 20);
    b->setIcon(SpeakerIcon(muted));
    b->setIconSize(QSize(18, 18));
    b->setAutoRaise(true);
    b->setAccessibleName(does);
    b->setToolTip(does);
    return b;
}

} // namespace

TDisplayPanel::TDisplayPanel(QWidget* parent) : QWidget(parent) {
    // Tells Qt not to clear the background before painting, so paintEvent() has to fill the whole
    // panel itself, as it does first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    set_reader_role(this, QAccessible::Animation); // before any name, which asks for it
}

void TDisplayPanel::setPicture(const media::RgbPicture& picture) {
    // An empty picture is ignored and the last one stays; wiping is left to clearPicture().
    if (picture.empty()) {
        return;
    }
    // This QImage only refers to the caller's pixels. The copy gives the panel its own, since
    // painting happens later, when the event that carried the picture may be gone.
    picture_ = QImage(picture.pixels.data(), picture.width, picture.height, picture.stride(),
                      QImage::Format_RGB888)
                   .copy();
    update();
}

void TDisplayPanel::clearPicture() {
    picture_ = QImage();
    update();
}

void TDisplayPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (hasFocus()) {
        p.setPen(QPen(QColor(0x28, 0x76, 0xd4), 2));
        // Inset by one pixel so that the two-pixel pen stays inside the panel. The picture is
        // drawn afterwards and covers the frame where they overlap.
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
    if (picture_.isNull()) {
        return;
    }
    // The player already fitted the picture to the panel; a picture of another size
    // (the panel changed since it was made) is fitted here, keeping its shape.
    QSize size = picture_.size();
    // A picture that matches the panel in one dimension counts as fitted. In a 280 x 209 panel a
    // 280 x 157 picture is drawn unscaled at y = 26; once the panel is 400 x 300 neither side
    // matches, and it is scaled to 400 x 224 at y = 38.
    if (size.width() != width() && size.height() != height()) {
        size.scale(this->size(), Qt::KeepAspectRatio);
    }
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    p.drawImage(target, picture_);
}

// The focus frame depends on hasFocus(), so gaining and losing focus both need a repaint.
void TDisplayPanel::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TDisplayPanel::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// The widgets are children of the form, not of this object, which only keeps pointers to them.
PreviewPane::PreviewPane(QWidget* form) : QObject(form), form_(form) {
    Panel1 = place<TDisplayPanel>(form, "Panel1", 7, 29, 280, 209);
    Panel1->setAccessibleName(QStringLiteral("Preview"));
    // Reachable with Tab: Space on it plays and pauses.
    Panel1->setFocusPolicy(Qt::StrongFocus);
    Panel1->setAccessibleDescription(QStringLiteral("Space plays or pauses"));

    auto* elapsed = place<ReaderLabel>(form, "Label8", 24, 245, 80, 16);
    auto* slash = place<ReaderLabel>(form, "Label9", 90, 245, 8, 16);
    auto* total = place<ReaderLabel>(form, "Label7", 98, 245, 80, 16);
    // Read as one text: "00:00:01.500 / 00:00:02.000". Set before any text, which
    // may already ask for the labels' reading.
    read_as_one(elapsed, {slash, total});
    elapsed->setText(QStringLiteral("00:00:00.000"));
    slash->setText(QStringLiteral("/"));
    total->setText(QStringLiteral("00:00:00.000"));
    Label8 = elapsed;
    Label7 = total;
    SOUND_VOL = place<QSlider>(form, "SOUND_VOL", 196, 246, 68, 17);
    SOUND_VOL->setOrientation(Qt::Horizontal);
    SOUND_VOL->setRange(0, 128);
    SOUND_VOL->setValue(128);
    SOUND_VOL->setAccessibleName(QStringLiteral("Volume"));
    SOUND_ON = soundButton(form, "SOUND_ON", false, QStringLiteral("Mute"));
    SOUND_OFF = soundButton(form, "SOUND_OFF", true, QStringLiteral("Sound On"));
    SOUND_OFF->hide();

    bsSkinSlider2 = place<QSlider>(form, "bsSkinSlider2", 12, 262, 270, 21);
    bsSkinSlider2->setOrientation(Qt::Horizontal);
    // The range equals the width the slider is placed with, one step a pixel; eventFilter() keeps
    // the two equal when the width changes.
    bsSkinSlider2->setRange(0, kSliderMax);
    bsSkinSlider2->setSingleStep(1);
    bsSkinSlider2->setAccessibleName(QStringLiteral("Position"));
    // The progress bar behind the thumb takes the place of the groove's own fill.
    bsSkinSlider2->setStyleSheet(
        QStringLiteral("QSlider::sub-page:horizontal { background: transparent; }"));
    PLAY_BAR = place<QWidget>(bsSkinSlider2, "PLAY_BAR", 6, 9, 1, 5);
    PLAY_BAR->setAttribute(Qt::WA_StyledBackground);
    // The bar lies on top of the slider, so without this a press on it would not reach the slider
    // and could not start a drag.
    PLAY_BAR->setAttribute(Qt::WA_TransparentForMouseEvents);
    PLAY_BAR->setStyleSheet(QStringLiteral("background: #2876d4; border-radius: 2px;"));
    bsSkinSlider2->installEventFilter(this);
    Panel1->installEventFilter(this);
    SOUND_VOL->installEventFilter(this);

    KivButton_play =
        place_picture_button(form, "KivButton_play", QStringLiteral("Play"), "play", 51, 288);
    KivButton_pause =
        place_picture_button(form, "KivButton_pause", QStringLiteral("Pause"), "pause", 91, 287);
    KivButton_stop =
        place_picture_button(form, "KivButton_stop", QStringLiteral("Stop"), "stop", 131, 287);
    KivButton_shot = place_picture_button(form, "KivButton_shot", QStringLiteral("Take Snapshot"),
                                          "shot", 187, 295);
    KivButton_open = place_picture_button(
        form, "KivButton_open", QStringLiteral("Open Snapshot Folder"), "open_folder", 231, 295);
    // Enabled here because apply() has no entry for this button and never changes it.
    KivButton_open->setEnabled(true);
    // Comes last, as apply() uses the buttons and both sliders and needs them all created.
    apply(EnablingFor(PreviewMoment::ProgramStart));
}

PreviewPane::~PreviewPane() = default;

// Call it once: the connections keep a plain pointer to the controller made here. The four
// arguments are held by reference and must outlive this object; the player is still used when the
// controller is destroyed.
void PreviewPane::attach(media::Player& player, media::ImageWriter& writer,
                         SnapshotSettings& snapshots, DesktopOpen& desktop) {
    controller_ = std::make_unique<PreviewHandlers>(player, *this, snapshots, writer, desktop);
    PreviewHandlers* c = controller_.get();
    // Player threads only queue a call; the GUI thread drains.
    c->set_wake([this] {
        // Queued, so the player's thread returns at once and never touches a widget. Qt drops the
        // call if the pane is destroyed before it is delivered.
        QMetaObject::invokeMethod(
            this, [this] { controller_->drain_events(); }, Qt::QueuedConnection);
    });
    connect(KivButton_play, &QAbstractButton::clicked, this, [c] { c->KivButton_playClick(); });
    connect(KivButton_pause, &QAbstractButton::clicked, this, [c] { c->KivButton_pauseClick(); });
    connect(KivButton_stop, &QAbstractButton::clicked, this, [c] { c->KivButton_stopClick(); });
    connect(KivButton_shot, &QAbstractButton::clicked, this, [c] { c->KivButton_shotClick(); });
    connect(KivButton_open, &QAbstractButton::clicked, this, [c] { c->KivButton_openClick(); });
    connect(bsSkinSlider2, &QSlider::valueChanged, this,
            [c](int value) { c->bsSkinSlider2Change(value); });
    connect(SOUND_VOL, &QSlider::valueChanged, this, [c](int value) { c->SOUND_VOLChange(value); });
    connect(SOUND_ON, &QAbstractButton::clicked, this, [c] { c->SOUND_ONClick(); });
    connect(SOUND_OFF, &QAbstractButton::clicked, this, [c] { c->SOUND_OFFClick(); });
}

// Judges by the enabled buttons instead of asking the player: pause is tried first, then play, and
// with both disabled nothing happens. Going through click() runs the same handler as the mouse.
void PreviewPane::togglePlay() {
    if (KivButton_pause->isEnabled()) {
        KivButton_pause->click();
    } else if (KivButton_play->isEnabled()) {
        KivButton_play->click();
    }
}

bool PreviewPane::eventFilter(QObject* watched, QEvent* event) {
    // Space on the display or a slider of the pane plays and pauses; the buttons keep
    // Space for themselves and the job list for its check boxes.
    if (event->type() == QEvent::KeyPress &&
        (watched == Panel1 || watched == bsSkinSlider2 || watched == SOUND_VOL)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            // A held key repeats; the repeats are swallowed without toggling, otherwise playback
            // would flicker between playing and paused.
            if (!key->isAutoRepeat()) {
                togglePlay();
            }
            return true;
        }
    }
    if (watched == Panel1 && event->type() == QEvent::Resize && controller_) {
        controller_->DisplayResized();
    }
    if (watched == bsSkinSlider2 && event->type() == QEvent::Resize) {
        // One step a pixel at any width: the range follows the slider's width.
        const int width = bsSkinSlider2->width();
        if (controller_) {
            controller_->SliderResized(width);
        } else {
            // Without handlers there is no playback position to carry over, so setting the range
            // is enough.
            set_slider_maximum(width);
        }
    }
    if (watched == bsSkinSlider2) {
        // Null for events of other kinds; it is used only after the type check has shown a mouse
        // press or release.
        auto* mouse = dynamic_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            // Set before the slider itself handles the press, so a value change caused by that
            // press already finds the button marked as held.
            sliderHeld_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   mouse->button() == Qt::LeftButton) {
            // Cleared before the handler runs, because the handler processes window events while
            // it waits, and whatever is delivered then must find the button up.
            sliderHeld_ = false;
            if (controller_) {
                controller_->bsSkinSlider2MouseUp();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void PreviewPane::apply(const PreviewEnabling& e) {
    const std::pair<QWidget*, std::optional<bool>> rows[] = {
        {KivButton_play, e.play},     {KivButton_pause, e.pause}, {KivButton_stop, e.stop},
        {KivButton_shot, e.snapshot}, {bsSkinSlider2, e.slider},  {SOUND_VOL, e.volume}};
    // An empty field leaves its widget as it is, so moments that set different fields can be
    // applied one after the other.
    for (const auto& [widget, enabled] : rows) {
        if (enabled) {
            widget->setEnabled(*enabled);
        }
    }
    if (e.slider_value) {
        // Goes through the normal setter, so a changed value reaches bsSkinSlider2Change() and the
        // progress bar is redrawn.
        set_slider_value(*e.slider_value);
    }
}

void PreviewPane::set_slider_value(int value) {
    bsSkinSlider2->setValue(value); // emits valueChanged only when it differs
}

int PreviewPane::slider_value() const {
    return bsSkinSlider2->value();
}

int PreviewPane::slider_maximum() const {
    return bsSkinSlider2->maximum();
}

void PreviewPane::set_slider_maximum(int maximum) {
    // A smaller range cuts the value back, and Qt would signal that as a change; during a drag the
    // change handler would then seek. Example: value 400 on a range shrunk to 270 becomes 270
    // unannounced, and SliderResized() sets the right value afterwards.
    const QSignalBlocker quiet(bsSkinSlider2);
    bsSkinSlider2->setRange(0, maximum);
}

void PreviewPane::set_play_bar_width(int width) {
    // Negative widths are treated as 0, and a width of 0 hides the bar.
    PLAY_BAR->resize(std::max(width, 0), PLAY_BAR->height());
    PLAY_BAR->setVisible(width > 0);
    bsSkinSlider2->update();
}

void PreviewPane::set_volume_value(int volume) {
    // A value that differs also signals a change, which passes the same volume on to the player.
    SOUND_VOL->setValue(volume);
}

void PreviewPane::show_muted(bool muted) {
    // SOUND_ON is never hidden. SOUND_OFF appears over it while muted and takes the clicks, and
    // hiding it uncovers SOUND_ON again.
    SOUND_OFF->setVisible(muted);
    SOUND_OFF->raise();
}

void PreviewPane::set_total_time(const std::string& text) {
    Label7->setText(QString::fromStdString(text));
}

void PreviewPane::set_position_time(const std::string& text) {
    Label8->setText(QString::fromStdString(text));
}

// The label itself holds the shown time; the wait after a drag compares this text to notice a new
// position report.
std::string PreviewPane::position_time() const {
    return Label8->text().toStdString();
}

void PreviewPane::show_display() {
    Panel1->show();
}

void PreviewPane::clear_display() {
    Panel1->clearPicture();
}

void PreviewPane::draw_picture(const media::RgbPicture& picture) {
    Panel1->setPicture(picture);
}

int PreviewPane::display_width() const {
    return Panel1->width();
}

int PreviewPane::display_height() const {
    return Panel1->height();
}

void PreviewPane::set_window_enabled(bool enabled) {
    // Disabling the form disables every control on it, not just those of the preview.
    form_->setEnabled(enabled);
}

void PreviewPane::beep() {
    QApplication::beep();
}

void PreviewPane::warn(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Movara"), QString::fromStdString(text),
                    QMessageBox::Ok, form_);
    box.setObjectName(QStringLiteral("SnapshotFailure"));
    // Blocks the caller until the box is closed but keeps an event loop running, so queued player
    // events are still drained meanwhile.
    box.exec();
}

void PreviewPane::process_events() {
    // May run other handlers before it returns, including a queued drain_events(), so callers must
    // expect their state to change across this call.
    QCoreApplication::processEvents();
}

} // namespace movara
