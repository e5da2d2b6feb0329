/*
 * Lets the label handle enter and leave events first, then reports each one as a signal.
 */
#include "controls/kiv_image.h"

namespace movara {

TKivImage::TKivImage(QWidget* parent) : QLabel(parent) {}

void TKivImage::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    emit OnMouseEnter();
}

void TKivImage::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    emit OnMouseLeave();
}

} // namespace movara
