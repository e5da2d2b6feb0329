// The main window with its job list: adding files, what the list shows, the command
// enabling that follows it, and the commands that are not in the program yet.
// With MOVARA_SCREENSHOT set, the window with three jobs is saved there as a PNG.

#include "app/main_window.h"
#include "app/program.h"
#include "base/app_state.h"
#include "controls/kiv_button.h"
#include "editing/merge_editor.h"
#include "job_list/job_list_controller.h"
#include "jobs/job_tree.h"
#include "platform/media_library.h"
#include "profiles/profile_bar.h"
#include "support/recording_desktop.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <fstream>

using namespace movara;
namespace fs = std::filesystem;

namespace {

std::string fixture(const char* name) {
    return (fs::path(qEnvironmentVariable("MOVARA_FIXTURES").toStdString()) / name).string();
}

struct Window {
    QTemporaryDir dir;
    AppState state;
    MediaLibrary media;
    test::RecordingDesktop desktop;
    std::unique_ptr<Program> program;
    TForm1* form = nullptr;

    explicit Window(int default_profile) {
        const fs::path programDir = qEnvironmentVariable("MOVARA_PROGRAM_DIR").toStdString();
        const fs::path here = dir.path().toStdString();
        fs::create_directory_symlink(programDir / "LibAV", here / "LibAV");
        fs::copy_file(programDir / "format.dat", here / "format.dat");
        std::ofstream(here / "Setup.ini") << "[ProFiles]\nDefault=" << default_profile << "\n";
        state.paths = AppPaths::for_program_dir(here.string());
        program = std::make_unique<Program>(state, media, desktop);
        form = &program->form();
        if (!program->FormCreate()) {
            throw std::runtime_error("the main window did not start");
        }
        form->show();
    }
    int firstVideoProfile() const {
        for (size_t i = 0; i < state.profiles.ProfileTable.size(); ++i) {
            if (state.profiles.ProfileTable[i].Width > 0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    template <class T> T* find(const char* name) const {
        return form->findChild<T*>(QString::fromLatin1(name));
    }
    bool enabled(const char* name) const {
        if (auto* w = find<QWidget>(name)) {
            return w->isEnabled();
        }
        return find<QAction>(name)->isEnabled();
    }
    QString cell(int row, int column) const {
        QAbstractItemModel* model = form->Tree1->model();
        return model->data(model->index(row, column)).toString();
    }
};

// The catalogue's first video profile, found once so that Default can name it.
int videoProfileIndex() {
    static const int index = [] {
        Window probe(0);
        return probe.firstVideoProfile();
    }();
    return index;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void addsFilesAndShowsTheirColumns();
    void enablingFollowsTheList();
    void editorCommandsFollowTheJobList();
    void headersAndAccessibleNames();
    void aBatchKeepsTheWindowLiveWithItsCommandsOff();
    void closingTheWindowStopsABatch();
    void handedFilesBecomeJobs();
    void handedFilesWaitForTheMergeEditor();
};

void MainWindowTest::addsFilesAndShowsTheirColumns() {
    Window w(videoProfileIndex());
    QVERIFY(w.form->MAIN_LOGO->isVisible());
    w.program->jobList().addFiles({fixture("clip_640x360.mp4"), "/no/such/file.mp4",
                                   fixture("tone.mp3"), fixture("clip_ntsc.avi")});
    QAbstractItemModel* model = w.form->Tree1->model();
    QCOMPARE(model->rowCount(), 3);
    QVERIFY(!w.form->MAIN_LOGO->isVisible());
    QCOMPARE(w.cell(0, 0), QString("clip_640x360.mp4"));
    QCOMPARE(w.cell(0, 1), QString("00:00:02"));
    QVERIFY2(w.cell(0, 2).endsWith(" KB"), qPrintable(w.cell(0, 2)));
    const QString videoProfile =
        QString::fromStdString(w.state.profiles.ProfileTable[videoProfileIndex()].Name);
    QCOMPARE(w.cell(0, 3), videoProfile);
    QVERIFY2(w.cell(0, 4).endsWith(" MB"), qPrintable(w.cell(0, 4)));
    QCOMPARE(w.cell(0, 5), QString("Ready"));
    // Sound alone never gets a video profile.
    QCOMPARE(w.cell(1, 0), QString("tone.mp3"));
    QCOMPARE(w.cell(1, 3), QString("---"));
    QCOMPARE(w.cell(1, 5), QString("---"));
    QVERIFY(w.form->mmoLog->toPlainText().contains("/no/such/file.mp4"));
    // The quick settings show the last job added.
    auto* size = w.find<QComboBox>("Video_size");
    QVERIFY(size->count() > 0);
    QVERIFY2(size->currentText().contains('*'), qPrintable(size->currentText()));

    if (const QString dir = qEnvironmentVariable("MOVARA_SCREENSHOT"); !dir.isEmpty()) {
        QTest::qWait(200);
        w.form->grab().save(dir + "/main_window_jobs.png");
    }
}

void MainWindowTest::enablingFollowsTheList() {
    Window w(videoProfileIndex());
    QVERIFY(!w.enabled("KivButton_remove"));
    QVERIFY(!w.enabled("Clear1"));
    QVERIFY(w.enabled("KivButton_add"));
    w.program->jobList().addFiles({fixture("clip_640x360.mp4"), fixture("clip_silent.mkv")});
    w.program->jobList().updateEnabling();
    QVERIFY(w.enabled("KivButton_remove"));
    QVERIFY(w.enabled("Remove2"));
    QVERIFY(w.enabled("Clear1"));
    QVERIFY(w.enabled("SelectAll1"));
    QVERIFY(w.enabled("Information1"));
    QVERIFY(w.enabled("KivButton_ADD1"));
    // Checked jobs that are ready can be converted.
    QVERIFY(w.enabled("KivButton_RUN"));
    QVERIFY(w.enabled("StartConversion1"));

    w.find<QAction>("Clear1")->trigger();
    w.program->jobList().updateEnabling();
    QCOMPARE(w.form->Tree1->model()->rowCount(), 0);
    QVERIFY(w.form->MAIN_LOGO->isVisible());
    QVERIFY(!w.enabled("KivButton_remove"));
    QVERIFY(!w.enabled("Clear1"));
}

void MainWindowTest::editorCommandsFollowTheJobList() {
    Window w(videoProfileIndex());
    w.program->jobList().addFiles({fixture("clip_640x360.mp4")});
    w.program->jobList().updateEnabling();
    // The effects, merge, crop and clip editors are built: their commands follow the
    // job list.
    QVERIFY(w.enabled("button_effect"));
    QVERIFY(w.find<QAction>("Effects1")->isEnabled());
    QVERIFY(w.enabled("button_merge"));
    QVERIFY(w.find<QAction>("Merge1")->isEnabled());
    QVERIFY(w.enabled("Button_Crop"));
    QVERIFY(w.find<QAction>("Crop1")->isEnabled());
    QVERIFY(w.enabled("button_clip"));
    QVERIFY(w.find<QAction>("Clip1")->isEnabled());
}

void MainWindowTest::headersAndAccessibleNames() {
    Window w(0);
    QAbstractItemModel* model = w.form->Tree1->model();
    const QStringList headers = {"File Name", "Duration",       "Size",
                                 "Profile",   "Estimated Size", "States"};
    for (int c = 0; c < headers.size(); ++c) {
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), headers[c]);
    }
    // File Name takes what the other columns leave: all six fit in the list at once.
    QCOMPARE(w.form->Tree1->header()->sectionSize(4), 86);
    QVERIFY(w.form->Tree1->header()->length() <= w.form->Tree1->viewport()->width());
    QTRY_COMPARE(w.form->Tree1->horizontalScrollBar()->maximum(), 0); // laid out later
    for (auto* button : w.form->findChildren<QAbstractButton*>()) {
        if (button->objectName().startsWith("qt_")) {
            continue; // Qt's own, such as the menu bar's overflow arrow
        }
        QVERIFY2(!button->accessibleName().isEmpty() || !button->text().isEmpty(),
                 qPrintable(button->objectName()));
    }
    QCOMPARE(w.find<QWidget>("KivButton_RUN")->accessibleName(), QString("Start Conversion"));
    QCOMPARE(w.find<QWidget>("KivButton_ADD1")->accessibleName(), QString("Add Files"));
    // A picture button says in its tool tip what it does, as it tells a screen reader.
    for (auto* button : w.form->findChildren<TKivButton*>()) {
        QCOMPARE(button->toolTip(), button->accessibleName());
    }
}

void MainWindowTest::handedFilesBecomeJobs() {
    Window w(videoProfileIndex());
    // As the command line or a later start hands them over, an unreadable one among them.
    w.program->jobList().openFiles(
        {fixture("clip_640x360.mp4"), "/no/such/file.mp4", fixture("tone.mp3")});
    // Probed off the GUI thread as Add Files does.
    QTRY_VERIFY_WITH_TIMEOUT(!w.program->jobList().addingFiles(), 120000);
    QCOMPARE(w.form->Tree1->model()->rowCount(), 2);
    QCOMPARE(w.cell(0, 0), QStringLiteral("clip_640x360.mp4"));
    QCOMPARE(w.cell(1, 0), QStringLiteral("tone.mp3"));
    QVERIFY(!w.form->MAIN_LOGO->isVisible());
    QVERIFY(w.form->mmoLog->toPlainText().contains(QStringLiteral("/no/such/file.mp4")));
    QTRY_VERIFY(w.enabled("KivButton_remove")); // the list's commands follow a turn later
}

// Adding returns at once: the files are probed off the GUI thread, and until the
// batch ends the profile bar and the list's commands are off.
void MainWindowTest::aBatchKeepsTheWindowLiveWithItsCommandsOff() {
    Window w(videoProfileIndex());
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) {
        files.push_back(fixture(i % 2 == 0 ? "clip_640x360.mp4" : "tone.mp3"));
    }
    w.program->jobList().startAddFiles(files);
    QVERIFY(w.program->jobList().addingFiles());
    QCOMPARE(w.form->Tree1->model()->rowCount(), 0); // nothing probed on this thread
    QVERIFY(!w.form->profile_bar->isEnabled());
    for (const char* name : {"KivButton_add", "KivButton_ADD1", "N1231", "N34531", "KivButton_RUN",
                             "KivButton_remove", "Clear1", "SelectAll1"}) {
        QVERIFY2(!w.enabled(name), name);
    }
    w.program->jobList()
        .updateEnabling(); // a repaint of the list meanwhile must not bring them back
    QVERIFY(!w.enabled("Clear1"));
    QVERIFY(!w.enabled("KivButton_add"));
    w.program->jobList().startAddFiles({fixture("clip_ntsc.avi")}); // ignored while a batch runs

    QTRY_VERIFY_WITH_TIMEOUT(!w.program->jobList().addingFiles(), 120000);
    QCOMPARE(w.form->Tree1->model()->rowCount(), 6);
    for (int row = 0; row < 6; ++row) {
        QCOMPARE(w.cell(row, 0), QString(row % 2 == 0 ? "clip_640x360.mp4" : "tone.mp3"));
    }
    QVERIFY(w.form->profile_bar->isEnabled());
    QTRY_VERIFY(w.enabled("Clear1"));
    QVERIFY(w.enabled("KivButton_add"));
}

void MainWindowTest::closingTheWindowStopsABatch() {
    Window w(videoProfileIndex());
    w.program->jobList().startAddFiles({fixture("clip_640x360.mp4"), fixture("tone.mp3")});
    QVERIFY(w.program->jobList().addingFiles());
    QVERIFY(w.form->close());
    QVERIFY(!w.program->jobList().addingFiles()); // stopped at once, not after the files
    QCoreApplication::processEvents();            // deliveries already queued add nothing
    QCOMPARE(w.form->Tree1->model()->rowCount(), 0);
}

// OK rebuilds the job list from what the merge editor was opened with: a file handed
// over while it shows must wait, or the rebuild would drop it.
void MainWindowTest::handedFilesWaitForTheMergeEditor() {
    Window w(videoProfileIndex());
    TForm_Merge merge(w.form);
    w.program->setMergeEditor(&merge);
    w.program->jobList().addFiles({fixture("clip_640x360.mp4"), fixture("clip_ntsc.avi")});
    w.program->jobList().updateEnabling();
    QVERIFY(w.enabled("button_merge"));
    int rowsWhileOpen = -1;
    QTimer::singleShot(0, &merge, [&] {
        if (!QTest::qWaitForWindowExposed(&merge, 10000)) {
            merge.reject();
            return;
        }
        w.program->jobList().openFiles({fixture("tone.mp3")});
        rowsWhileOpen = w.form->Tree1->model()->rowCount();
        merge.ListBox1->selectAll();
        QTest::mouseClick(merge.button_merge, Qt::LeftButton);
        QTest::mouseClick(merge.Button_OK, Qt::LeftButton);
    });
    QTest::mouseClick(w.find<QAbstractButton>("button_merge"), Qt::LeftButton);
    QCOMPARE(rowsWhileOpen, 2);
    // The waiting file is added after the rebuild, in a batch of its own.
    QTRY_COMPARE(w.form->Tree1->model()->rowCount(), 2);
    QVERIFY(!w.program->jobList().addingFiles());
    QCOMPARE(w.cell(0, 0), QStringLiteral("Merged Item 1"));
    QCOMPARE(w.cell(1, 0), QStringLiteral("tone.mp3"));
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
