/*
 * Cuts a picture strip into four frames and paints one of them, or a blend of the first two. Mouse
 * and key handlers pass what happened to fade_, show the frame it answers with through showFrame,
 * and let syncTimer start or stop the timer. While a fade runs, fadeTick draws the next blend into
 * work_. paintEvent changes no state: it reads shown_, showsBlend_ and the frames. The source of
 * the picture is kept beside it, so that changeEvent can make the strip again for another scheme.
 */
#include "controls/kiv_button.h"

#include "controls/look_apply.h"
#include "controls/pictures.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <cstring>
#include <span>
#include <utility>

namespace movara {

namespace {

// The accent of the program's style sheet, so the ring matches focused boxes.
const QColor kFocusRing(0x28, 0x76, 0xd4);

std::span<uint8_t> bytes_of(QImage& image) {
    return {image.bits(), static_cast<std::size_t>(image.sizeInBytes())};
}

// Chosen through std::as_const: constBits() does not detach, so reading a frame never copies its
// pixels.
std::span<const uint8_t> bytes_of(const QImage& image) {
    return {image.constBits(), static_cast<std::size_t>(image.sizeInBytes())};
}

} // namespace

TKivButton::TKivButton(QWidget* parent) : QAbstractButton(parent) {
    resize(kDefaultSize, kDefaultSize);
    // Tab focus only: a mouse click does not move the focus here, so it draws no ring.
    setFocusPolicy(Qt::TabFocus);
    timer_.setInterval(KivFade::kTickMs);
    connect(&timer_, &QTimer::timeout, this, &TKivButton::fadeTick);
}

// Forgets both sources. The other two overloads call this one first and store their own source
// afterwards; the other way round it would be cleared at once.
void TKivButton::SetPicture(const QImage& picture) {
    pictureName_.clear();
    draw_ = nullptr;
    showPicture(picture);
}

void TKivButton::showPicture(const QImage& picture) {
    Picture_ = picture;
    shownDark_ = current_look().dark;
    fade_.reset();
    syncTimer();
    showsBlend_ = false;
    shown_ = KivFrame::Normal;
    if (Picture_.width() > 0 && Picture_.height() > 0) {
        // Integer division: a strip 422 pixels wide gives frames of 105, and the last two columns
        // are not used.
        const int w = Picture_.width() / 4;
        const int h = Picture_.height();
        for (int i = 0; i < 4; ++i) {
            QImage frame =
                Picture_.copy(i * w, 0, w, h).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            frame.setDevicePixelRatio(Picture_.devicePixelRatio());
            frames_[static_cast<std::size_t>(i)] = frame;
        }
        resize(sizeHint());
        updateGeometry();
        SetAni(true);
    } else {
        // Without frames paintEvent returns early, so the button draws nothing but keeps its size.
        frames_ = {};
    }
    update();
}

void TKivButton::SetPicture(const QString& fileName) {
    SetPicture(load_picture(fileName));
    pictureName_ = fileName;
}

void TKivButton::SetPicture(std::function<QImage()> draw) {
    SetPicture(draw ? draw() : QImage());
    draw_ = std::move(draw);
}

void TKivButton::SetAni(bool on) {
    Ani_ = on;
}

// shown_ is left alone while the button is disabled; the disabled frame is laid over it here and
// in paintEvent.
KivFrame TKivButton::shownFrame() const {
    return isEnabled() ? shown_ : KivFrame::Disabled;
}

QSize TKivButton::sizeHint() const {
    if (Picture_.width() > 0 && Picture_.height() > 0) {
        // A picture of twice the pixels (name@2x.png) makes a button of the same size.
        const qreal ratio = Picture_.devicePixelRatio();
        // A strip of 840 by 210 pixels with ratio 2 gives 840 / 4 / 2 = 105 by 210 / 2 = 105.
        return {qRound(Picture_.width() / 4 / ratio), qRound(Picture_.height() / ratio)};
    }
    return {kDefaultSize, kDefaultSize};
}

void TKivButton::fadeTick() {
    // A tick can find the fade already stopped, as keyReleaseEvent calls release() without
    // syncTimer; it then only stops the timer.
    if (!fade_.running()) {
        syncTimer();
        return;
    }
    const FadeTick t = fade_.tick();
    if (t.final_frame) {
        showFrame(*t.final_frame);
    } else if (!frames_[0].isNull()) {
        // The work picture is reused from tick to tick; only its pixels change.
        const QImage& normal = frames_[0];
        if (work_.size() != normal.size() || work_.format() != normal.format()) {
            work_ = QImage(normal.size(), normal.format());
            work_.setDevicePixelRatio(normal.devicePixelRatio());
        }
        // Each blend must start from the untouched normal frame, because blend_frames overwrites
        // its first span. With normal 100, hover 200 and level 128 the result is 100 + (128 * 100
        // >> 8) = 150; blending again over that 150 would give 175.
        std::memcpy(work_.bits(), normal.constBits(),
                    static_cast<std::size_t>(normal.sizeInBytes()));
        blend_frames(bytes_of(work_), bytes_of(std::as_const(frames_[1])), t.blended_level);
        showsBlend_ = true;
        shownLevel_ = t.blended_level;
        update();
    } else {
        showsBlend_ = true;
        shownLevel_ = t.blended_level;
    }
    syncTimer();
}

void TKivButton::paintEvent(QPaintEvent*) {
    if (Picture_.isNull() || frames_[0].isNull()) {
        return;
    }
    QPainter painter(this);
    if (!isEnabled()) {
        painter.drawImage(0, 0, frames_[3]);
        return;
    }
    if (showsBlend_) {
        painter.drawImage(0, 0, work_);
    } else {
        // The values of KivFrame are the positions in the strip, so the two orders must stay the
        // same.
        painter.drawImage(0, 0, frames_[static_cast<std::size_t>(shown_)]);
    }
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kFocusRing, 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its line; moving the line in by 1 keeps the whole ring
        // inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }
}

void TKivButton::enterEvent(QEnterEvent* event) {
    // With the fade on this answers nullopt, so the old picture stays until the first tick, and
    // syncTimer below starts the timer.
    follow(fade_.mouse_enter(isEnabled(), Ani_));
    syncTimer();
    QAbstractButton::enterEvent(event);
    emit OnMouseEnter();
}

void TKivButton::leaveEvent(QEvent* event) {
    follow(fade_.mouse_leave(isEnabled(), Ani_));
    syncTimer();
    QAbstractButton::leaveEvent(event);
    emit OnMouseLeave();
}

void TKivButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        showFrame(fade_.press());
        syncTimer();
    }
    QAbstractButton::mousePressEvent(event);
}

void TKivButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Comes before the base class, which emits clicked: if a slot disables the button, the
        // reset in changeEvent is then the last change and is not overwritten by the hover frame.
        showFrame(fade_.release());
        syncTimer();
    }
    QAbstractButton::mouseReleaseEvent(event);
}

bool TKivButton::isClickKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

void TKivButton::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Return and the like are shortcuts of their own, also while they are off.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!isClickKey(event->key()) || !plain) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    // The first key held owns the click. With Space down, pressing Return changes nothing, and
    // only letting go of Space clicks.
    if (!event->isAutoRepeat() && heldKey_ == 0) {
        heldKey_ = event->key();
        fade_.reset();
        syncTimer();
        showFrame(KivFrame::Pressed);
    }
    event->accept();
}

void TKivButton::keyReleaseEvent(QKeyEvent* event) {
    if (!isClickKey(event->key())) {
        QAbstractButton::keyReleaseEvent(event);
        return;
    }
    event->accept();
    // Modifiers are not looked at here, so a key pressed alone still clicks if Ctrl goes down
    // before it is let go.
    if (event->isAutoRepeat() || event->key() != heldKey_) {
        return;
    }
    heldKey_ = 0;
    showFrame(underMouse() ? fade_.release() : KivFrame::Normal);
    // Last, as a slot may disable the button: the held key and the frame are settled by then.
    click();
}

void TKivButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // A disabled button shows its disabled frame and comes back in its normal one.
        fade_.reset();
        syncTimer();
        // Drops a key still held, so that letting it go later does not click.
        heldKey_ = 0;
        showFrame(KivFrame::Normal);
    } else if ((event->type() == QEvent::PaletteChange ||
                event->type() == QEvent::ApplicationPaletteChange) &&
               shownDark_ != current_look().dark) {
        // A new scheme reaches each widget as a palette change: its picture.
        if (!pictureName_.isEmpty()) {
            // showPicture, not SetPicture, which would clear the source. It also updates
            // shownDark_, so a second palette event for the same scheme loads nothing.
            showPicture(load_picture(pictureName_));
        } else if (draw_) {
            showPicture(draw_());
        }
    }
    QAbstractButton::changeEvent(event);
}

void TKivButton::showFrame(KivFrame frame) {
    shown_ = frame;
    showsBlend_ = false;
    update();
}

void TKivButton::follow(std::optional<KivFrame> frame) {
    if (frame) {
        showFrame(*frame);
    }
}

void TKivButton::syncTimer() {
    // Starting an active QTimer begins its interval anew, so a running one is left alone and its
    // next tick is not delayed.
    if (fade_.running() && !timer_.isActive()) {
        timer_.start();
    } else if (!fade_.running() && timer_.isActive()) {
        timer_.stop();
    }
}

TKivButton* place_picture_button(QWidget* parent, const char* name, const QString& does,
                                 const char* picture, int x, int y) {
    // A given parent owns the button and deletes it; the returned pointer is only for use.
    auto* b = new TKivButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->SetPicture(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(picture)));
    b->move(x, y);
    b->setAccessibleName(does);
    b->setToolTip(does);
    b->setEnabled(false);
    return b;
}

} // namespace movara
