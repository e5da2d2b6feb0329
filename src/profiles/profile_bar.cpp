#include "profiles/profile_bar.h"

#include "controls/pictures.h"
#include "profiles/profile_access.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace movara {

ProfileBar::ProfileBar(QWidget* parent)
    : TKivImage(parent), strip_(load_pixmap(QStringLiteral(":/pictures/profile_bak.png"))) {
    // Before the name: with a screen reader listening, naming the bar already asks for
    // its reading, which is kept.
    install_profile_access();
    setObjectName(QStringLiteral("profile_bar"));
    setAccessibleName(QStringLiteral("Profile"));
    setToolTip(QStringLiteral("Choose the output profile"));
    setCursor(Qt::PointingHandCursor);
    // Reachable with Tab like any button, so the menu opens without a mouse.
    setFocusPolicy(Qt::StrongFocus);
    // profile_barMouseEnter and profile_barMouseLeave: the hover band and back.
    connect(this, &TKivImage::OnMouseEnter, this, [this] { setBand(Band::Hover); });
    connect(this, &TKivImage::OnMouseLeave, this, [this] { setBand(Band::Normal); });
}

void ProfileBar::setProfile(const QString& caption, int category) {
    caption_ = caption;
    category_ = category;
    setAccessibleDescription(caption);
    update();
}

void ProfileBar::setBand(Band band) {
    if (band_ != band) {
        band_ = band;
        update();
    }
}

void ProfileBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int band = static_cast<int>(band_);
    // The strip's bands in its own pixels (twice as many in name@2x.png).
    const qreal ratio = strip_.devicePixelRatio();
    p.drawPixmap(QRectF(0, 0, strip_.width() / ratio, kBandHeight), strip_,
                 QRectF(0, band * kBandHeight * ratio, strip_.width(), kBandHeight * ratio));
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(QColor(248, 248, 248));
    p.drawText(QRect(25, 3, width() - 30, kBandHeight - 3), Qt::AlignLeft | Qt::AlignTop, caption_);
    if (category_ >= 1) {
        const QPixmap icon =
            load_pixmap(QStringLiteral(":/pictures/category_%1.png").arg(category_));
        p.drawPixmap(5, 2, icon);
    }
    if (hasFocus()) {
        // The keyboard focus: a dotted frame inside the bar, as buttons show it.
        p.setPen(QPen(QColor(248, 248, 248), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void ProfileBar::openMenu() {
    emit menuRequested();
}

void ProfileBar::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad arrives with KeypadModifier set; without masking it, the test for no
    // modifiers would reject that key.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool opens = ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
                        mods == Qt::NoModifier) ||
                       (key == Qt::Key_Down && mods == Qt::AltModifier);
    if (opens) {
        openMenu();
        return;
    }
    TKivImage::keyPressEvent(event);
}

void ProfileBar::focusInEvent(QFocusEvent* event) {
    TKivImage::focusInEvent(event);
    update();
}

void ProfileBar::focusOutEvent(QFocusEvent* event) {
    TKivImage::focusOutEvent(event);
    update();
}

void ProfileBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        // The band changes before the signal goes out: in the other order, a slot that sets the
        // band back to Normal would be overwritten with Pressed.
        setBand(Band::Pressed);
        emit menuRequested();
    }
}

void ProfileBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        setBand(Band::Normal);
    }
}

} // namespace movara
