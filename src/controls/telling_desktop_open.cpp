/*
 * Passes each request on to the wrapped opener and, when that returns false, gives a message to
 * tell_ before returning false itself. Callers thus see the same result as without the wrapper.
 */
#include "controls/telling_desktop_open.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace movara {

namespace {
void warn(const std::string& text) {
    // A modal window blocks the others, so the box belongs over it; the active window is the
    // second choice, and with neither the box has no parent.
    QWidget* parent = QApplication::activeModalWidget();
    if (parent == nullptr) {
        parent = QApplication::activeWindow();
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Movara"), QString::fromStdString(text),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("CouldNotOpen"));
    // Waits until the user closes the box, so a refused open_url or open_local returns only then.
    box.exec();
}
} // namespace

std::string could_not_open_text(const std::string& what, bool local) {
    if (local) {
        return "Movara could not open \"" + what +
               "\": the desktop has no program set to open it. Open it from your file manager, "
               "or choose a default program for it in your desktop's settings.";
    }
    return "Movara could not open " + what +
           ": the desktop has no web browser or mail program set. Copy the address into "
           "one, or choose a default program in your desktop's settings.";
}

TellingDesktopOpen::TellingDesktopOpen(DesktopOpen& inner,
                                       std::function<void(const std::string&)> tell)
    : inner_(inner), tell_(tell ? std::move(tell) : warn) {}

bool TellingDesktopOpen::open_url(const std::string& url) {
    if (inner_.open_url(url)) {
        return true;
    }
    tell_(could_not_open_text(url, false));
    return false;
}

bool TellingDesktopOpen::open_local(const std::string& path) {
    if (inner_.open_local(path)) {
        return true;
    }
    tell_(could_not_open_text(path, true));
    return false;
}

} // namespace movara
