/*
 * Gives the keyboard focus back after a modal window closes, and opens context menus from the
 * keyboard. The application-wide event filter records, when a modal window is shown, which widget
 * had the focus and which window lies below; when it hides, the record is removed and a queued
 * call restores the focus. The filter only watches: every path hands the event on to
 * QObject::eventFilter. The Shift+F10 shortcut works separately from this.
 */
#include "controls/keyboard_focus.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace movara {

// Installed on the application object, the filter sees the events of all widgets, so dialogs need
// no registration; qApp must already exist.
FocusReturn::FocusReturn(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

FocusReturn::~FocusReturn() {
    qApp->removeEventFilter(this);
}

bool can_take_focus(const QWidget* widget) {
    return widget != nullptr && widget->isVisible() && widget->isEnabled() &&
           widget->focusPolicy() != Qt::NoFocus;
}

bool FocusReturn::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType()) {
        return QObject::eventFilter(watched, event);
    }
    // The cast relies on the isWidgetType() test above.
    auto* dialog = static_cast<QWidget*>(watched);
    if (!dialog->isWindow() || dialog->windowModality() == Qt::NonModal) {
        return QObject::eventFilter(watched, event);
    }
    std::erase_if(opened_, [](const Opened& o) { return o.dialog == nullptr; });
    if (type == QEvent::Show) {
        // At its Show the modal window has not taken the focus yet.
        QWidget* opener = QApplication::focusWidget();
        // The parent's window takes precedence; a dialog without a parent falls back to the window
        // that had the focus.
        QWidget* window = dialog->parentWidget() != nullptr ? dialog->parentWidget()->window()
                          : opener != nullptr               ? opener->window()
                                                            : nullptr;
        // A focus already inside the dialog is no place to return to once it has closed.
        if (opener != nullptr && opener->window() == dialog) {
            opener = nullptr;
        }
        // A window remembers its focus widget even while it is not the active one.
        if (opener == nullptr && window != nullptr) {
            opener = window->focusWidget();
        }
        // A second Show without a Hide between replaces the record, so each dialog has at most
        // one.
        std::erase_if(opened_, [dialog](const Opened& o) { return o.dialog == dialog; });
        opened_.push_back({dialog, opener, window});
        return QObject::eventFilter(watched, event);
    }
    const auto it = std::find_if(opened_.begin(), opened_.end(),
                                 [dialog](const Opened& o) { return o.dialog == dialog; });
    if (it == opened_.end()) {
        return QObject::eventFilter(watched, event);
    }
    // Copied first, because erasing invalidates the iterator and the queued call runs later.
    const Opened done = *it;
    opened_.erase(it);
    // After the window system has given the activation back to the window below.
    QTimer::singleShot(0, this, [this, done] {
        QWidget* target = done.opener;
        // The opener may have been disabled or hidden meanwhile; the fallback, if set, then picks
        // a widget for that window.
        if (!can_take_focus(target) && done.window != nullptr && fallback) {
            target = fallback(done.window);
        }
        // While another modal window is open, the focus is left where it is.
        if (can_take_focus(target) && QApplication::activeModalWidget() == nullptr) {
            target->setFocus(Qt::OtherFocusReason);
        }
    });
    return QObject::eventFilter(watched, event);
}

void add_keyboard_context_menu(QWidget* window) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), window);
    shortcut->setObjectName(QStringLiteral("KeyboardContextMenu"));
    QObject::connect(shortcut, &QShortcut::activated, window, [] {
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr) {
            return;
        }
        // Where the Menu key opens it: at the control's text cursor or current item.
        QPoint at = focused->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        // The cursor rectangle can lie outside the visible control; the menu then opens at its
        // centre.
        if (!focused->rect().contains(at)) {
            at = focused->rect().center();
        }
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, focused->mapToGlobal(at));
        QApplication::sendEvent(focused, &menu);
    });
}

} // namespace movara
