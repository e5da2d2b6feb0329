#pragma once
// CheckNow and the automatic check at start-up, on the GUI thread. The update list is
// fetched on a worker thread, so neither the main window nor the preferences wait for
// the network; its answer comes back to the GUI thread, which tells the user and,
// when files are offered, shows the update window.

#include "base/app_paths.h"
#include "platform/http.h"
#include "update/update_check.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QPushButton;
class QWidget;

namespace movara {

class DesktopOpen;
class TForm_Update;

class UpdateController : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::function<std::unique_ptr<Http>()> make_http;
        UpdatePrompts* prompts = nullptr;
        DesktopOpen* desktop = nullptr;
        // Whether the preferences dialog is showing (the quiet outcomes speak then).
        std::function<bool()> preferences_showing;
    };

    UpdateController(AppPaths paths, TForm_Update& window, Services services,
                     QObject* parent = nullptr);
    // Stops a fetch under way and waits for its thread.
    ~UpdateController() override;

    // "Update Now": disabled while a check runs.
    void setButton(QPushButton* Button_now);

    // Starts a check unless one runs; returns at once.
    void CheckNow();
    // One start of the program on `today`: counts the day and checks when due.
    void automaticCheck(const std::string& today);
    // Runs the automatic check each time `mainWindow` is shown, once the events
    // waiting at that moment have been handled, so the window is on screen first.
    void checkWhenShown(QWidget* mainWindow);

    bool checking() const { return checking_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A check has ended (after its messages and, if shown, the update window).
    void checkEnded();

private:
    void fetched(const std::optional<std::string>& list);
    void endChecking();

    AppPaths paths_;
    TForm_Update& window_;
    Services services_;
    QPointer<QPushButton> button_;
    QObject* mainWindow_ = nullptr;
    std::thread fetcher_;
    std::atomic<bool> stop_{false};
    bool checking_ = false;
};

} // namespace movara
