/*
 * Carries a conversion between the run's rules and the Qt widgets. The engine's worker thread
 * leaves events in a queue and posts one wake-up; on the GUI thread drain() hands them to run_,
 * which answers through the port overrides below. view_changed() then copies the run's view to the
 * progress window, the merge timer and the tray. A start blocks in the progress window's own event
 * loop, so all of this happens while the start click is still on the stack.
 */
#include "app/run_controller.h"

#include "app/preferences_dialog.h"
#include "app/run_notifier.h"
#include "base/app_state.h"
#include "conversion/after_done.h"
#include "conversion/progress_window.h"
#include "conversion/worker_engine.h"
#include "jobs/job_tree.h"
#include "media/engine.h"
#include "media/media_api.h"
#include "media/prober.h"
#include "platform/desktop_notices.h"
#include "platform/media_library.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeView>

#include <cstdint>

namespace movara {

namespace {

// The run's texts use CR for line breaks; Qt breaks lines at LF.
QString shown(const std::string& text) {
    return QString::fromStdString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

// run_ gets the engine as a callback because makeEngine is assigned only in the body below: asking
// for the engine during member initialisation would call an empty function and throw. The default
// makeEngine keeps references to `media` and `paths`, so both must still exist when the first run
// starts.
RunController::RunController(RunState& run, const AppPaths& paths, JobTree& tree,
                             MediaLibrary& media, const RunWidgets& widgets, TForm_Convert& convert,
                             const Preferences& preferences, DesktopOpen& desktop, Power& power,
                             QObject* parent)
    : QObject(parent), runState_(run), w_(widgets), convert_(convert), desktop_(desktop),
      power_(power), events_([this] {
          // Runs on the engine's worker thread: only ask for a drain, once. A drain
          // still pending dies with the controller.
          if (!wakePending_.exchange(true)) {
              // exchange() returns the earlier value, so of three events arriving before a drain,
              // the first sees false and posts, and the other two see true and post nothing.
              QMetaObject::invokeMethod(
                  this, [this] { drain(); }, Qt::QueuedConnection);
          }
      }),
      prober_(media.api().create_prober()),
      run_(
          run, paths, tree, [this]() -> media::Engine& { return engine(); }, *prober_, preferences,
          *this) {
    // Each task in a worker process of its own: the window holds no encoder, and a
    // file that crashes its converter fails alone. The effects travel with the task.
    makeEngine = [this, &media, &paths]() -> std::unique_ptr<media::Engine> {
        auto engine = make_worker_engine(media.api(), paths.program_dir);
        engine->set_effects_source([this](int task) { return run_.WorkerEffectsOf(task); });
        // Lives as long as this controller, which keeps the engine to the end.
        WorkerEngine* workers = engine.get();
        // The raw pointer stays good after the return, since moving the unique_ptr does not move
        // the engine. A replaced makeEngine never reaches this assignment.
        run_.set_simultaneous = [workers](int n) { workers->set_simultaneous(n); };
        return engine;
    };
    // An engine in this process (a test's) runs the effects through the frame hook.
    events_.set_frame_hook([this](int task, const media::RgbPictureView& picture) {
        run_.FrameHook(task, picture); // on the engine's worker thread
    });
    convert_.attach(&run_);
    convert_.onBackground = [this] { Background(); };
    convert_.Image_preview->drawn = [this] { events_.preview_drawn(); };
    // Comes before the notifier, which takes trayIcon_ (null without a system tray), and before
    // any view change, because view_changed() uses Pause1 unchecked.
    buildTray();
    notifier = new RunNotifier(trayIcon_, new DesktopNotices(this), desktop_, this);
    w_.window->installEventFilter(this);
    Timer_close = new QTimer(w_.window);
    Timer_close->setObjectName(QStringLiteral("Timer_close"));
    Timer_close->setInterval(1000);
    Timer_close->setSingleShot(true);
    connect(Timer_close, &QTimer::timeout, w_.window, &QWidget::close);
    Timer_merge = new QTimer(this);
    Timer_merge->setObjectName(QStringLiteral("Timer_merge"));
    Timer_merge->setInterval(500);
    connect(Timer_merge, &QTimer::timeout, this, [this] { run_.Timer_mergeTimer(); });

    const auto start = [this] {
        // The menu item follows the start button, whatever its own state.
        if (w_.KivButton_RUN->isEnabled()) {
            KivButton_RUNClick();
        }
    };
    connect(w_.KivButton_RUN, &QAbstractButton::clicked, this, start);
    connect(w_.StartConversion1, &QAction::triggered, this, start);
}

RunController::~RunController() {
    // Left to the implicit order, run_ would be destroyed before engine_, being declared after it,
    // while the engine's effects source and the frame hook still call into run_.
    engine_.reset(); // the worker ends before the queue it reports into
}

bool RunController::showing() const {
    return convert_.isVisible();
}

void RunController::KivButton_RUNClick() {
    const StartOutcome outcome = run_.Start();
    if (outcome == StartOutcome::ShowWindow) {
        events_.clear();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            // Centres on the whole screen, panels included: a 600 wide window on a 1920 wide
            // screen at x 0 goes to 0 + (1920 - 600) / 2 = 660.
            convert_.move(area.x() + (area.width() - convert_.width()) / 2,
                          area.y() + (area.height() - convert_.height()) / 2);
        }
        convert_.exec();
        if (trayIcon_ != nullptr) {
            trayIcon_->hide();
        }
        run_.AfterWindowClosed();
    }
    // Also reached when Start() opened no window, so the handler must cope with a run that never
    // began.
    if (runEnded) {
        runEnded();
    }
}

void RunController::FormClose() {
    // Tests engine_ directly, because engine() would create one just to stop it. The flag is set
    // before stop(), so a second close, even one arriving during the stop, returns here.
    if (!runState_.RunStartedOnce || closeStepDone_ || engine_ == nullptr) {
        return;
    }
    closeStepDone_ = true;
    engine_->stop(true);
}

media::Engine& RunController::engine() {
    if (engine_ == nullptr) {
        engine_ = makeEngine();
        // The listener is set before anyone receives the engine, so no event can precede it.
        // makeEngine must not return null.
        engine_->set_listener(&events_);
    }
    return *engine_;
}

void RunController::warning(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Movara"), shown(text), QMessageBox::Ok,
                    messageParent());
    box.setObjectName(QStringLiteral("RunMessage"));
    box.exec();
}

bool RunController::confirm(const std::string& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Movara"), shown(text),
                    QMessageBox::Ok | QMessageBox::Cancel, messageParent());
    box.setObjectName(QStringLiteral("StopQuestion"));
    // Escape or closing the box counts as Cancel, so only a pressed OK gives true.
    return box.exec() == QMessageBox::Ok;
}

void RunController::set_main_window_enabled(bool enabled) {
    if (!enabled) {
        hold_.hold(w_.window);
    } else {
        hold_.release();
    }
}

void RunController::set_run_button_enabled(bool enabled) {
    w_.KivButton_RUN->setEnabled(enabled);
    w_.StartConversion1->setEnabled(enabled);
}

void RunController::repaint_tree() {
    w_.Tree1->viewport()->update();
}

void RunController::play_sound(const std::string& file) {
    sound_.play(file);
}

void RunController::close_progress_window() {
    convert_.close();
}

void RunController::close_main_window() {
    w_.window->close();
}

void RunController::converted(const std::string& output) {
    if (outputDone) {
        outputDone(output);
    }
}

void RunController::finished(const RunTally& tally) {
    WindowShown shown = WindowShown::Normal;
    // The tray is tested first because Background() also minimises the window; the other way
    // round, a run in the tray would be reported as merely minimised.
    if (run_.InTray() || !w_.window->isVisible()) {
        shown = WindowShown::InTray;
    } else if (w_.window->isMinimized()) {
        shown = WindowShown::Minimised;
    }
    notifier->notify(shown, tally, runState_.OutputDir);
}

bool RunController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == w_.window && event->type() == QEvent::WindowStateChange &&
        !w_.window->isMinimized() && !run_.InTray()) {
        notifier->windowBack();
    }
    return QObject::eventFilter(watched, event);
}

void RunController::after_done(int index) {
    // The close goes through the one-second timer, so the main window closes from the event loop
    // and not inside this call from run_.
    AfterDonePorts ports{[this] { run_.Button_SPClick(); }, [this] { Timer_close->start(); },
                         desktop_, power_};
    run_after_done(index, runState_.OutputDir, ports);
}

void RunController::view_changed() {
    const ProgressView& v = run_.view();
    convert_.render(v);
    // Acts only on a difference: start() on a running QTimer begins its interval again, so view
    // changes every 200 ms would keep the 500 ms timer from ever firing.
    if (Timer_merge != nullptr && v.Timer_merge != Timer_merge->isActive()) {
        v.Timer_merge ? Timer_merge->start() : Timer_merge->stop();
    }
    const std::string_view caption = v.Pause1Caption();
    Pause1->setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    Pause1->setEnabled(v.Pause1Enabled);
    if (trayIcon_ != nullptr) {
        trayIcon_->setIcon(QIcon(QStringLiteral(":/pictures/tray_%1.png").arg(v.trayIcon)));
        trayIcon_->setToolTip(shown(v.trayHint));
    }
}

QWidget* RunController::messageParent() const {
    return convert_.isVisible() ? static_cast<QWidget*>(&convert_) : w_.window;
}

void RunController::drain() {
    // Cleared before the queue is read, so an event arriving meanwhile posts another drain.
    // Cleared afterwards, that event's wake-up could be lost; the cost of this order is at most a
    // drain that finds nothing.
    wakePending_ = false;
    events_.drain([this](EngineEvent& event) {
        run_.Handle(event,
                    [this](const media::RgbPicture& picture) { convert_.drawPreview(picture); });
        const auto* picture = std::get_if<PreviewEvent>(&event);
        // A picture the run does not accept is not going to be drawn, so Image_preview will not
        // report it; it is acknowledged here instead.
        if (picture != nullptr && !run_.AcceptsPreview(picture->task_index)) {
            events_.preview_drawn();
        }
    });
}

void RunController::buildTray() {
    // The menu and its actions are made even without a system tray, since view_changed() updates
    // Pause1 regardless; only trayIcon_ stays null, and its users test for that.
    TrayPopupMenu2 = new QMenu(w_.window);
    TrayPopupMenu2->setObjectName(QStringLiteral("TrayPopupMenu2"));
    OpenWindow1 = TrayPopupMenu2->addAction(QStringLiteral("Open Window"));
    OpenWindow1->setObjectName(QStringLiteral("OpenWindow1"));
    Pause1 = TrayPopupMenu2->addAction(QStringLiteral("Pause"));
    Pause1->setObjectName(QStringLiteral("Pause1"));
    Exit2 = TrayPopupMenu2->addAction(QStringLiteral("Exit"));
    Exit2->setObjectName(QStringLiteral("Exit2"));
    connect(OpenWindow1, &QAction::triggered, this, [this] { OpenWindow(); });
    connect(Pause1, &QAction::triggered, this, [this] { run_.Pause1Click(); });
    connect(Exit2, &QAction::triggered, this, [this] { run_.Exit2Click(); });
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return; // the program works without: Background only minimises
    }
    trayIcon_ = new QSystemTrayIcon(w_.window);
    trayIcon_->setObjectName(QStringLiteral("TrayIcon1"));
    trayIcon_->setIcon(QIcon(QStringLiteral(":/pictures/tray_0.png")));
    trayIcon_->setContextMenu(TrayPopupMenu2);
    connect(trayIcon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick) {
                    OpenWindow();
                } else if (reason == QSystemTrayIcon::Trigger) {
                    w_.window->raise();
                    TrayPopupMenu2->popup(QCursor::pos());
                }
            });
}

void RunController::Background() {
    // Asked again here because the tray can disappear after the icon was made. Without it the
    // windows are only minimised and stay reachable.
    const bool tray = trayIcon_ != nullptr && QSystemTrayIcon::isSystemTrayAvailable();
    run_.Background(tray);
    w_.window->showMinimized();
    convert_.showMinimized();
    if (tray) {
        trayIcon_->show();
    }
}

void RunController::OpenWindow() {
    // Comes before showNormal(), whose state change reaches eventFilter(), which consults InTray()
    // before telling the notifier that the window is back.
    run_.RestoreFromTray();
    if (trayIcon_ != nullptr) {
        trayIcon_->hide();
    }
    w_.window->showNormal();
    // A minimised window still counts as visible in Qt, so this restores a running progress window
    // but does not reopen one that has closed, which would then show outside exec().
    if (convert_.isVisible()) {
        convert_.showNormal();
        convert_.raise();
        convert_.activateWindow();
    }
}

} // namespace movara
