/*
 * Puts the end of a run in front of the user and turns a click on that message into opening a
 * folder. notify() stores the folder and calls the replaceable `show`; both click sources, the
 * notification server's callback and the tray icon's signal, end in messageClicked(), which reads
 * the stored folder.
 */
#include "app/run_notifier.h"

#include "platform/desktop_notices.h"
#include "platform/desktop_open.h"

#include <QSystemTrayIcon>

namespace movara {

namespace {
// Long enough to be read; the desktop may keep it in its list of messages after.
constexpr int kMessageMs = 10000;
} // namespace

RunNotifier::RunNotifier(QSystemTrayIcon* tray, DesktopNotices* notices, DesktopOpen& desktop,
                         QObject* parent)
    : QObject(parent), tray_(tray), notices_(notices), desktop_(desktop) {
    show = [this](const QString& title, const QString& text) {
        // A server that is absent, unavailable or fails to take the notice falls through to the
        // tray icon.
        if (notices_ != nullptr && notices_->available() && notices_->notify(title, text)) {
            return true;
        }
        return showInTray(title, text);
    };
    if (notices_ != nullptr) {
        notices_->clicked = [this] { messageClicked(); };
    }
    if (tray_ != nullptr) {
        connect(tray_, &QSystemTrayIcon::messageClicked, this, &RunNotifier::messageClicked);
    }
}

bool RunNotifier::showInTray(const QString& title, const QString& text) {
    if (tray_ == nullptr) {
        return false;
    }
    if (!tray_->isVisible()) {
        tray_->show(); // a hidden icon shows no message
        // Set only when the icon was hidden, so windowBack() leaves alone an icon that was already
        // visible.
        trayShownForNotice_ = true;
    }
    tray_->showMessage(title, text, QSystemTrayIcon::Information, kMessageMs);
    return true;
}

bool RunNotifier::notify(WindowShown shown, const RunTally& tally, const std::string& folder) {
    const std::optional<RunNotice> notice = run_end_notice(shown, tally);
    if (!notice || !show) {
        return false;
    }
    // Stored before the notice goes out, so a click finds the folder in place.
    folder_ = folder;
    return show(QString::fromStdString(notice->title), QString::fromStdString(notice->text));
}

void RunNotifier::windowBack() {
    if (trayShownForNotice_ && tray_ != nullptr) {
        tray_->hide();
    }
    trayShownForNotice_ = false;
}

void RunNotifier::messageClicked() {
    if (!folder_.empty()) {
        desktop_.open_local(folder_);
    }
}

} // namespace movara
