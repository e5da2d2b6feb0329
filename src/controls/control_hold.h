#pragma once
// Holds a window's controls off and brings back exactly those it switched off. The
// progress window is a child of the main window, so disabling the main window as a
// whole would disable it too: its direct child controls go off instead, windows among
// its children are left alone. GUI thread only.

#include <QList>
#include <QPointer>
#include <QWidget>

namespace movara {

class ControlHold {
public:
    // Switches off every enabled control directly inside `window` and remembers it.
    void hold(QWidget* window);
    // Switches back on what hold() switched off (and still exists).
    void release();
    bool holding() const { return !held_.isEmpty(); }

private:
    QList<QPointer<QWidget>> held_;
};

} // namespace movara
