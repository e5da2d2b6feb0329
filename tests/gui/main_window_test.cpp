// The main window with its job list: adding files, what the list shows, the command
// enabling that follows it, and the commands that are not in the program yet.
// With MOVARA_SCREENSHOT set, the window with three jobs is saved there as a PNG.

#include "app/job_list_controller.h"
#include "app/main_window.h"
#include "app/program.h"
#include "base/app_state.h"
#include "controls/kiv_button.h"
#include "editing/merge_editor.h"
#include "jobs/job_tree.h"
#include "platform/media_library.h"
#include "profiles/profile_bar.h"
#include "support/adding.h"
#include "support/program_stand_ins.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <memory>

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
    test::ProgramStandIns outside;
    std::unique_ptr<Program> program;
    TForm1* form = nullptr;

    explicit Window(int default_profile, const std::string& more_setup = {}) {
        const fs::path programDir = qEnvironmentVariable("MOVARA_PROGRAM_DIR").toStdString();
        const fs::path here = dir.path().toStdString();
        fs::create_directory_symlink(programDir / "LibAV", here / "LibAV");
        fs::copy_file(programDir / "format.dat", here / "format.dat");
        std::ofstream(here / "Setup.ini") << "[ProFiles]\nDefault=" << default_profile << "\n"
                                          << more_setup;
        state.paths = AppPaths::for_program_dir(here.string());
        program = std::make_unique<Program>(state, media, outside.ports());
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
    void theAddFilesDialogIsMadeAtItsFirstUse();
    void handedFilesWaitForTheMergeEditor();
    void dropsAddAsTheDialogsDo_data();
    void dropsAddAsTheDialogsDo();
    void dragsWithoutLocalFilesAreRefused();
    void theListAndTheDisplayTakeTheExtraRoom();
    void theWindowOpensWhereItClosed();
    void aPlaceOffEveryScreenComesBackInside();
};

namespace {

// A drag of these addresses as a file manager starts it.
QMimeData* urlsData(const QList<QUrl>& urls) {
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

// Sends a drag's enter and then, when it was taken, its drop to `target`, as the window
// system does; true when the target took the drag.
bool dragAndDrop(QWidget* target, const QList<QUrl>& urls) {
    const QPoint at(target->width() / 2, target->height() / 2);
    std::unique_ptr<QMimeData> mime(urlsData(urls));
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, mime.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(at), enter.dropAction(), mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// What the list shows, row by row: every column.
QStringList rowsOf(const Window& w) {
    QStringList rows;
    QAbstractItemModel* model = w.form->Tree1->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c) {
            cells << w.cell(r, c);
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The place of a control, as the window lays it out.
QRect placeOf(const Window& w, const char* name) {
    return w.find<QWidget>(name)->geometry();
}

} // namespace

void MainWindowTest::addsFilesAndShowsTheirColumns() {
    Window w(videoProfileIndex());
    QVERIFY(w.form->MAIN_LOGO->isVisible());
    test::add_files(w.program->jobList(), {fixture("clip_640x360.mp4"), "/no/such/file.mp4",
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
    test::add_files(w.program->jobList(),
                    {fixture("clip_640x360.mp4"), fixture("clip_silent.mkv")});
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
    test::add_files(w.program->jobList(), {fixture("clip_640x360.mp4")});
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

// A file dialog starts a thread that reads folders; the window makes its Add Files
// dialog only when the user first asks for it, and then keeps it.
void MainWindowTest::theAddFilesDialogIsMadeAtItsFirstUse() {
    const QString fixtures = QString::fromStdString(fs::path(fixture("clip_4s.mp4")).parent_path());
    Window w(videoProfileIndex(), "[Desktop]\nLastFolder=" + fixtures.toStdString() + "\n");
    QVERIFY(QTest::qWaitForWindowExposed(w.form));
    QVERIFY(w.form->findChildren<QFileDialog*>().isEmpty());

    QStringList seen;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            answer.stop();
            seen << dialog->selectedNameFilter() << dialog->nameFilters().constFirst()
                 << QDir(dialog->directory()).canonicalPath();
            dialog->selectFile(QString::fromStdString(fixture("clip_4s.mp4")));
            static_cast<QDialog*>(dialog)->accept();
        }
    });
    for (int use = 0; use < 2; ++use) {
        seen.clear();
        answer.start(20);
        QTRY_VERIFY(w.form->menu.N1231->isEnabled());
        w.form->menu.N1231->trigger();
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[0], seen[1]); // the first filter, every file Movara takes
        QVERIFY2(seen[0].contains(QStringLiteral("*.webm")), qPrintable(seen[0]));
        QCOMPARE(seen[2], QDir(fixtures).canonicalPath());
        QCOMPARE(w.form->findChildren<QFileDialog*>().size(), 1);
    }
    QTRY_COMPARE(w.form->Tree1->model()->rowCount(), 2);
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
    // The file left out is told once, over the window, naming it.
    const QList<QMessageBox*> told = w.form->findChildren<QMessageBox*>("FilesLeftOut");
    QCOMPARE(told.size(), 1);
    QVERIFY(told[0]->isVisible());
    QVERIFY2(told[0]->text().contains(QStringLiteral("\nfile.mp4: ")), qPrintable(told[0]->text()));
    told[0]->accept();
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
    TForm_Merge& merge = *w.program->windows().merge;
    test::add_files(w.program->jobList(), {fixture("clip_640x360.mp4"), fixture("clip_ntsc.avi")});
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

void MainWindowTest::dropsAddAsTheDialogsDo_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("on the start panel") << QStringLiteral("MAIN_LOGO");
    QTest::newRow("on the job list") << QStringLiteral("Tree1");
}

// Two files and a folder of a phone's videos dropped together add the jobs that Add
// Files with the two files and then Add Folder add; an address that is no local file
// is left out.
void MainWindowTest::dropsAddAsTheDialogsDo() {
    QFETCH(QString, target);
    QTemporaryDir media;
    const fs::path here = media.path().toStdString();
    fs::create_directory(here / "phone");
    fs::copy_file(fixture("clip_640x360.mp4"), here / "phone" / "VID_0001.m4v");
    fs::copy_file(fixture("clip_silent.mkv"), here / "phone" / "VID_0002.webm");
    fs::copy_file(fixture("tone.mp3"), here / "phone" / "memo.mp3");
    std::ofstream(here / "phone" / "thumbs.db") << "not media";
    fs::copy_file(fixture("clip_ntsc.avi"), here / "holiday.mts");
    const std::vector<std::string> files = {(here / "holiday.mts").string(), fixture("tone.mp3")};
    const std::string folder = (here / "phone").string();

    Window byDialogs(videoProfileIndex());
    test::add_files(byDialogs.program->jobList(), files);
    test::add_folder(byDialogs.program->jobList(), folder);
    const QStringList expected = rowsOf(byDialogs);
    QCOMPARE(expected.size(), 5);

    Window w(videoProfileIndex());
    QWidget* on = target == "Tree1" ? w.form->Tree1->viewport() : w.form->MAIN_LOGO;
    QVERIFY(dragAndDrop(on, {QUrl::fromLocalFile(QString::fromStdString(files[0])),
                             QUrl::fromLocalFile(QString::fromStdString(files[1])),
                             QUrl(QStringLiteral("https://example.org/clip.mp4")),
                             QUrl::fromLocalFile(QString::fromStdString(folder))}));
    // Probed off the GUI thread as the dialogs' files are, batch after batch.
    QVERIFY(w.program->jobList().addingFiles());
    QVERIFY(!w.enabled("KivButton_ADD1"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.program->jobList().addingFiles(), 120000);
    QCOMPARE(rowsOf(w), expected);
    QVERIFY(!w.form->MAIN_LOGO->isVisible());
    QVERIFY(w.form->mmoLog->toPlainText().isEmpty());
    QTRY_VERIFY(w.enabled("KivButton_ADD1"));
}

void MainWindowTest::dragsWithoutLocalFilesAreRefused() {
    Window w(videoProfileIndex());
    for (QWidget* target : {w.form->Tree1->viewport(), w.form->MAIN_LOGO}) {
        QVERIFY(!dragAndDrop(target, {QUrl(QStringLiteral("https://example.org/a.mp4")),
                                      QUrl(QStringLiteral("ftp://example.org/b.avi"))}));
        QVERIFY(!dragAndDrop(target, {}));
    }
    // Text alone is no file either.
    auto mime = std::make_unique<QMimeData>();
    mime->setText(QString::fromStdString(fixture("tone.mp3")));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form->MAIN_LOGO, &enter);
    QVERIFY(!enter.isAccepted());
    QCOMPARE(w.form->Tree1->model()->rowCount(), 0);

    // While a batch is being added the add commands are off, and so is dropping.
    w.program->jobList().startAddFiles({fixture("clip_640x360.mp4")});
    QVERIFY(w.program->jobList().addingFiles());
    QVERIFY(!dragAndDrop(w.form->Tree1->viewport(),
                         {QUrl::fromLocalFile(QString::fromStdString(fixture("tone.mp3")))}));
    QTRY_VERIFY_WITH_TIMEOUT(!w.program->jobList().addingFiles(), 120000);
    QCOMPARE(w.form->Tree1->model()->rowCount(), 1);
}

// At its designed size every control is where it was designed; made larger, the list
// and the display grow and the buttons keep their distances to the edges.
void MainWindowTest::theListAndTheDisplayTakeTheExtraRoom() {
    Window w(videoProfileIndex());
    QCOMPARE(w.form->size(), QSize(824, 528));
    QCOMPARE(w.form->minimumSize(), QSize(824, 528));
    QVERIFY(w.form->maximumWidth() > 824); // it can be resized and maximised
    const struct {
        const char* name;
        QRect designed;
    } controls[] = {
        {"Tree1", {300, 23, 518, 368}},        {"MAIN_LOGO", {299, 23, 520, 369}},
        {"Panel1", {7, 29, 280, 209}},         {"Label4", {20, 351, 74, 16}},
        {"button_effect", {744, 400, 65, 25}}, {"profile_bar", {94, 460, 488, 21}},
        {"bsSkinButton1", {592, 490, 46, 21}}, {"Video_size", {94, 347, 107, 20}},
        {"bsSkinSlider2", {12, 262, 270, 21}},
    };
    for (const auto& c : controls) {
        QCOMPARE(placeOf(w, c.name), c.designed);
    }
    QCOMPARE(placeOf(w, "KivButton_RUN").topLeft(), QPoint(714, 445));
    QCOMPARE(placeOf(w, "KivButton_ADD1").topLeft(), QPoint(314, 396));
    // The job columns fill the list; the slider's range is its width.
    QHeaderView* header = w.form->Tree1->header();
    auto columns = [header] {
        QList<int> widths;
        for (int c = 0; c < header->count(); ++c) {
            widths << header->sectionSize(c);
        }
        return widths;
    };
    const QList<int> designedColumns = columns();
    QCOMPARE(designedColumns.mid(1, 2), (QList<int>{60, 60}));
    QCOMPARE(designedColumns[4], 86);
    QCOMPARE(header->length(), w.form->Tree1->viewport()->width());
    auto* slider = w.find<QSlider>("bsSkinSlider2");
    QCOMPARE(slider->maximum(), 270);

    w.form->resize(1224, 828); // 400 across, 300 down
    QTRY_COMPARE(w.form->size(), QSize(1224, 828));
    const QRect tree = placeOf(w, "Tree1");
    const QRect display = placeOf(w, "Panel1");
    QVERIFY(tree.width() > 518);
    QCOMPARE(tree.height(), 368 + 300);
    QVERIFY(display.width() > 280 && display.height() > 209);
    // The display keeps its shape, and the list still starts 13 pixels right of it.
    QVERIFY(qAbs(display.width() * 209 - display.height() * 280) <= 280);
    QCOMPARE(tree.left() - display.right(), 300 - 286);
    QCOMPARE(w.form->width() - tree.right(), 824 - 817);
    QCOMPARE(placeOf(w, "MAIN_LOGO").size(), tree.size() + QSize(2, 1));
    // Buttons and bars keep their distance to their edges.
    QCOMPARE(placeOf(w, "button_effect").topLeft(), QPoint(744 + 400, 400 + 300));
    QCOMPARE(placeOf(w, "KivButton_RUN").topLeft(), QPoint(714 + 400, 445 + 300));
    QCOMPARE(placeOf(w, "KivButton_ADD1").topLeft(), QPoint(tree.left() + 14, 396 + 300));
    QCOMPARE(placeOf(w, "profile_bar"), QRect(94, 460 + 300, 488, 21));
    QCOMPARE(placeOf(w, "bsSkinButton1"), QRect(592, 490 + 300, 46, 21));
    QCOMPARE(placeOf(w, "Video_size"), QRect(94, 347 + 300, 107, 20));
    QCOMPARE(placeOf(w, "bsSkinSlider2").top() - display.bottom(), 262 - 237);
    // The slider spans the grown display as it spans the designed one, its range with it.
    QCOMPARE(placeOf(w, "bsSkinSlider2").left(), 12);
    QCOMPARE(placeOf(w, "bsSkinSlider2").width(), 270 + display.width() - 280);
    QCOMPARE(slider->maximum(), slider->width());
    // File Name takes all the width the list gained; the other columns keep theirs.
    QCOMPARE(columns()[0], designedColumns[0] + tree.width() - 518);
    QCOMPARE(columns().mid(1), designedColumns.mid(1));
    QCOMPARE(header->length(), w.form->Tree1->viewport()->width());
    QCOMPARE(placeOf(w, "MainMenu").width(), 1224);
    // The start panel's picture stays in its middle with the add button on it.
    const QRect picture = w.find<QWidget>("MAIN_LOGO_picture")->geometry();
    QCOMPARE(picture.size(), QSize(520, 369));
    QVERIFY(qAbs(picture.center().x() - tree.width() / 2) <= 1);
    QVERIFY(qAbs(picture.center().y() - tree.height() / 2) <= 1);
    QCOMPARE(w.find<QWidget>("KivButton_add")->pos(), picture.topLeft() + QPoint(139, 120));
    QVERIFY(w.form->Tree1->header()->length() <= w.form->Tree1->viewport()->width());

    // And back: the designed places again.
    w.form->resize(824, 528);
    QTRY_COMPARE(w.form->size(), QSize(824, 528));
    for (const auto& c : controls) {
        QCOMPARE(placeOf(w, c.name), c.designed);
    }
    QCOMPARE(columns(), designedColumns);
    QCOMPARE(slider->maximum(), 270);
}

// The window's place, size and maximised state are written into Setup.ini's own
// section when it closes, and the next start opens it there, inside the screen.
void MainWindowTest::theWindowOpensWhereItClosed() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(area, QRect(0, 0, 800, 800)); // the offscreen platform's screen
    std::string section;
    {
        Window first(videoProfileIndex());
        const QRect placed(10, 20, 900, 560);
        first.form->setGeometry(placed);
        QTRY_COMPARE(first.form->geometry(), placed);
        QVERIFY(first.form->close());
        const std::string setup =
            test::read_file(fs::path(first.dir.path().toStdString()) / "Setup.ini");
        QVERIFY2(setup.find("[ProFiles]\nDefault=") == 0, setup.c_str()); // untouched
        const auto at = setup.find("[Window]");
        QVERIFY2(at != std::string::npos, setup.c_str());
        section = setup.substr(at);
    }
    QCOMPARE(QString::fromStdString(section),
             QStringLiteral("[Window]\nLeft=10\nTop=20\nWidth=900\nHeight=560\nMaximized=0\n"));
    // The screen is narrower than the window was: it keeps its least width at the
    // screen's left edge, and the rest of its place.
    Window second(videoProfileIndex(), section);
    QCOMPARE(second.form->geometry(), QRect(0, 20, 824, 560));
    QVERIFY(!second.form->isMaximized());
    QCOMPARE(placeOf(second, "button_effect").topLeft(), QPoint(744, 400 + 32));

    Window maximised(videoProfileIndex(),
                     "[Window]\nLeft=30\nTop=40\nWidth=824\nHeight=528\nMaximized=1\n");
    QTRY_VERIFY(maximised.form->isMaximized());
    // Its normal place, kept for when it is restored, is on the screen too.
    QCOMPARE(maximised.form->normalGeometry(), QRect(0, 40, 824, 528));
}

void MainWindowTest::aPlaceOffEveryScreenComesBackInside() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(area, QRect(0, 0, 800, 800)); // the offscreen platform's screen
    const struct {
        const char* where;
        QRect expected;
    } rows[] = {
        // Off every screen: centred on the primary one.
        {"Left=-9000\nTop=7000\nWidth=830\nHeight=540", QRect(-12, 130, 824, 540)},
        // Partly on it: pulled inside as far as it fits.
        {"Left=700\nTop=500\nWidth=824\nHeight=528", QRect(0, 272, 824, 528)},
        {"Left=-400\nTop=700\nWidth=824\nHeight=540", QRect(0, 260, 824, 540)},
    };
    for (const auto& row : rows) {
        Window w(videoProfileIndex(), std::string("[Window]\n") + row.where + "\n");
        QCOMPARE(w.form->geometry(), row.expected);
    }
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
