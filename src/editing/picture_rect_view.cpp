/*
 * Draws a picture fitted into the widget and, over it, a rectangle that the left mouse button
 * moves or resizes. A press notes the grip, the mouse position and the rectangle; each move works
 * out the new rectangle from these three, and a release ends the drag. The rectangle is kept in
 * widget coordinates, not in picture pixels.
 */
#include "editing/picture_rect_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace movara {

namespace {
constexpr double kGrip = 5;    // pixels around an edge that grab it
constexpr double kMinSize = 4; // the rectangle never shrinks below this
} // namespace

PictureRectView::PictureRectView(QWidget* parent) : QWidget(parent) {
    // Without tracking, moves with no button held would not arrive and the cursor could not show
    // the grip.
    setMouseTracking(true);
    // With this attribute Qt does not clear the background, so paintEvent has to cover the whole
    // widget; its black fill does.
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
    // No bandChanged here: the signal comes from dragging, so a listener may call setBand without
    // setting off another one.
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
        // Right and bottom are exclusive: a band from 10 to 50 draws its lines at 10 and 49.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        for (const QPointF& corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
            painter.drawRect(QRectF(corner - QPointF(2.5, 2.5), QSizeF(5, 5)));
        }
    }
}

RectF PictureRectView::bandBounds() const {
    if (keepInPicture_ && !picture_.isNull()) {
        const PicturePlace p = place();
        return {static_cast<double>(p.left), static_cast<double>(p.top),
                static_cast<double>(p.right), static_cast<double>(p.bottom)};
    }
    return {0, 0, static_cast<double>(width()), static_cast<double>(height())};
}

int PictureRectView::edgeAt(const QPointF& p) const {
    return bandVisible_ ? band_grip_at(band_, p.x(), p.y(), kGrip) : GripNone;
}

void PictureRectView::mousePressEvent(QMouseEvent* event) {
    dragging_ = event->button() == Qt::LeftButton ? edgeAt(event->position()) : GripNone;
    dragStart_ = event->position();
    // Moves are measured from this copy, so a drag pushed past the bounds and back again does not
    // drift.
    bandAtStart_ = band_;
}

void PictureRectView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (dragging_ == GripNone) {
        const int edge = edgeAt(p);
        const bool diagonalA = edge == (GripLeft | GripTop) || edge == (GripRight | GripBottom);
        const bool diagonalB = edge == (GripRight | GripTop) || edge == (GripLeft | GripBottom);
        setCursor(edge == GripMove                       ? Qt::SizeAllCursor
                  : diagonalA                            ? Qt::SizeFDiagCursor
                  : diagonalB                            ? Qt::SizeBDiagCursor
                  : (edge & (GripLeft | GripRight)) != 0 ? Qt::SizeHorCursor
                  : (edge & (GripTop | GripBottom)) != 0 ? Qt::SizeVerCursor
                                                         : Qt::ArrowCursor);
        return;
    }
    const RectF r = drag_band(bandAtStart_, dragging_, p.x() - dragStart_.x(),
                              p.y() - dragStart_.y(), bandBounds(), kMinSize);
    if (!(r == band_)) {
        // Stored before the signal, so a listener that reads the band gets the new one.
        band_ = r;
        update();
        emit bandChanged();
    }
}

void PictureRectView::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = GripNone;
}

} // namespace movara
