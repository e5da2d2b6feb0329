#include "editing/picture_rect_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace movara {

namespace {
constexpr double kGrip = 5;    // pixels around an edge that grab it
constexpr double kMinSize = 4; // the rectangle never shrinks below this
} // namespace

PictureRectView::PictureRectView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureRectView::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

PicturePlace PictureRectView::place() const {
    return fit_picture(width(), height(), picture_.width(), picture_.height());
}

void PictureRectView::setBandVisible(bool visible) {
    bandVisible_ = visible;
    update();
}

void PictureRectView::setBand(const RectF& band) {
    band_ = band;
    update();
}

void PictureRectView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!picture_.isNull()) {
        const PicturePlace p = place();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false); // nearest neighbour
        painter.drawImage(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top), picture_);
    }
    if (bandVisible_) {
        const QRectF r(QPointF(band_.left, band_.top), QPointF(band_.right, band_.bottom));
        painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        for (const QPointF& corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
            painter.drawRect(QRectF(corner - QPointF(2.5, 2.5), QSizeF(5, 5)));
        }
    }
}

int PictureRectView::edgeAt(const QPointF& p) const {
    if (!bandVisible_) {
        return None;
    }
    const bool inY = p.y() >= band_.top - kGrip && p.y() <= band_.bottom + kGrip;
    const bool inX = p.x() >= band_.left - kGrip && p.x() <= band_.right + kGrip;
    int edge = None;
    if (inY && std::abs(p.x() - band_.left) <= kGrip) {
        edge |= Left;
    } else if (inY && std::abs(p.x() - band_.right) <= kGrip) {
        edge |= Right;
    }
    if (inX && std::abs(p.y() - band_.top) <= kGrip) {
        edge |= Top;
    } else if (inX && std::abs(p.y() - band_.bottom) <= kGrip) {
        edge |= Bottom;
    }
    if (edge == None && p.x() > band_.left && p.x() < band_.right && p.y() > band_.top &&
        p.y() < band_.bottom) {
        edge = Move;
    }
    return edge;
}

void PictureRectView::mousePressEvent(QMouseEvent* event) {
    dragging_ = event->button() == Qt::LeftButton ? edgeAt(event->position()) : None;
    dragStart_ = event->position();
    bandAtStart_ = band_;
}

void PictureRectView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (dragging_ == None) {
        const int edge = edgeAt(p);
        const bool diagonalA = edge == (Left | Top) || edge == (Right | Bottom);
        const bool diagonalB = edge == (Right | Top) || edge == (Left | Bottom);
        setCursor(edge == Move                   ? Qt::SizeAllCursor
                  : diagonalA                    ? Qt::SizeFDiagCursor
                  : diagonalB                    ? Qt::SizeBDiagCursor
                  : (edge & (Left | Right)) != 0 ? Qt::SizeHorCursor
                  : (edge & (Top | Bottom)) != 0 ? Qt::SizeVerCursor
                                                 : Qt::ArrowCursor);
        return;
    }
    const double dx = p.x() - dragStart_.x();
    const double dy = p.y() - dragStart_.y();
    const double w = width();
    const double h = height();
    RectF r = bandAtStart_;
    if (dragging_ == Move) {
        const double bw = r.right - r.left;
        const double bh = r.bottom - r.top;
        r.left = std::clamp(r.left + dx, 0.0, std::max(0.0, w - bw));
        r.top = std::clamp(r.top + dy, 0.0, std::max(0.0, h - bh));
        r.right = r.left + bw;
        r.bottom = r.top + bh;
    } else {
        if (dragging_ & Left) {
            r.left = std::clamp(r.left + dx, 0.0, r.right - kMinSize);
        }
        if (dragging_ & Right) {
            r.right = std::clamp(r.right + dx, r.left + kMinSize, w);
        }
        if (dragging_ & Top) {
            r.top = std::clamp(r.top + dy, 0.0, r.bottom - kMinSize);
        }
        if (dragging_ & Bottom) {
            r.bottom = std::clamp(r.bottom + dy, r.top + kMinSize, h);
        }
    }
    if (!(r == band_)) {
        band_ = r;
        update();
        emit bandChanged();
    }
}

void PictureRectView::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = None;
}

} // namespace movara
