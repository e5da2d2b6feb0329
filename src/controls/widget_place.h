#pragma once
// The windows are laid out at fixed pixel positions: one helper creates a control,
// names it after its member (so tests and accessibility tools find it) and places it.

#include <QLabel>
#include <QString>
#include <QWidget>

namespace movara {

template <class W> W* place(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// A one-line label of the windows' font height.
inline QLabel* place_label(QWidget* parent, const char* name, const QString& text, int x, int y,
                           int w = 80) {
    auto* label = place<QLabel>(parent, name, x, y, w, 16);
    label->setText(text);
    return label;
}

} // namespace movara
