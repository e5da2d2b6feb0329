// The run from the real main window on the offscreen platform: the progress window's
// start values, the preferences dialog with its menu mirror, and a whole run of two
// generated clips. Message boxes are answered by a timer that finds them.
// With MOVARA_PROGRESS_SCREENSHOT set, the progress window is saved there as a PNG
// while the run is under way.

#include "app/job_list_controller.h"
#include "app/main_window.h"
#include "app/preferences_dialog.h"
#include "app/program.h"
#include "app/run_controller.h"
#include "base/app_state.h"
#include "base/preferences.h"
#include "controls/kiv_button.h"
#include "conversion/progress_window.h"
#include "jobs/job_tree.h"
#include "media/engine.h"
#include "media/media_api.h"
#include "platform/media_library.h"
#include "platform/power.h"
#include "support/adding.h"
#include "support/program_stand_ins.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <unistd.h>
#include <utility>

using namespace movara;
namespace fs = std::filesystem;

namespace {

// Joins `name` to the folder in MOVARA_FIXTURES. With that variable unset the folder part is
// empty, and the result is the bare relative name.
std::string fixture(const char* name) {
    return (fs::path(qEnvironmentVariable("MOVARA_FIXTURES").toStdString()) / name).string();
}

// One started program in a temporary program folder of its own, so that settings and outputs of
// one test can't reach another. Tests reach the windows through the raw pointers and what the
// program did to the outside through `outside`.
struct Session {
    // Declared first and so destroyed last: the folder is removed after the program and the state
    // that point into it are gone.
    QTemporaryDir dir;
    AppState state;
    MediaLibrary media;
    test::ProgramStandIns outside;
    std::unique_ptr<Program> program;
    // These three pointers are borrowed from `program`, which owns what they point to; they are
    // filled in once FormCreate has succeeded and must not be used after `program` is reset.
    TForm1* form = nullptr;
    TForm_Convert* convert = nullptr;
    TForm_Preferences* prefsDialog = nullptr;

    // Builds the folder first, then the state, then the program, because the paths and Setup.ini
    // have to be in place when FormCreate runs. `default_profile` goes in by way of Setup.ini:
    // Session(7) writes "Default=7", so a test has to know its profile before the program starts.
    explicit Session(int default_profile = 0) {
        const fs::path programDir = qEnvironmentVariable("MOVARA_PROGRAM_DIR").toStdString();
        const fs::path here = dir.path().toStdString();
        fs::create_directory_symlink(programDir / "LibAV", here / "LibAV");
        // The worker that converts each task; it finds its own folder through the link.
        fs::create_symlink(programDir / "movara-convert", here / "movara-convert");
        // Copied, where the library folder and the worker are linked: a write to these files would
        // change the temporary copy and leave the program folder as it was.
        fs::copy_file(programDir / "format.dat", here / "format.dat");
        // copy_file doesn't create the folder it copies into, so data has to exist first.
        fs::create_directories(here / "data");
        fs::copy_file(programDir / "data" / "oldfilm.dat", here / "data" / "oldfilm.dat");
        fs::copy_file(programDir / "Complete.wav", here / "Complete.wav");
        state.paths = AppPaths::for_program_dir(here.string());
        // The stream is a temporary that ends with this statement, so the file is flushed and
        // closed before Program is built below. The output folder "out" is named here but not
        // created.
        std::ofstream(here / "Setup.ini") << "[Setup]\nOutputDir=" << (here / "out").string()
                                          << "\n[ProFiles]\nDefault=" << default_profile << "\n";
        program = std::make_unique<Program>(state, media, outside.ports());
        form = &program->form();
        // Throwing from the constructor means ~Session doesn't run, but the members built so far
        // are still destroyed, the program before the state and the folder.
        if (!program->FormCreate()) {
            throw std::runtime_error("the main window did not start");
        }
        convert = program->windows().convert.get();
        prefsDialog = program->windows().preferences.get();
        form->show();
    }
    // Ends the program while `state`, `media`, `outside` and the folder, which it was given, still
    // exist.
    ~Session() { program.reset(); }
    // Index of the first profile with a width above 0, or -1 when there is none; widths 0, 0, 640
    // give 2. Callers check for -1 before they pass the index to a new Session.
    int firstVideoProfile() const {
        for (size_t i = 0; i < state.profiles.ProfileTable.size(); ++i) {
            if (state.profiles.ProfileTable[i].Width > 0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Text of a top-level row of the job list, taken from the model and not from what is painted.
    // The tests read column 5, where a job's state stands as "Ready" or "Done".
    QString cell(int row, int column) const {
        QAbstractItemModel* model = form->Tree1->model();
        return model->data(model->index(row, column)).toString();
    }
};

// The media library's engine, with every call written down by name: the test sees
// when the window creates an engine and what it asks of it.
class WatchedEngine final : public media::Engine {
public:
    // Takes over the real engine but keeps a mere reference to `calls`, so the list has to outlive
    // this object.
    WatchedEngine(std::unique_ptr<media::Engine> real, QStringList& calls)
        : real_(std::move(real)), calls_(calls) {}
    // The name is noted before the call is passed on, here and in the other recorded methods, so
    // the list keeps the order in which calls arrived even if the real engine fails one.
    bool set_listener(media::EngineListener* listener) override {
        calls_ << QStringLiteral("set_listener");
        return real_->set_listener(listener);
    }
    // Queries are passed on without a note, as are set_preview and set_thread_priority below. A
    // test can therefore compare `calls` with an exact list without being upset by how often the
    // window asks for the engine's state.
    std::string last_error() const override { return real_->last_error(); }
    int AddTask(const std::string& input_file, const media::InputOptions& options) override {
        calls_ << QStringLiteral("AddTask");
        return real_->AddTask(input_file, options);
    }
    bool AddInputFile(int task_index, const std::string& input_file,
                      const media::InputOptions& options) override {
        calls_ << QStringLiteral("AddInputFile");
        return real_->AddInputFile(task_index, input_file, options);
    }
    bool SetOutputFile(int task_index, const std::string& output_file,
                       const media::OutputOptions& options) override {
        calls_ << QStringLiteral("SetOutputFile");
        return real_->SetOutputFile(task_index, output_file, options);
    }
    bool RemoveTask(int task_index) override {
        calls_ << QStringLiteral("RemoveTask");
        return real_->RemoveTask(task_index);
    }
    bool ClearTasks() override {
        calls_ << QStringLiteral("ClearTasks");
        return real_->ClearTasks();
    }
    int task_count() const override { return real_->task_count(); }
    std::optional<media::OutputOptions> output_options(int task_index) const override {
        return real_->output_options(task_index);
    }
    bool StartTask() override {
        calls_ << QStringLiteral("StartTask");
        return real_->StartTask();
    }
    bool working() const override { return real_->working(); }
    void pause() override {
        calls_ << QStringLiteral("pause");
        real_->pause();
    }
    void resume() override {
        calls_ << QStringLiteral("resume");
        real_->resume();
    }
    bool paused() const override { return real_->paused(); }
    bool wait_paused(std::chrono::milliseconds timeout) override {
        return real_->wait_paused(timeout);
    }
    // The two kinds of stop get different entries, so a test can tell a stop that was asked to
    // wait from one that was not.
    void stop(bool wait) override {
        calls_ << (wait ? QStringLiteral("stop(wait)") : QStringLiteral("stop"));
        real_->stop(wait);
    }
    void set_preview(bool on) override { real_->set_preview(on); }
    void set_thread_priority(media::ThreadPriority priority) override {
        real_->set_thread_priority(priority);
    }

private:
    std::unique_ptr<media::Engine> real_;
    QStringList& calls_;
};

// Answers every message box that appears with its default button and writes its
// text down.
class BoxAnswerer : public QObject {
public:
    // A message box run with exec() blocks its caller but spins an event loop of its own, in which
    // this timer goes on firing. That is how a box gets answered while the test itself is stuck
    // inside the call that opened it. The object has to exist before the action that may ask.
    BoxAnswerer() {
        timer_.setInterval(50);
        connect(&timer_, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box != nullptr && box->isVisible()) {
                    // The text is read before the click, since the click closes the box and lets
                    // the code that opened it go on.
                    texts << box->text();
                    // The box must contain the button named by `answer`: button() returns null for
                    // one it does not have.
                    box->button(answer)->click();
                }
            }
        });
        timer_.start();
    }
    // Texts in the order in which the boxes were answered. An empty list after a run means that no
    // question and no failure message came up.
    QStringList texts;
    // The button pressed, whichever one the box itself marks as default. It is read again at each
    // tick, so a test may change it between two boxes of one run.
    QMessageBox::StandardButton answer = QMessageBox::Ok;

private:
    QTimer timer_;
};

// The worker process of ours that has `file` open (the one converting into it), 0 when
// none has: read from /proc, as a user's process list shows it.
pid_t worker_writing(const fs::path& file) {
    // With an error code passed in, a folder that can't be opened gives an empty walk instead of
    // an exception. This matters for the fd folders below, since a process may end between being
    // listed and being looked into.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Processes are the entries whose names are digits throughout, such as "4242"; names like
        // "self" or "meminfo" are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // The line begins with pid, name in brackets, state and parent, so "4242 (movara-convert)
        // S 4200" gives parent 4200. Reading stops at blanks, which works as the worker's name has
        // none. If the process has gone, nothing is read and the parent stays 0, which matches no
        // caller.
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        pid_t parent = 0;
        stat >> pid >> comm >> state >> parent;
        // Direct children of the test process count and nothing else, so a program started
        // elsewhere that has the same file open is not picked.
        if (parent != ::getpid()) {
            continue;
        }
        // Each entry in fd is a link to what the descriptor has open. A link that can't be read
        // gives an empty path and doesn't match. Paths are compared as text, so `file` must be
        // absolute and spelled as the system reports it, with no link inside it.
        for (const auto& fd : fs::directory_iterator(entry.path() / "fd", ec)) {
            if (fs::read_symlink(fd.path(), ec) == file) {
                return static_cast<pid_t>(std::stol(name));
            }
        }
    }
    return 0;
}

} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the test of the
// same name. Tests that convert share one pattern: starting a run doesn't return until the
// progress window has closed, so the timers that watch it, press its buttons and end it have to be
// armed before the start. Results are gathered in locals by those timers and checked once the
// start call is back.
class ConversionWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Builds the window alone, with no program around it, so these are the values it has before a
    // run has touched it.
    void progressWindowStartValues() {
        TForm_Convert w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Converting"));
        QCOMPARE(w.size(), QSize(353, 474));
        QCOMPARE(w.Image_preview->size(), QSize(278, 210));
        QVERIFY(w.PREVIEW_CHECK->isChecked());
        QCOMPARE(w.PREVIEW_CHECK->text(), QStringLiteral("Show Preview"));
        QCOMPARE(w.Label1->text(), QStringLiteral("Current Clip [1/1]:"));
        QCOMPARE(w.Label2->text(), QStringLiteral("Current Progress:"));
        QCOMPARE(w.Label3->text(), QStringLiteral("Total Progress:"));
        QCOMPARE(w.Label4->text(), QStringLiteral("Elapsed time:"));
        QCOMPARE(w.Label5->text(), QStringLiteral("00:00:00"));
        QCOMPARE(w.Label6->text(), QStringLiteral("Remaining time:"));
        QCOMPARE(w.Label7->text(), QStringLiteral("00:00:00"));
        QCOMPARE(w.Button_SP->text(), QStringLiteral("Start"));
        QCOMPARE(w.Button_cancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(w.Button2->text(), QStringLiteral("Background"));
        QCOMPARE(w.Timer1->interval(), 1000);
        // The clock of the elapsed time is set to one tick a second but stands still until a run
        // starts; a later test checks that it ticks during one.
        QVERIFY(!w.Timer1->isActive());
        // Both bars count to 100, on which the run test relies when it takes a total strictly
        // between 0 and 100 as "under way".
        QCOMPARE(w.Gauge->maximum(), 100);
        QCOMPARE(w.Main_Gauge->maximum(), 100);
    }

    // Follows values through the dialog in both directions: a change in a control reaches the
    // preferences and the settings at once, a change in the preferences reaches the control, and
    // Cancel and the default buttons bring values back.
    void preferencesCancelDefaultAndEnabling() {
        Session p;
        TForm_Preferences& d = *p.prefsDialog;
        Preferences& prefs = p.program->preferences();
        // The starting values, to which the Cancel checks below have to return.
        QCOMPARE(d.ComboBox2->currentIndex(), 0);
        QVERIFY(d.grpPriorityItems->button(3)->isChecked());
        QVERIFY(d.Clip_1->isChecked());
        QVERIFY(!d.Clip_2->isChecked());

        d.show();
        d.ComboBox2->setCurrentIndex(4);
        // The new value is in force and stored before OK is pressed. Cancel therefore has to write
        // the old value back and can't simply drop the edit.
        QCOMPARE(prefs.snapshot_format(), 4);
        QCOMPARE(Settings(p.state.paths).integer(keys::Snapshot_format), 4);
        d.button_cancel->click();
        QCOMPARE(d.ComboBox2->currentIndex(), 0);
        QCOMPARE(Settings(p.state.paths).integer(keys::Snapshot_format), 0);
        QVERIFY(!d.isVisible());

        // Ours: Automatic first, then the counts; Cancel and Default as for the others.
        QCOMPARE(d.ComboSimultaneous->itemText(0), QStringLiteral("Automatic"));
        // From index 1 on, the index equals the number shown, so choosing index 3 below stores 3,
        // and 0 stands for Automatic.
        QCOMPARE(d.ComboSimultaneous->itemText(3), QStringLiteral("3"));
        // Nine entries are Automatic and at least the counts 1 to 8.
        QVERIFY(d.ComboSimultaneous->count() >= 9);
        d.show();
        d.ComboSimultaneous->setCurrentIndex(3);
        QCOMPARE(prefs.simultaneous(), 3);
        QCOMPARE(Settings(p.state.paths).integer(keys::Simultaneous), 3);
        d.button_cancel->click();
        QCOMPARE(d.ComboSimultaneous->currentIndex(), 0);
        QCOMPARE(Settings(p.state.paths).integer(keys::Simultaneous), 0);
        // Set on the preferences and not in the dialog, to see that the list follows. It also
        // shows that the largest permitted number has an entry of its own.
        prefs.set_simultaneous(kMostSimultaneous);
        QCOMPARE(d.ComboSimultaneous->currentText(), QString::number(kMostSimultaneous));

        d.show();
        // The click switches the sound off, and the file field and its picker button go grey with
        // it. The same holds for the update check and its list below.
        d.Sound_complete->click();
        QVERIFY(!d.Edit3->isEnabled());
        QVERIFY(!d.KivButton2->isEnabled());
        QVERIFY(!Settings(p.state.paths).boolean(keys::Sound));
        d.update_check->click();
        QVERIFY(!d.ComboBox3->isEnabled());

        // A value other than 0, to tell apart what the two default buttons reset.
        prefs.set_snapshot_count(5);
        QCOMPARE(d.Edit4->value(), 5);
        // Brings back the check boxes, what depends on them, and the simultaneous count, which
        // stood at its maximum. The snapshot count stays at 5: it belongs to bsSkinButton1, which
        // sets it to 0 afterwards.
        d.DefaultButton->click();
        QVERIFY(d.Sound_complete->isChecked());
        QVERIFY(d.Edit3->isEnabled());
        QVERIFY(d.ComboBox3->isEnabled());
        QCOMPARE(d.Edit4->value(), 5);
        QCOMPARE(d.ComboSimultaneous->currentIndex(), 0);
        d.bsSkinButton1->click();
        QCOMPARE(Settings(p.state.paths).integer(keys::Snapshot_count), 0);
        d.Button_OK->click();
        QVERIFY(!d.isVisible());

        d.bsSkinButton4->click();
        QCOMPARE(p.outside.desktop.locals.back(), prefs.snapshot_folder());
    }

    // Esc and the title bar's close are Cancel: the values as they were at opening.
    void preferencesEscapeAndCloseCancel_data() {
        // The test below runs once for each row, with a new Session each time, so that one way of
        // closing can't hide a fault left by another.
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << QStringLiteral("cancel");
        QTest::newRow("Esc") << QStringLiteral("escape");
        QTest::newRow("close") << QStringLiteral("close");
    }

    void preferencesEscapeAndCloseCancel() {
        QFETCH(QString, how);
        Session p;
        TForm_Preferences& d = *p.prefsDialog;
        Preferences& prefs = p.program->preferences();
        d.show();
        // The dialog has to be on screen before it gets the key or is closed, as it would be for a
        // user.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // One number and one yes/no value are changed, so that the restoring of both kinds is
        // seen.
        d.ComboBox2->setCurrentIndex(3);
        d.Sound_complete->click();
        QCOMPARE(prefs.snapshot_format(), 3);
        QVERIFY(!Settings(p.state.paths).boolean(keys::Sound));
        // Three ways out that must end alike; the checks after this branch are the same for each.
        if (how == QLatin1String("cancel")) {
            d.button_cancel->click();
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(&d, Qt::Key_Escape);
        } else {
            QVERIFY(d.close());
        }
        QVERIFY(!d.isVisible());
        // QDialog's own reject() would leave 0 here. The value 2 shows that Esc and the title bar
        // went through the dialog's own Cancel.
        QCOMPARE(d.result(), 2);
        QCOMPARE(prefs.snapshot_format(), 0);
        QCOMPARE(d.ComboBox2->currentIndex(), 0);
        QCOMPARE(Settings(p.state.paths).integer(keys::Snapshot_format), 0);
        QVERIFY(Settings(p.state.paths).boolean(keys::Sound));
        QVERIFY(d.Sound_complete->isChecked());
    }

    // The two pickers are function members of the dialog, replaced here so that no real file
    // dialog opens and the test decides what was chosen.
    void foldersAndSoundsComeFromThePickers() {
        Session p;
        TForm_Preferences& d = *p.prefsDialog;
        Preferences& prefs = p.program->preferences();
        const QString before = QString::fromStdString(prefs.snapshot_folder());
        const QString folder = p.dir.path() + QStringLiteral("/Pictures");
        const QString sound = p.dir.path() + QStringLiteral("/ding.wav");
        // The start folder handed to the picker at each opening, in order.
        QStringList offered;
        d.chooseFolder = [&](const QString& start) {
            offered << start;
            return folder;
        };
        int soundAsked = 0;
        d.chooseSoundFile = [&] {
            ++soundAsked;
            return sound;
        };
        d.show();
        d.KivButton1->click();
        QCOMPARE(offered, QStringList{before}); // the picker starts at the folder in use
        QCOMPARE(d.Edit2->text(), folder);
        QCOMPARE(QString::fromStdString(prefs.snapshot_folder()), folder);
        d.KivButton2->click();
        QCOMPARE(soundAsked, 1);
        QCOMPARE(d.Edit3->text(), sound);
        QCOMPARE(QString::fromStdString(prefs.sound_file()), sound);

        // A picker the user closes without choosing changes nothing.
        d.chooseFolder = [&](const QString& start) {
            offered << start;
            return QString();
        };
        d.chooseSoundFile = [] { return QString(); };
        d.KivButton1->click();
        d.KivButton2->click();
        // The second opening starts at the folder chosen in the first, not at the one from the
        // start of the test.
        QCOMPARE(offered.last(), folder);
        QCOMPARE(d.Edit2->text(), folder);
        QCOMPARE(d.Edit3->text(), sound);
        QCOMPARE(QString::fromStdString(prefs.sound_file()), sound);

        // Cancel takes back what the pickers chose.
        d.button_cancel->click();
        QCOMPARE(QString::fromStdString(prefs.snapshot_folder()), before);
        // The sound file is checked for no longer being the chosen one; what it was before is not
        // compared.
        QVERIFY(QString::fromStdString(prefs.sound_file()) != sound);
    }

    // The setting shows in two places, the main window's menu and the dialog's list. The test
    // changes it from each side and looks at the other: the menu's restart entry gives index 4,
    // then index 2 in the list checks the menu's open-folder entry and clears the restart one.
    void afterDoneMenuMirrorsTheList() {
        Session p;
        TForm_Preferences& d = *p.prefsDialog;
        QAction* restart = p.form->findChild<QAction*>(QStringLiteral("RestartComputer1"));
        restart->trigger();
        QCOMPARE(p.program->preferences().after_done(), 4);
        QCOMPARE(d.ComboBox1->currentIndex(), 4);
        d.ComboBox1->setCurrentIndex(2);
        QVERIFY(p.form->findChild<QAction*>(QStringLiteral("OpenDestinationFolder1"))->isChecked());
        QVERIFY(!restart->isChecked());
        // Choosing the entry just stores the wish; nothing may be restarted at that moment.
        QCOMPARE(p.outside.power.reboots, 0);
    }

    void runTwoClipsToTheEnd() {
        // A video profile, so that preview pictures come too.
        const int video = Session().firstVideoProfile();
        QVERIFY(video >= 0);
        Session p(video);
        BoxAnswerer boxes;
        test::add_files(p.program->jobList(),
                        {fixture("clip_640x360.mp4"), fixture("clip_ntsc.avi")});
        QCOMPARE(p.program->jobList().tree().root_count(), 2);
        // click() on a disabled button does nothing, so the enabling has to be brought up to date
        // after the jobs were added and before the run is started.
        p.program->jobList().updateEnabling();
        auto* run = p.form->findChild<QAbstractButton*>(QStringLiteral("KivButton_RUN"));
        QVERIFY(run->isEnabled());
        // The folder opens at the end and the window stays.
        p.program->preferences().set_after_done(2);
        // One file after the other, so that the label walks through both.
        p.program->preferences().set_simultaneous(1);

        TForm_Convert& w = *p.convert;
        bool grabbed = false;
        bool finished = false;
        // Starts true and can only fall to false: a single tick that sees the start button enabled
        // is enough to fail the test.
        bool startOffWhileShown = true;
        QStringList labels;
        QTimer watch;
        QElapsedTimer clock;
        clock.start();
        watch.setInterval(100);
        // Runs inside the event loop that the click on the start button keeps going. It collects
        // what the window shows, takes the picture once, and closes the window at the end, without
        // which that click would not return.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!w.isVisible()) {
                return;
            }
            labels << w.Label1->text();
            // Repaints of the list during the run must not bring the start button back.
            startOffWhileShown = startOffWhileShown && !run->isEnabled();
            const int total = w.Main_Gauge->value();
            // The caption "Pause" means that the run is converting and not paused. The picture is
            // taken at the first such tick; a run too quick to be caught is no failure, as
            // `grabbed` is not checked.
            if (!grabbed && total > 0 && total < 100 && w.Button_SP->text() == "Pause") {
                grabbed = true;
                const QString path = qEnvironmentVariable("MOVARA_PROGRESS_SCREENSHOT");
                if (!path.isEmpty()) {
                    w.grab().save(path);
                }
            }
            if (w.Button_SP->text() == QStringLiteral("Finish")) {
                finished = true;
                w.Button_SP->click();
            } else if (clock.elapsed() > 240000) {
                // The limit is 240000 ms, four minutes. `finished` stays false on this path, so
                // the test fails below instead of hanging.
                w.close(); // gave up: the stop question is answered OK
            }
        });
        watch.start();
        // Returns when the progress window has closed, so everything from here on sees the
        // finished run.
        run->click();
        watch.stop();

        QVERIFY(finished);
        QVERIFY(startOffWhileShown);
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(" | ")));
        QCOMPARE(p.cell(0, 5), QStringLiteral("Done"));
        QCOMPARE(p.cell(1, 5), QStringLiteral("Done"));
        // Both outputs reach the desktop's recent files, each once it is complete.
        QCOMPARE(p.outside.recent.size(), size_t{2});
        for (const std::string& output : p.outside.recent) {
            // equivalent() compares the folders on disk, so two spellings of the same path count
            // as equal.
            QVERIFY2(std::filesystem::equivalent(std::filesystem::path(output).parent_path(),
                                                 p.state.run.OutputDir) &&
                         std::filesystem::file_size(output) > 0,
                     output.c_str());
        }
        // Setting 2, chosen above, opens the output folder, and exactly once for the whole run,
        // not once per file.
        QCOMPARE(p.outside.desktop.locals.size(), size_t{1});
        QCOMPARE(p.outside.desktop.locals[0], p.state.run.OutputDir);
        QVERIFY(labels.filter(QStringLiteral("Current Clip [2/2]")).size() > 0);
        QVERIFY(!w.isVisible());
        // The list was held off during the run and has to be usable again after it.
        QVERIFY(p.form->findChild<QWidget*>(QStringLiteral("Tree1"))->isEnabled());

        // The extension comes from the job's record and is joined in lower case with no dot added:
        // with ".AVI" the second clip gives "clip_ntsc_(new).avi".
        const QString format = p.program->jobList().tree().root(0)->record.OutputExt.c_str();
        for (const char* base : {"clip_640x360", "clip_ntsc"}) {
            const QString out = QString::fromStdString(p.state.run.OutputDir) + "/" + base +
                                "_(new)" + format.toLower();
            QVERIFY2(QFile::exists(out), qPrintable(out));
            QProcess probe;
            probe.start(QStringLiteral("ffprobe"),
                        {QStringLiteral("-v"), QStringLiteral("error"),
                         QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                         QStringLiteral("-of"), QStringLiteral("csv=p=0"), out});
            QVERIFY(probe.waitForFinished(30000));
            QCOMPARE(probe.exitCode(), 0);
            const double seconds = probe.readAllStandardOutput().trimmed().toDouble();
            // Output that is not a number reads as 0 and falls below the lower bound; the upper
            // bound catches a file that came out too long.
            QVERIFY2(seconds > 1.5 && seconds < 2.6, qPrintable(QString::number(seconds)));
        }
    }

    // Through the real window with the program's own engine: three files at once, each
    // in its worker, shown in the list with a bar each; every output once, as a player
    // reads it.
    void runSeveralFilesAtOnce() {
        const int video = Session().firstVideoProfile();
        QVERIFY(video >= 0);
        Session p(video);
        BoxAnswerer boxes;
        // Four clips for three places, so that one has to wait until another is done.
        const std::vector<std::string> clips = {fixture("clip_640x360.mp4"),
                                                fixture("clip_ntsc.avi"), fixture("clip_4s.mp4"),
                                                fixture("clip_bframes.mp4")};
        test::add_files(p.program->jobList(), clips);
        QCOMPARE(p.program->jobList().tree().root_count(), 4);
        p.program->jobList().updateEnabling();
        p.program->preferences().set_simultaneous(3);
        auto* run = p.form->findChild<QAbstractButton*>(QStringLiteral("KivButton_RUN"));

        TForm_Convert& w = *p.convert;
        // Peaks over all ticks, because the number of rows changes as files start and finish and a
        // single look could miss the full state.
        int mostRows = 0;
        int mostMoving = 0; // rows that had reported a percentage, at one time
        bool finished = false;
        QTimer watch;
        QElapsedTimer clock;
        clock.start();
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!w.isVisible()) {
                return;
            }
            if (w.TaskList->isVisible()) {
                mostRows = std::max(mostRows, w.TaskList->count());
                int moving = 0;
                for (int i = 0; i < w.TaskList->count(); ++i) {
                    // A row counts as moving once its text ends in " %".
                    moving += w.TaskList->item(i)->text().endsWith(QStringLiteral(" %")) ? 1 : 0;
                }
                mostMoving = std::max(mostMoving, moving);
            }
            if (w.Button_SP->text() == QStringLiteral("Finish")) {
                finished = true;
                w.Button_SP->click();
            } else if (clock.elapsed() > 240000) {
                w.close();
            }
        });
        watch.start();
        run->click();
        watch.stop();

        QVERIFY(finished);
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(" | ")));
        // Exactly the limit set above: fewer would mean that places stayed empty, four that the
        // limit was not kept.
        QCOMPARE(mostRows, 3);
        // Two are asked for and not three, since a look every 50 ms may miss the moment at which
        // all three rows show a percentage.
        QVERIFY2(mostMoving >= 2, qPrintable(QString::number(mostMoving)));
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(p.cell(row, 5), QStringLiteral("Done"));
        }
        const QString format = p.program->jobList().tree().root(0)->record.OutputExt.c_str();
        const QDir out(QString::fromStdString(p.state.run.OutputDir));
        // One file for each clip and no other visible file left beside them.
        QCOMPARE(out.entryList(QDir::Files).size(), 4);
        for (const char* base : {"clip_640x360", "clip_ntsc", "clip_4s", "clip_bframes"}) {
            const QString file =
                out.filePath(QString::fromLatin1(base) + "_(new)" + format.toLower());
            QProcess decode;
            // Decodes the whole file and throws the pictures and sound away. ffmpeg can report
            // damaged data and still exit with 0, so its error output, limited to real errors by
            // the options, has to be empty too.
            decode.start(QStringLiteral("ffmpeg"),
                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                          QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
            QVERIFY(decode.waitForFinished(60000));
            QCOMPARE(decode.exitCode(), 0);
            QVERIFY2(decode.readAllStandardError().trimmed().isEmpty(), qPrintable(file));
        }
    }

    // The user kills the converter of the first file from outside (a process list's
    // kill): that file fails with the run's failure message, nothing of it is left,
    // the second converts, and the run ends as runs end.
    void aWorkerKilledFromOutsideFailsOnlyItsFile() {
        const int video = Session().firstVideoProfile();
        QVERIFY(video >= 0);
        Session p(video);
        BoxAnswerer boxes;
        // The longer clip goes first, which gives the timer time to find its worker before it is
        // done.
        test::add_files(p.program->jobList(),
                        {fixture("clip_4s.mp4"), fixture("clip_640x360.mp4")});
        p.program->jobList().updateEnabling();
        // With one file at a time, the percentage in the window belongs to the first file until
        // that one has ended.
        p.program->preferences().set_simultaneous(1);
        const QString format = p.program->jobList().tree().root(0)->record.OutputExt.c_str();
        const fs::path out = p.state.run.OutputDir;
        // The name under which the first file's output is open while it is written;
        // worker_writing() compares it as text.
        const fs::path killed = out / ("clip_4s_(new)" + format.toLower().toStdString());
        auto* run = p.form->findChild<QAbstractButton*>(QStringLiteral("KivButton_RUN"));

        TForm_Convert& w = *p.convert;
        pid_t victim = 0;
        bool finished = false;
        QTimer watch;
        QElapsedTimer clock;
        clock.start();
        // A shorter interval than in the other runs, so that the kill falls well inside the first
        // conversion.
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!w.isVisible()) {
                return;
            }
            // Waits for a first percentage, then looks for the worker. When none is found,
            // `victim` stays 0 and the next tick tries again; once one has been killed the search
            // ends, so the second file's worker is left alone.
            if (victim == 0 && w.Gauge->text().endsWith(QStringLiteral(" %"))) {
                victim = worker_writing(killed);
                if (victim != 0) {
                    ::kill(victim, SIGKILL);
                }
            }
            if (w.Button_SP->text() == QStringLiteral("Finish")) {
                finished = true;
                w.Button_SP->click();
            } else if (clock.elapsed() > 240000) {
                w.close();
            }
        });
        watch.start();
        run->click();
        watch.stop();

        QVERIFY2(victim != 0, "no worker was found writing the first file");
        QVERIFY(finished);
        // One box, for the one failed file. It is answered with OK, after which the run goes on to
        // the second file.
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts[0].startsWith(QStringLiteral("Current file can not be conversion!")),
                 qPrintable(boxes.texts[0]));
        QVERIFY(p.cell(0, 5) != QStringLiteral("Done"));
        QCOMPARE(p.cell(1, 5), QStringLiteral("Done"));
        QVERIFY2(!fs::exists(killed), "the killed worker's half file was left");
        QProcess decode;
        // The second output is decoded to its end, to show that the kill did it no harm.
        decode.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                      QString::fromStdString(
                          (out / ("clip_640x360_(new)" + format.toLower().toStdString())).string()),
                      QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        QVERIFY(decode.waitForFinished(60000));
        QCOMPARE(decode.exitCode(), 0);
        QVERIFY(decode.readAllStandardError().trimmed().isEmpty());
    }

    // Showing the progress window again (from the tray, from a minimised state) neither
    // pauses nor restarts the run: only its first showing starts it.
    void showingTheProgressWindowAgainKeepsTheRun() {
        Session p;
        BoxAnswerer boxes;
        test::add_files(p.program->jobList(), {fixture("clip_640x360.mp4")});
        p.program->jobList().updateEnabling();
        TForm_Convert& w = *p.convert;
        QAction* openWindow = p.form->findChild<QAction*>(QStringLiteral("OpenWindow1"));
        QVERIFY(openWindow != nullptr);
        // The button's caption after each step, followed by the state of the clock. Comparing the
        // whole list at the end also shows that the steps ran through.
        QStringList captions;
        // Runs first thing in the progress window's own loop, before the engine can
        // have finished.
        QTimer::singleShot(0, [&] {
            captions << w.Button_SP->text();
            w.Button2->click(); // Background: to the tray or minimised
            openWindow->trigger();
            captions << w.Button_SP->text();
            w.showMinimized();
            w.showNormal();
            w.activateWindow();
            // Handles the show and state events of the lines above, so that any effect they have
            // on the run is in the caption read next.
            QCoreApplication::processEvents();
            captions << w.Button_SP->text();
            captions << (w.Timer1->isActive() ? QStringLiteral("ticking")
                                              : QStringLiteral("still"));
        });
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (w.isVisible() && w.Button_SP->text() == QStringLiteral("Finish")) {
                w.Button_SP->click();
            }
        });
        watch.start();
        // Calls the button's handler directly; like a click, it returns when the progress window
        // has closed.
        p.program->run().KivButton_RUNClick();
        watch.stop();
        QCOMPARE(captions, (QStringList{QStringLiteral("Pause"), QStringLiteral("Pause"),
                                        QStringLiteral("Pause"), QStringLiteral("ticking")}));
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(" | ")));
        QCOMPARE(p.cell(0, 5), QStringLiteral("Done"));
    }

    // Without a system tray (the offscreen platform has none) "Background" only
    // minimises; the tray menu's commands work the same either way.
    void backgroundOpenWindowAndExitFromTheTrayMenu() {
        Session p;
        BoxAnswerer boxes;
        test::add_files(p.program->jobList(), {fixture("clip_640x360.mp4")});
        p.program->jobList().updateEnabling();
        TForm_Convert& w = *p.convert;
        auto* openWindow = p.form->findChild<QAction*>(QStringLiteral("OpenWindow1"));
        auto* pause = p.form->findChild<QAction*>(QStringLiteral("Pause1"));
        auto* exit = p.form->findChild<QAction*>(QStringLiteral("Exit2"));
        QVERIFY(openWindow && pause && exit);
        // Set by the shot below while the run is on and checked after it, when the windows have
        // already changed again.
        bool minimised = false;
        bool restored = false;
        QString pausedCaption;
        // First thing in the progress window's own loop: the run is converting.
        QTimer::singleShot(0, [&] {
            w.Button2->click(); // "Background"
            // Both windows have to go down: the main window would otherwise stay behind, held off
            // by the run.
            minimised = p.form->isMinimized() && w.isMinimized();
            // Pausing from the menu has to show on the progress window's button as well, whose
            // caption turns to "Resume".
            pause->trigger();
            pausedCaption = w.Button_SP->text();
            openWindow->trigger();
            restored = !p.form->isMinimized() && !w.isMinimized() && w.isVisible();
            exit->trigger(); // asks; answered OK: the run stops and the window closes
        });
        p.program->run().KivButton_RUNClick();
        QVERIFY(minimised);
        QCOMPARE(pausedCaption, QStringLiteral("Resume"));
        // The menu entry follows the same pause and has changed its text along with the button.
        QCOMPARE(pause->text(), QStringLiteral("Resume"));
        QVERIFY(restored);
        QVERIFY(!w.isVisible());
        QVERIFY(!boxes.texts.isEmpty());
        // The number of boxes is left open, but there is at least one and none asks anything else.
        for (const QString& text : boxes.texts) {
            QVERIFY2(text.startsWith(QStringLiteral("Are you sure to stop converting?\n")),
                     qPrintable(text));
        }
        QCOMPARE(p.cell(0, 5), QStringLiteral("Ready")); // stopped, not done
        QVERIFY(p.form->isVisible());

        // With no run, "Exit" closes the main window.
        exit->trigger();
        QVERIFY(!p.form->isVisible());
    }

    // The engine is made when the first conversion starts, never before: closing the
    // main window of a program that has not converted creates and touches none. After
    // a run, closing stops it once.
    void theEngineIsMadeOnlyWhenAConversionStarts_data() {
        // Two rows for one test: the same session closed without a run and after one.
        QTest::addColumn<bool>("convert");
        QTest::newRow("no conversion") << false;
        QTest::newRow("one conversion") << true;
    }

    void theEngineIsMadeOnlyWhenAConversionStarts() {
        QFETCH(bool, convert);
        // Counts how often the program asks for an engine.
        int made = 0;
        QStringList calls; // outlives the engine, which goes with the session
        Session p;
        BoxAnswerer boxes;
        RunController& run = p.program->run();
        // Has to be set before the first run, since that is when the engine is made. It wraps the
        // real engine, so the run itself works as usual.
        run.makeEngine = [&] {
            ++made;
            return std::make_unique<WatchedEngine>(p.media.api().create_engine(), calls);
        };
        // Everything a user may do short of converting: jobs, the preferences.
        test::add_files(p.program->jobList(), {fixture("clip_640x360.mp4")});
        p.program->jobList().updateEnabling();
        p.prefsDialog->show();
        p.prefsDialog->button_cancel->click();
        QCOMPARE(made, 0);
        if (convert) {
            TForm_Convert& w = *p.convert;
            // First thing in the progress window's loop: stop the run (answered OK).
            QTimer::singleShot(0, [&] { w.Button_cancel->click(); });
            run.KivButton_RUNClick();
            QCOMPARE(made, 1);
            // The listener is in place before tasks are added or started, so no notification of
            // the run comes too early to be heard.
            QVERIFY(!calls.isEmpty() && calls.first() == QStringLiteral("set_listener"));
            QVERIFY(calls.contains(QStringLiteral("StartTask")));
            // Drops what the run called, so that the comparison at the end sees nothing but the
            // closing.
            calls.clear();
        }
        QVERIFY(p.form->close());
        QVERIFY(p.form->close()); // the close step runs once
        QCOMPARE(made, convert ? 1 : 0);
        // Exact lists: one waiting stop after a run, even though the window was closed twice, and
        // nothing at all when no engine was made.
        QCOMPARE(calls, convert ? QStringList{QStringLiteral("stop(wait)")} : QStringList{});
    }

    void cancelOfTheStopQuestionKeepsTheRun() {
        Session p;
        BoxAnswerer boxes;
        // Declines the stop question; the shot below switches back to OK once it has been asked.
        boxes.answer = QMessageBox::Cancel;
        test::add_files(p.program->jobList(), {fixture("clip_640x360.mp4")});
        p.program->jobList().updateEnabling();
        TForm_Convert& w = *p.convert;
        bool stillRunning = false;
        QString pausedCaption;
        // Runs first thing in the progress window's own loop, before any notification
        // of the engine has been handled: the run is known to be converting.
        QTimer::singleShot(0, [&] {
            // Pauses first, so that the run can't reach its end while the question is open.
            w.Button_SP->click();
            pausedCaption = w.Button_SP->text();
            // Doesn't return until the box is answered. That happens in the box's own loop, by the
            // timer of `boxes`.
            w.Button_cancel->click(); // asked, answered Cancel
            stillRunning = w.isVisible();
            boxes.answer = QMessageBox::Ok;
            // The run is still paused if the declined question left it so, and would then never
            // finish; it is resumed here in that case and otherwise left alone.
            if (w.Button_SP->text() == QStringLiteral("Resume")) {
                w.Button_SP->click();
            }
        });
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (w.isVisible() && w.Button_SP->text() == QStringLiteral("Finish")) {
                w.Button_SP->click();
            }
        });
        watch.start();
        p.program->run().KivButton_RUNClick();
        watch.stop();
        QCOMPARE(pausedCaption, QStringLiteral("Resume"));
        QVERIFY(stillRunning);
        // The question came once, and no second box followed when the run ended by itself.
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts[0].startsWith(QStringLiteral("Are you sure to stop converting?\n")));
        // "Done" and not "Ready": after the declined stop the file was converted to its end.
        QCOMPARE(p.cell(0, 5), QStringLiteral("Done"));
    }
};

QTEST_MAIN(ConversionWindowTest)
#include "conversion_window_test.moc"
