#pragma once
// The main window's conversion run: the start command, the progress window, the
// engine's notifications handed from its worker to this thread, the completion
// sound, the tray icon, the after-done action with Timer_close, and holding the main
// window's controls off while the progress window shows. The rules live in
// ConversionRun and run_after_done; this connects them to the widgets. GUI thread only.

#include "controls/control_hold.h"
#include "conversion/conversion_run.h"
#include "conversion/engine_events.h"
#include "platform/sound.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QTreeView;
class QWidget;

namespace movara {

namespace media {
class Engine;
class Prober;
} // namespace media

struct AppPaths;
struct RunState;
class DesktopOpen;
class JobTree;
class RunNotifier;
class MediaLibrary;
class Power;
class Preferences;
class TForm_Convert;

// The main window's widgets the run drives.
struct RunWidgets {
    QWidget* window = nullptr; // closed, minimised and held off by the run
    QTreeView* Tree1 = nullptr;
    QAbstractButton* KivButton_RUN = nullptr;
    QAction* StartConversion1 = nullptr;
};

class RunController : public QObject, private RunPort {
    Q_OBJECT
public:
    // `preferences` are the live ones: the run reads them at each use.
    RunController(RunState& run, const AppPaths& paths, JobTree& tree, MediaLibrary& media,
                  const RunWidgets& widgets, TForm_Convert& convert, const Preferences& preferences,
                  DesktopOpen& desktop, Power& power, QObject* parent = nullptr);
    ~RunController() override;

    // Starts a run (the start button and Actions -> "Start Conversion").
    void KivButton_RUNClick();
    // The progress window shows.
    bool showing() const;
    // The main window closes: a program that has started a conversion stops its
    // engine, once.
    void FormClose();

    // The progress window has gone: the job list's enabling follows.
    std::function<void()> runEnded;
    // A converted job's output file, complete (the desktop's recent files take it).
    std::function<void(const std::string& file)> outputDone;
    // Makes the conversion engine. It is called once, when the first run starts (the
    // start command), never before: closing a program that has not converted does
    // not create or touch an engine. A WorkerEngine of the program folder's
    // movara-convert unless replaced.
    std::function<std::unique_ptr<media::Engine>()> makeEngine;

    QTimer* Timer_close = nullptr;
    // The merge join step's timer (500 ms): on while the run's view asks for it.
    QTimer* Timer_merge = nullptr;
    // Tells the user of a run's end while the window is out of view.
    RunNotifier* notifier = nullptr;
    QMenu* TrayPopupMenu2 = nullptr;
    QAction* OpenWindow1 = nullptr;
    QAction* Pause1 = nullptr;
    QAction* Exit2 = nullptr;

protected:
    // The main window coming back from minimised.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // RunPort.
    void warning(const std::string& text) override;
    bool confirm(const std::string& text) override;
    void set_main_window_enabled(bool enabled) override;
    void set_run_button_enabled(bool enabled) override;
    void repaint_tree() override;
    void play_sound(const std::string& file) override;
    void close_progress_window() override;
    void close_main_window() override;
    void converted(const std::string& output) override;
    void finished(const RunTally& tally) override;
    void after_done(int index) override;
    void view_changed() override;

    QWidget* messageParent() const;
    // The engine, made at the first call.
    media::Engine& engine();
    void drain();
    void buildTray();
    void Background();
    void OpenWindow();

    RunState& runState_;
    RunWidgets w_;
    TForm_Convert& convert_;
    DesktopOpen& desktop_;
    Power& power_;
    std::atomic<bool> wakePending_{false};
    EngineEvents events_;
    std::unique_ptr<media::Prober> prober_;
    std::unique_ptr<media::Engine> engine_;
    ConversionRun run_;
    SdlSound sound_;
    QSystemTrayIcon* trayIcon_ = nullptr;
    ControlHold hold_;
    bool closeStepDone_ = false;
};

} // namespace movara
