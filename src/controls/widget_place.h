#pragma once
// The windows are laid out at fixed pixel positions: one helper creates a control,
// names it after its member (so tests and accessibility tools find it) and places it.

#include <QString>
#include <QWidget>

namespace movara {

template <class W> W* place(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

} // namespace movara
