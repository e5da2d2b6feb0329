#include "profiles/profile_bar.h"

#include <QMouseEvent>
#include <QPainter>

namespace movara {

ProfileBar::ProfileBar(QWidget* parent)
    : TKivImage(parent), strip_(QStringLiteral(":/pictures/profile_bak.png")) {
    setObjectName(QStringLiteral("profile_bar"));
    setAccessibleName(QStringLiteral("Profile"));
    setToolTip(QStringLiteral("Choose the output profile"));
    setCursor(Qt::PointingHandCursor);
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
    p.drawPixmap(0, 0, strip_, 0, band * kBandHeight, strip_.width(), kBandHeight);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(QColor(248, 248, 248));
    p.drawText(QRect(25, 3, width() - 30, kBandHeight - 3), Qt::AlignLeft | Qt::AlignTop, caption_);
    if (category_ >= 1) {
        QPixmap icon(QStringLiteral(":/pictures/category_%1.png").arg(category_));
        p.drawPixmap(5, 2, icon);
    }
}

void ProfileBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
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
