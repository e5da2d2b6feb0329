#include "app/run_notifier.h"

#include "platform/desktop_open.h"

#include <QSystemTrayIcon>

namespace movara {

namespace {
// Long enough to be read; the desktop may keep it in its list of messages after.
constexpr int kMessageMs = 10000;
} // namespace

RunNotifier::RunNotifier(QSystemTrayIcon* tray, DesktopOpen& desktop, QObject* parent)
    : QObject(parent), tray_(tray), desktop_(desktop) {
    if (tray_ == nullptr) {
        return;
    }
    show = [this](const QString& title, const QString& text) {
        if (!tray_->isVisible()) {
            tray_->show(); // a hidden icon shows no message
            trayShownForNotice_ = true;
        }
        tray_->showMessage(title, text, QSystemTrayIcon::Information, kMessageMs);
    };
    connect(tray_, &QSystemTrayIcon::messageClicked, this, &RunNotifier::messageClicked);
}

bool RunNotifier::notify(WindowShown shown, const RunTally& tally, const std::string& folder) {
    const std::optional<RunNotice> notice = run_end_notice(shown, tally);
    if (!notice || !show) {
        return false;
    }
    folder_ = folder;
    show(QString::fromStdString(notice->title), QString::fromStdString(notice->text));
    return true;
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
