#pragma once
// Keyboard habits every window of the program shares: the focus goes back to the
// control that opened a modal window when it closes, and Shift+F10 opens the context
// menu of the focused control as the Menu key does. GUI thread only.

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QWidget;

namespace movara {

// Watches every modal window of the application. When one shows, the control that had
// the focus is remembered; when it hides, that control gets the focus back, or, when
// it is gone, hidden or disabled by then, the control `fallback` names for its window.
class FocusReturn : public QObject {
    Q_OBJECT
public:
    explicit FocusReturn(QObject* parent = nullptr);
    ~FocusReturn() override;

    // The control to focus in `window` when the opener can no longer take the focus.
    std::function<QWidget*(QWidget* window)> fallback;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Opened {
        QPointer<QWidget> dialog;
        QPointer<QWidget> opener;
        QPointer<QWidget> window;
    };
    std::vector<Opened> opened_;
};

// Whether `widget` can take the focus now: alive, shown, enabled and focusable.
bool can_take_focus(const QWidget* widget);

// Shift+F10 in `window` sends the focused control the context-menu event the Menu
// key sends.
void add_keyboard_context_menu(QWidget* window);

} // namespace movara
