// The merge editor window through its controller, on real generated clips: its
// controls and their names, a merge made with mouse and keyboard and taken by OK, and
// Esc leaving the job list as it was.
// With MOVARA_SCREENSHOT set to a folder, the window with a second merge is saved there
// as merge_editor.png.

#include "editing/merge_editor.h"

#include "app/merge_controller.h"
#include "base/app_state.h"
#include "controls/kiv_button.h"
#include "editing/merge_editor_model.h"
#include "jobs/job_tree.h"
#include "jobs/new_job.h"
#include "media/media_api.h"
#include "media/prober.h"
#include "platform/media_library.h"
#include "profiles/apply_profile.h"
#include "profiles/job_settings.h"
#include "support/test_env.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace movara;

// Every test function works on a fresh job list, form and controller; only the media library and
// the prober are shared. button_mergeClick() does not return until the window closes, so a test
// first queues a zero timer with the user's actions and then makes the call. What the timer finds
// is kept in local variables and verified after the call.
class MergeEditorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void controlsAndNames();
    void mergeWithMouseAndKeyboard();
    void escapeLeavesTheJobListAsItWas();

private:
    void addClip(const char* name);

    // Members are destroyed in reverse order, so the prober goes before the library whose API
    // created it.
    MediaLibrary library_;
    std::unique_ptr<media::Prober> prober_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<JobTree> tree_;
    std::unique_ptr<JobSettings> settings_;
    std::unique_ptr<TForm_Merge> form_;
    std::unique_ptr<QPushButton> button_merge_;
    std::unique_ptr<QAction> Merge1_;
    std::unique_ptr<MergeController> controller_;
};

// Runs once, ahead of the tests. When it fails Qt Test runs none of them, so they can use prober_
// without a check.
void MergeEditorTest::initTestCase() {
    QVERIFY2(library_.load((test::program_dir() / "LibAV").string()), library_.error().c_str());
    prober_ = library_.api().create_prober();
}

// Runs before each test function. The order follows the arguments: the settings need the state and
// the tree, and the controller needs all the rest, so it is built last.
void MergeEditorTest::init() {
    state_ = std::make_unique<AppState>();
    TFormat video;
    video.Name = "MP4 Video";
    video.OutputExt = ".mp4";
    video.SizeList = "320*240";
    video.Width = 320;
    video.Height = 240;
    video.VideoBitrate = 768000;
    video.AudioBitrate = 128000;
    // The only profile, at index 0. addClip() gives it to every job, and the merge job is expected
    // to carry its name at the end.
    state_->profiles.ProfileTable = {video};
    tree_ = std::make_unique<JobTree>();
    settings_ = std::make_unique<JobSettings>(state_->profiles, state_->jobs, *tree_);
    form_ = std::make_unique<TForm_Merge>();
    // The controller gets bare pointers to this button and action, and the fixture keeps owning
    // them. The tests do not click them; they call button_mergeClick() directly.
    button_merge_ = std::make_unique<QPushButton>();
    Merge1_ = std::make_unique<QAction>();
    controller_ = std::make_unique<MergeController>(
        state_->jobs, state_->profiles, *tree_, *settings_, *prober_, *form_,
        MergeWidgets{button_merge_.get(), Merge1_.get()});
}

// The users go before what they were given: the controller first, the tree last. The state is
// still there at that point; init() replaces it for the next test, when no settings or controller
// from the last one can still point to it.
void MergeEditorTest::cleanup() {
    controller_.reset();
    form_.reset();
    settings_.reset();
    tree_.reset();
}

void MergeEditorTest::addClip(const char* name) {
    const std::string path = test::fixture(name).string();
    QVERIFY(prober_->open(path));
    JobNode* node = tree_->add();
    // The facts are read from the open file, so the record is built before close(). Counting
    // NextJobId up gives each clip its own id, which lets the tests tell later whether a job is
    // still the same one.
    node->record = job_from_source(source_facts(*prober_, path), state_->jobs.NextJobId++);
    prober_->close();
    QVERIFY(give_profile(state_->profiles.ProfileTable[0], 0, node->record));
    tree_->set_check_type(node, CheckType::CheckBox);
    tree_->set_check_state(node, CheckState::Checked);
}

// Looks at the form as built, without opening it and with no clips in the job list.
void MergeEditorTest::controlsAndNames() {
    TForm_Merge& form = *form_;
    QCOMPARE(form.windowTitle(), QStringLiteral("Merge"));
    QCOMPARE(form.size(), QSize(688, 436));
    // Without a close button in the title bar, the window is left through OK, Cancel or the
    // keyboard.
    QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(form.KivButton_1->size(), QSize(30, 30));
    QCOMPARE(form.KivButton2->size(), QSize(30, 30));
    const QList<QWidget*> controls = {form.ListBox1,     form.ListBox2,      form.ListBox3,
                                      form.KivButton_1,  form.KivButton2,    form.button_merge,
                                      form.button_split, form.Button_up,     form.button_down,
                                      form.Button_OK,    form.button_cancel, form.Edit1};
    // A screen reader speaks the accessible name. The object name in the failure message tells
    // which control lacks one.
    for (QWidget* w : controls) {
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
    // A range-for over a braced list needs one element type, and these pointers are of different
    // widget classes, hence the casts. With no clips there is nothing to merge, split or move, so
    // all six start disabled.
    for (QWidget* w :
         {static_cast<QWidget*>(form.KivButton_1), static_cast<QWidget*>(form.KivButton2),
          static_cast<QWidget*>(form.button_merge), static_cast<QWidget*>(form.button_split),
          static_cast<QWidget*>(form.Button_up), static_cast<QWidget*>(form.button_down)}) {
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName() + " is off at start"));
    }
    // isHidden() and not isVisible(): in a window that was never shown no child is visible, but
    // only one hidden on its own account reports isHidden().
    QVERIFY(form.Edit1->isHidden());
    // Extended selection lets Shift+Down and selectAll() pick several files for one merge; the
    // merge jobs are handled one at a time.
    QCOMPARE(form.ListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(form.ListBox2->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(form.Button_OK->isDefault());
}

// Four clips go in as roots 0 to 3. The first three are merged, the third is moved up and given
// back, the merge job is renamed to Trip, and Enter takes OK. That leaves two plain jobs and one
// merge job. A second opening then merges the two plain jobs and is cancelled.
void MergeEditorTest::mergeWithMouseAndKeyboard() {
    addClip("merge_640x360.mp4");
    addClip("merge_320x240.mkv");
    addClip("merge_1280x720.mp4");
    addClip("clip_silent.mkv");
    // Root 2 is the 1280x720 clip, the one that is merged and then given back. Its id must come
    // through that round trip unchanged.
    const int32_t kept_id = tree_->root(2)->record.JobId;
    TForm_Merge& form = *form_;
    QStringList steps;
    // Failed steps are collected here because QVERIFY inside the lambda would only leave the
    // lambda. The window would then stay open and button_mergeClick() would never return.
    const auto check = [&](bool ok, const char* what) {
        if (!ok) {
            steps << QString::fromLatin1(what);
        }
    };
    // Queued before the call below, the timer fires once the window's own event loop runs. The
    // captured locals are still alive then, as the test function is waiting inside that call.
    QTimer::singleShot(0, &form, [&] {
        // Keyboard focus needs an active window. If it never becomes active, the window is
        // rejected so that the waiting call can return.
        if (!QTest::qWaitForWindowActive(&form, 10000)) {
            steps << "the window never became active";
            form.reject();
            return;
        }
        // Three files picked with the keyboard: the first, then Shift+Down twice.
        form.ListBox1->setFocus();
        QTest::keyClick(form.ListBox1, Qt::Key_Home);
        QTest::keyClick(form.ListBox1, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(form.ListBox1, Qt::Key_Down, Qt::ShiftModifier);
        check(form.ListBox1->selectedItems().size() == 3, "three files selected");
        check(form.button_merge->isEnabled(), "Merge on with three selected");
        QTest::mouseClick(form.button_merge, Qt::LeftButton);
        // Names count from 1. The merge takes three of the four files, so one is left in the list
        // of files.
        check(form.ListBox2->count() == 1 &&
                  form.ListBox2->item(0)->text() == QStringLiteral("Merged Item 1"),
              "the merge job is listed");
        check(form.ListBox3->count() == 3, "its three members are shown");
        check(form.ListBox1->count() == 1, "one file is left");
        check(QApplication::focusWidget() == form.ListBox2, "the merge jobs have the focus");
        check(form.button_split->isEnabled(), "Split on");

        // The last member moves up with the mouse's choice and the Move Up button.
        const QRect last = form.ListBox3->visualItemRect(form.ListBox3->item(2));
        // Item views take mouse events on their viewport, and visualItemRect() is in viewport
        // coordinates.
        QTest::mouseClick(form.ListBox3->viewport(), Qt::LeftButton, {}, last.center());
        // Row 2 of three is the last, so there is room above it and none below.
        check(form.Button_up->isEnabled() && !form.button_down->isEnabled(), "Up on, Down off");
        check(form.KivButton2->isEnabled(), "a member of three can go");
        QTest::mouseClick(form.Button_up, Qt::LeftButton);
        // The order is now 640x360, 1280x720, 320x240. Comparing only the end of the text leaves
        // the rest of the row free to change.
        check(form.ListBox3->item(1)->text().endsWith(QStringLiteral("merge_1280x720.mp4")),
              "moved up");
        // Delete gives the selected (just moved) member back; two are left and stay.
        form.ListBox3->setFocus();
        QTest::keyClick(form.ListBox3, Qt::Key_Delete);
        // One member moves across: three become two here, and the one file left becomes two.
        check(form.ListBox3->count() == 2 && form.ListBox1->count() == 2, "Delete gave it back");
        check(!form.KivButton2->isEnabled(), "two members stay");
        // The key has to keep the same lower limit of two members as the disabled button.
        QTest::keyClick(form.ListBox3, Qt::Key_Delete);
        check(form.ListBox3->count() == 2, "Delete on one of two does nothing");

        // F2 renames; Esc drops the typing, Enter takes it.
        form.ListBox2->setFocus();
        QTest::mouseClick(form.ListBox2->viewport(), Qt::LeftButton, {},
                          form.ListBox2->visualItemRect(form.ListBox2->item(0)).center());
        QTest::keyClick(form.ListBox2, Qt::Key_F2);
        check(form.Edit1->isVisible() && form.Edit1->text() == QStringLiteral("Merged Item 1"),
              "the edit box opens with the name");
        QTest::keyClicks(form.Edit1, QStringLiteral("x"));
        QTest::keyClick(form.Edit1, Qt::Key_Escape);
        // Esc normally rejects a dialog, so the edit box has to use the key up itself.
        check(form.isVisible(), "Esc in the edit box does not close the window");
        check(form.ListBox2->item(0)->text() == QStringLiteral("Merged Item 1"), "Esc kept it");
        // Enter means different things by list: on the merge jobs it opens the edit box, on the
        // list of files further down it takes OK.
        QTest::keyClick(form.ListBox2, Qt::Key_Return);
        check(form.Edit1->isVisible(), "Enter opens the edit box too");
        // With the old name selected, typing replaces it; otherwise the new letters would be added
        // to Merged Item 1.
        form.Edit1->selectAll();
        QTest::keyClicks(form.Edit1, QStringLiteral("Trip"));
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        check(form.Edit1->isHidden(), "Enter closes the edit box");
        check(form.ListBox2->item(0)->text() == QStringLiteral("Trip"), "renamed");
        check(QApplication::focusWidget() == form.ListBox2, "back in the merge jobs");
        check(form.isVisible(), "Enter while renaming is not OK");

        // Tab leaves the list; Enter on the list of files is OK.
        QTest::keyClick(form.ListBox2, Qt::Key_Tab);
        check(QApplication::focusWidget() == form.ListBox3, "Tab moves on to the members");
        form.ListBox1->setFocus();
        QTest::keyClick(form.ListBox1, Qt::Key_Return);
        // If Enter did not close the window, reject it here so that the waiting call returns and
        // the step is reported.
        if (form.isVisible()) {
            steps << "Enter did not take OK";
            form.reject();
        }
    });
    // True means the merge was taken. The timer's steps have all run by the time this returns.
    QVERIFY(controller_->button_mergeClick());
    QVERIFY2(steps.isEmpty(), qPrintable(steps.join(QStringLiteral("; "))));

    // The job list: the two files left over, then the merge job with its two members.
    QCOMPARE(tree_->root_count(), 3);
    const TTree& merged = tree_->root(2)->record;
    QVERIFY(merged.IsMerge);
    // A merge job has no single file of its own, so SourceFile carries the name typed in the
    // editor.
    QCOMPARE(QString::fromStdString(merged.SourceFile), QStringLiteral("Trip"));
    QCOMPARE(tree_->root(2)->child_count(), 2);
    // The member moved up was the one Delete gave back: never merged after all, it
    // keeps its place among the plain jobs.
    QVERIFY(QString::fromStdString(tree_->root(2)->child(0)->record.SourceFile)
                .endsWith(QStringLiteral("merge_640x360.mp4")));
    QVERIFY(QString::fromStdString(tree_->root(2)->child(1)->record.SourceFile)
                .endsWith(QStringLiteral("merge_320x240.mkv")));
    QVERIFY(QString::fromStdString(tree_->root(0)->record.SourceFile)
                .endsWith(QStringLiteral("merge_1280x720.mp4")));
    // The same id shows that the clip went back as the job it was and was not added as a new one.
    QCOMPARE(tree_->root(0)->record.JobId, kept_id);
    QVERIFY(QString::fromStdString(tree_->root(1)->record.SourceFile)
                .endsWith(QStringLiteral("clip_silent.mkv")));
    QCOMPARE(QString::fromStdString(merged.ProfileName), QStringLiteral("MP4 Video"));

    // A second opening shows the merge job and goes on counting names.
    bool active = false;
    QTimer::singleShot(0, &form, [&] {
        // The result is kept and verified after the call, for the same reason the steps above are
        // collected.
        active = QTest::qWaitForWindowActive(&form, 10000);
        form.ListBox1->setFocus();
        form.ListBox1->selectAll();
        QTest::mouseClick(form.button_merge, Qt::LeftButton);
        // Taken before Cancel, while both merge jobs are still listed.
        if (const QString dir = qEnvironmentVariable("MOVARA_SCREENSHOT"); !dir.isEmpty()) {
            form.grab().save(dir + QStringLiteral("/merge_editor.png"));
        }
        QTest::mouseClick(form.button_cancel, Qt::LeftButton);
    });
    QVERIFY(!controller_->button_mergeClick());
    QVERIFY(active);
    // The lists keep their rows after Cancel: the window shows two merge jobs, while the job list
    // still has its three roots.
    QCOMPARE(form.ListBox2->count(), 2);
    QCOMPARE(form.ListBox2->item(1)->text(), QStringLiteral("Merged Item 2"));
    QCOMPARE(tree_->root_count(), 3);
}

void MergeEditorTest::escapeLeavesTheJobListAsItWas() {
    addClip("merge_640x360.mp4");
    addClip("merge_320x240.mkv");
    const int32_t first = tree_->root(0)->record.JobId;
    TForm_Merge& form = *form_;
    bool merged = false;
    bool active = false;
    QTimer::singleShot(0, &form, [&] {
        active = QTest::qWaitForWindowActive(&form, 10000);
        form.ListBox1->setFocus();
        form.ListBox1->selectAll();
        QTest::mouseClick(form.button_merge, Qt::LeftButton);
        // Noted before Esc, so the test proves there was a merge to throw away.
        merged = form.ListBox2->count() == 1;
        // No edit box is open here, so Esc reaches the window and closes it.
        QTest::keyClick(form.ListBox2, Qt::Key_Escape);
        if (form.isVisible()) {
            form.reject();
        }
    });
    QVERIFY(!controller_->button_mergeClick());
    QVERIFY(active);
    QVERIFY(merged);
    QCOMPARE(tree_->root_count(), 2);
    // An unchanged id and two roots without IsMerge show that the merge stayed inside the editor.
    QCOMPARE(tree_->root(0)->record.JobId, first);
    QVERIFY(!tree_->root(0)->record.IsMerge);
    QVERIFY(!tree_->root(1)->record.IsMerge);
}

// Makes the application object and runs the slots. The .moc file is included because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(MergeEditorTest)
#include "merge_editor_test.moc"
