// The main window's conversion run: the start command, the progress window, the
// engine's notifications handed from its worker to this thread, the completion
// sound, the tray icon, the after-done action with Timer_close, and the preferences
// dialog with the After Done menu that mirrors it. The rules live in ConversionRun,
// Preferences and run_after_done; this connects them to the widgets.

#include "app/main_window.h"
#include "app/preferences_dialog.h"
#include "base/app_state.h"
#include "base/preferences.h"
#include "conversion/after_done.h"
#include "conversion/conversion_run.h"
#include "conversion/engine_events.h"
#include "conversion/progress_window.h"
#include "jobs/job_tree.h"
#include "media/engine.h"
#include "media/media_api.h"
#include "media/prober.h"
#include "platform/media_library.h"
#include "platform/sound.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeView>

#include <atomic>

namespace movara {

namespace {

// The run's texts use CR for line breaks; Qt breaks lines at LF.
QString shown(const std::string& text) {
    // The length stays the same because each CR is swapped for one LF, so "a\rb" becomes "a\nb". A
    // CR LF pair would come out as two line breaks.
    return QString::fromStdString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

// Joins the run to its widgets in both directions. ConversionRun calls back through RunPort for
// boxes, enabling, sound and redrawing, while clicks and engine events are passed into run_. Apart
// from the callback given to events_, the code here belongs on the thread that owns the widgets.
class TForm1::RunHost final : public RunPort {
public:
    // Members are initialised in the order they are declared, not in the order written here. The
    // events_ callback uses wakeTarget_ and wakePending_, and run_ takes the engine, the prober
    // and the preferences, so each of these must be declared before its user.
    RunHost(TForm1& form, TForm_Convert& convert, TForm_Preferences& dialog, DesktopOpen& desktop,
            Power& power)
        : form_(form), convert_(convert), dialog_(dialog), desktop_(desktop), power_(power),
          prefs_(form.state_.paths), events_([this] {
              // Runs on the engine's worker thread: only ask for a drain, once.
              if (!wakePending_.exchange(true)) {
                  // The exchange returns true while a drain is already queued, so a burst of 50
                  // notifications posts one call. The queued connection makes drain run in the
                  // event loop of the thread wakeTarget_ belongs to, where touching widgets is
                  // allowed.
                  QMetaObject::invokeMethod(
                      &wakeTarget_, [this] { drain(); }, Qt::QueuedConnection);
              }
          }),
          prober_(form.media_.api().create_prober()), engine_(form.media_.api().create_engine()),
          run_(form.state_, *form.jobTree_, *engine_, *prober_, prefs_, *this) {
        engine_->set_listener(&events_);
        convert_.attach(&run_);
        convert_.onBackground = [this] { Background(); };
        // Each finished paint of the preview is reported back to the queue. drain does the same
        // for pictures that are never painted.
        convert_.Image_preview->drawn = [this] { events_.preview_drawn(); };
        dialog_.attach(prefs_, desktop_);
        buildTray();
        Timer_close = new QTimer(&form_);
        Timer_close->setObjectName(QStringLiteral("Timer_close"));
        Timer_close->setInterval(1000);
        // One shot, one second after after_done starts it. It goes through QWidget::close, so the
        // main window's usual close handling still runs.
        Timer_close->setSingleShot(true);
        QObject::connect(Timer_close, &QTimer::timeout, &form_, &QWidget::close);
        mirrorAfterDone();
    }

    ~RunHost() override {
        // Members are destroyed in reverse order, so without this reset run_ would go while the
        // engine still existed and could still report.
        engine_.reset(); // the worker ends before the queue it reports into
    }

    void stop() { engine_->stop(true); }
    Preferences& prefs() { return prefs_; }
    bool showing() const { return convert_.isVisible(); }

    // Blocks for the whole run when the outcome is ShowWindow, because exec runs its own event
    // loop. The drains queued by the worker are delivered inside that loop.
    void Start() {
        const StartOutcome outcome = run_.Start();
        if (outcome == StartOutcome::ShowWindow) {
            events_.clear();
            if (const QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect area = screen->geometry();
                // Centres the window on the primary screen. With a 1920 x 1080 screen at 0,0 and a
                // 600 x 400 window the corner lands at 660,340. Adding area.x() and area.y() keeps
                // this right when the screen's origin is not 0,0.
                convert_.move(area.x() + (area.width() - convert_.width()) / 2,
                              area.y() + (area.height() - convert_.height()) / 2);
            }
            convert_.exec();
            // The run can end while the program sits in the tray, so the icon may still be showing
            // here.
            if (trayIcon_ != nullptr) {
                trayIcon_->hide();
            }
            // Called only after exec has returned, so the progress window is already hidden and
            // messageParent picks the main window for any later box.
            run_.AfterWindowClosed();
        }
        // Done for every outcome, including those that never opened the progress window.
        form_.updateEnabling();
    }

    // RunPort.
    void warning(const std::string& text) override {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Movara"), shown(text),
                        QMessageBox::Ok, messageParent());
        box.setObjectName(QStringLiteral("RunMessage"));
        box.exec();
    }
    bool confirm(const std::string& text) override {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Movara"), shown(text),
                        QMessageBox::Ok | QMessageBox::Cancel, messageParent());
        box.setObjectName(QStringLiteral("StopQuestion"));
        // Escape and the box's close button count as Cancel, so anything but a click on OK answers
        // false.
        return box.exec() == QMessageBox::Ok;
    }
    void set_main_window_enabled(bool enabled) override {
        // The progress window is a child of the main window: disabling the main window
        // as a whole would disable it too. Its own controls go off instead, and come
        // back as they were.
        if (!enabled) {
            // Only direct children are visited, since disabling a widget disables what is inside
            // it. Dialogs are windows and are skipped. Widgets that are already off are skipped
            // too, so they are not switched on afterwards, and a second disabling call adds no
            // duplicates.
            for (QObject* child : form_.children()) {
                auto* w = qobject_cast<QWidget*>(child);
                if (w != nullptr && !w->isWindow() && w->isEnabled()) {
                    w->setEnabled(false);
                    disabled_.append(w);
                }
            }
        } else {
            // A QPointer turns null when its widget is deleted, so a control that vanished during
            // the run is passed over.
            for (const QPointer<QWidget>& w : disabled_) {
                if (w) {
                    w->setEnabled(true);
                }
            }
            disabled_.clear();
        }
    }
    void set_run_button_enabled(bool enabled) override {
        // The button and the menu item must change together: the start handler looks at the
        // button's state even when the menu item was used.
        form_.KivButton_RUN->setEnabled(enabled);
        form_.action("StartConversion1")->setEnabled(enabled);
    }
    void repaint_tree() override { form_.Tree1->viewport()->update(); }
    void play_sound(const std::string& file) override { sound_.play(file); }
    void close_progress_window() override { convert_.close(); }
    void close_main_window() override { form_.close(); }
    void after_done(int index) override {
        // The action is given callbacks, not the widgets: one goes through the run's own button
        // handler, the other starts the one second close timer.
        AfterDonePorts ports{[this] { run_.Button_SPClick(); }, [this] { Timer_close->start(); },
                             desktop_, power_};
        // The output folder is read from the edit field at this moment, so it is the text shown
        // when the action runs.
        run_after_done(index, form_.video_name1->text().toStdString(), ports);
    }
    // Copies the run's whole current view to the window, the tray menu and the icon, so the run
    // needs to send no details of what changed.
    void view_changed() override {
        const ProgressView& v = run_.view();
        convert_.render(v);
        Pause1->setText(QString::fromStdString(v.Pause1Caption));
        Pause1->setEnabled(v.Pause1Enabled);
        if (trayIcon_ != nullptr) {
            // The view's number picks the resource: trayIcon 3 loads :/pictures/tray_3.png.
            trayIcon_->setIcon(QIcon(QStringLiteral(":/pictures/tray_%1.png").arg(v.trayIcon)));
            trayIcon_->setToolTip(shown(v.trayHint));
        }
    }

    // The timer and the menu are children of the main window, which deletes them. These pointers
    // do not own them.
    QTimer* Timer_close = nullptr;
    QMenu* TrayPopupMenu2 = nullptr;
    QAction* OpenWindow1 = nullptr;
    QAction* Pause1 = nullptr;
    QAction* Exit2 = nullptr;

private:
    // A box must belong to the window on top. While the modal progress window shows, a box
    // parented to the main window could end up behind it.
    QWidget* messageParent() const {
        return convert_.isVisible() ? static_cast<QWidget*>(&convert_) : &form_;
    }

    void drain() {
        // Cleared before the queue is read. A notification arriving during the drain then posts
        // another call; clearing it afterwards could lose that wake and leave the event waiting.
        wakePending_ = false;
        events_.drain([this](EngineEvent& event) {
            run_.Handle(
                event, [this](const media::RgbPicture& picture) { convert_.drawPreview(picture); });
            // A picture the run does not accept will not be painted, so the drawn callback cannot
            // acknowledge it. It is acknowledged here instead.
            if (std::holds_alternative<PreviewEvent>(event) && !run_.AcceptsPreview()) {
                events_.preview_drawn();
            }
        });
    }

    void buildTray() {
        TrayPopupMenu2 = new QMenu(&form_);
        TrayPopupMenu2->setObjectName(QStringLiteral("TrayPopupMenu2"));
        OpenWindow1 = TrayPopupMenu2->addAction(QStringLiteral("Open Window"));
        OpenWindow1->setObjectName(QStringLiteral("OpenWindow1"));
        Pause1 = TrayPopupMenu2->addAction(QStringLiteral("Pause"));
        Pause1->setObjectName(QStringLiteral("Pause1"));
        Exit2 = TrayPopupMenu2->addAction(QStringLiteral("Exit"));
        Exit2->setObjectName(QStringLiteral("Exit2"));
        QObject::connect(OpenWindow1, &QAction::triggered, &form_, [this] { OpenWindow(); });
        QObject::connect(Pause1, &QAction::triggered, &form_, [this] { run_.Pause1Click(); });
        QObject::connect(Exit2, &QAction::triggered, &form_, [this] { run_.Exit2Click(); });
        // The menu and its actions are made before this test because view_changed uses Pause1
        // without a null check, with or without a tray. From here on trayIcon_ stays null if there
        // is no tray.
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            return; // the program works without: Background only minimises
        }
        trayIcon_ = new QSystemTrayIcon(&form_);
        trayIcon_->setObjectName(QStringLiteral("TrayIcon1"));
        trayIcon_->setIcon(QIcon(QStringLiteral(":/pictures/tray_0.png")));
        trayIcon_->setContextMenu(TrayPopupMenu2);
        QObject::connect(trayIcon_, &QSystemTrayIcon::activated, &form_,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::DoubleClick) {
                                 OpenWindow();
                             } else if (reason == QSystemTrayIcon::Trigger) {
                                 form_.raise();
                                 TrayPopupMenu2->popup(QCursor::pos());
                             }
                         });
    }

    void Background() {
        // Asked again at each use, because the tray can disappear after start-up. The run is told
        // which form of hiding it gets before the windows are minimised.
        const bool tray = trayIcon_ != nullptr && QSystemTrayIcon::isSystemTrayAvailable();
        run_.Background(tray);
        form_.showMinimized();
        convert_.showMinimized();
        if (tray) {
            trayIcon_->show();
        }
    }

    // Undoes Background: the run is told first, then the icon goes and the windows return.
    void OpenWindow() {
        run_.RestoreFromTray();
        if (trayIcon_ != nullptr) {
            trayIcon_->hide();
        }
        form_.showNormal();
        // A minimised window still counts as visible in Qt, so this is true during a run. Without
        // the test, opening from the tray after the run had ended would show the progress window
        // again outside exec.
        if (convert_.isVisible()) {
            convert_.showNormal();
            convert_.raise();
            convert_.activateWindow();
        }
    }

    // The After Done menu and the preferences' list always show the same choice.
    void mirrorAfterDone() {
        for (int i = 0; i < static_cast<int>(std::size(kAfterDoneMenuItems)); ++i) {
            QAction* item = form_.action(kAfterDoneMenuItems[i]);
            // The triggered signal comes from the user's choice and not from setChecked. The
            // callback below can therefore tick an item without calling set_after_done again.
            QObject::connect(item, &QAction::triggered, &form_,
                             [this, i] { prefs_.set_after_done(i); });
        }
        prefs_.after_done_changed = [this](int index) {
            form_.action(kAfterDoneMenuItems[index])->setChecked(true);
        };
        prefs_.changed = [this] { dialog_.refresh(); };
    }

    TForm1& form_;
    TForm_Convert& convert_;
    TForm_Preferences& dialog_;
    DesktopOpen& desktop_;
    Power& power_;
    Preferences prefs_;
    // Must stay on the widgets' thread, since the queued drains run on the thread this object
    // belongs to.
    QObject wakeTarget_; // pending drains die with the host
    std::atomic<bool> wakePending_{false};
    EngineEvents events_;
    std::unique_ptr<media::Prober> prober_;
    std::unique_ptr<media::Engine> engine_;
    // Declared after prefs_, prober_ and engine_ because it is constructed from them.
    ConversionRun run_;
    SdlSound sound_;
    QSystemTrayIcon* trayIcon_ = nullptr;
    QList<QPointer<QWidget>> disabled_;
};

// Creates the host and connects the start commands; until then they do nothing. Both window
// pointers are dereferenced here and must not be null. Call it once, as a second call would
// connect the handlers twice.
void TForm1::setRunWindows(TForm_Convert* convert, TForm_Preferences* preferences,
                           DesktopOpen& desktop, Power& power) {
    runHost_.reset(new RunHost(*this, *convert, *preferences, desktop, power));
    desktop_ = &desktop;
    const auto start = [this] {
        // The menu item follows the start button, whatever its own state.
        if (KivButton_RUN->isEnabled()) {
            KivButton_RUNClick();
        }
    };
    connect(KivButton_RUN, &QAbstractButton::clicked, this, start);
    connect(action("StartConversion1"), &QAction::triggered, this, start);
    QAction* prefsItem = action("N5671");
    prefsItem->setEnabled(true);
    connect(prefsItem, &QAction::triggered, this, &TForm1::N5671Click);
    preferencesDialog_ = preferences;
}

// RunHost is complete only in this source file, so the delete has to be compiled here for its
// destructor to run.
void TForm1::RunHostDeleter::operator()(RunHost* host) const {
    delete host;
}

void TForm1::KivButton_RUNClick() {
    if (runHost_) {
        runHost_->Start();
    }
}

void TForm1::N5671Click() {
    if (preferencesDialog_ != nullptr) {
        preferencesDialog_->exec();
    }
}

// Needs setRunWindows to have been called: unlike its neighbours, this has no host to fall back on
// and dereferences the pointer unchecked.
Preferences& TForm1::preferences() const {
    return runHost_->prefs();
}

bool TForm1::progressShowing() const {
    return runHost_ && runHost_->showing();
}

void TForm1::stopEngine() {
    if (runHost_) {
        runHost_->stop();
    }
}

} // namespace movara
