#include "update/update_controller.h"

#include "update/help_links.h"
#include "update/signed_list.h"
#include "update/update_dialog.h"
#include "update/update_schedule.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace movara {

UpdateController::UpdateController(AppPaths paths, TForm_Update& window, Services services,
                                   QObject* parent)
    : QObject(parent), paths_(std::move(paths)), window_(window), services_(std::move(services)) {}

UpdateController::~UpdateController() {
    // The thread uses `this`, so it must have ended before the members go. `stop_` is set before
    // the join so that the fetch can give up early and post nothing.
    stop_ = true;
    if (fetcher_.joinable()) {
        fetcher_.join();
    }
    // Override cursors form a stack, so the one pushed by an unfinished check has to be popped
    // here.
    if (checking_) {
        QGuiApplication::restoreOverrideCursor();
    }
}

void UpdateController::setButton(QPushButton* Button_now) {
    button_ = Button_now;
    if (button_) {
        button_->setEnabled(!checking_);
    }
}

void UpdateController::automaticCheck(const std::string& today) {
    Settings settings(paths_);
    if (count_day_of_use(settings, today)) {
        CheckNow();
    }
}

void UpdateController::checkWhenShown(QWidget* mainWindow) {
    mainWindow_ = mainWindow;
    mainWindow->installEventFilter(this);
}

bool UpdateController::eventFilter(QObject* watched, QEvent* event) {
    // Spontaneous show events come from the window system, as when a minimised window is restored,
    // and do not count as a start.
    if (watched == mainWindow_ && event->type() == QEvent::Show && !event->spontaneous()) {
        QTimer::singleShot(0, this, [this] { automaticCheck(today_text()); });
    }
    return QObject::eventFilter(watched, event);
}

void UpdateController::CheckNow() {
    if (checking_) {
        return;
    }
    checking_ = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (button_) {
        button_->setEnabled(false);
    }
    if (fetcher_.joinable()) {
        fetcher_.join(); // the previous check's thread has posted its answer already
    }
    const Settings settings(paths_);
    const std::string url = update_list_url(settings.text(keys::UpdateServer));
    std::shared_ptr<Http> http = services_.make_http();
    fetcher_ = std::thread([this, url, http, keys = update_public_keys(settings)] {
        // On the fetch thread: the list and its signature, then one queued call to the
        // GUI thread. A list that is not the vendor's counts as no list.
        FetchedList answer = fetch_signed_list(*http, url, keys, &stop_);
        if (stop_) {
            return;
        }
        if (!answer.text) {
            std::fprintf(stderr, "movara: no update: %s\n", answer.refusal.c_str());
        }
        std::optional<std::string> list = std::move(answer.text);
        QMetaObject::invokeMethod(
            this, [this, list = std::move(list)] { fetched(list); }, Qt::QueuedConnection);
    });
}

void UpdateController::fetched(const std::optional<std::string>& list) {
    const bool showing = services_.preferences_showing && services_.preferences_showing();
    const CheckResult result = finish_check(list, read_version(kVersionText), showing,
                                            *services_.prompts, *services_.desktop);
    endChecking();
    if (result.download) {
        window_.DownloadUrls = result.DownloadUrls;
        window_.DownloadFolders = result.DownloadFolders;
        window_.DownloadVersion = result.version;
        window_.exec();
    }
    emit checkEnded();
}

void UpdateController::endChecking() {
    checking_ = false;
    QGuiApplication::restoreOverrideCursor();
    if (button_) {
        button_->setEnabled(true);
    }
}

} // namespace movara
