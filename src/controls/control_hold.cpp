/*
 * Works from a list of guarded pointers: hold() appends each child it disables, release() enables
 * those still alive and empties the list.
 */
#include "controls/control_hold.h"

namespace movara {

void ControlHold::hold(QWidget* window) {
    for (QObject* child : window->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w != nullptr && !w->isWindow() && w->isEnabled()) {
            w->setEnabled(false);
            held_.append(w);
        }
    }
}

void ControlHold::release() {
    for (const QPointer<QWidget>& w : held_) {
        if (w) {
            w->setEnabled(true);
        }
    }
    held_.clear();
}

} // namespace movara
