// The clip editor on generated clips with the main window's real player: its controls
// and keyboard order, the first opening, typing and dragging, playing the chosen
// stretch and taking the position, a file that cannot be opened, and Cancel, Esc or
// closing leaving the job as it was. Then the main window's side: "Clip" opens it with
// the main window held off, OK adds the "Clip" branch, whose check box switches the
// clip off and on, and Cancel leaves the branch and the times alone.

#include "app/job_list_controller.h"
#include "app/main_window.h"
#include "app/program.h"
#include "base/app_state.h"
#include "editing/clip_editor.h"
#include "jobs/job_tree.h"
#include "platform/media_library.h"
#include "preview/preview_handlers.h"
#include "preview/preview_pane.h"
#include "profiles/apply_profile.h"
#include "support/adding.h"
#include "support/program_stand_ins.h"
#include "support/test_env.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <vector>

#include <filesystem>
#include <functional>
#include <memory>

using namespace movara;
namespace fs = std::filesystem;

namespace {
constexpr int kGuardMs = 30000; // ends a hang; the conditions are met by events long before
}

class ClipEditorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void controlsStandInTheirPlaces();
    void firstOpeningShowsTheWholeFile();
    void leavingWithoutOkChangesNothing_data();
    void leavingWithoutOkChangesNothing();
    void typedTimesAndMarkersWithTheKeyboardAlone();
    void draggingTheMarkersWithTheMouse();
    void playingTheStretchPausesAtItsEndAndTheEndCanBeTaken();
    void aFileThatCannotBeOpenedClosesAtOnce();
    void theMainWindowsClipCommand();

private:
    // Opens the editor on `job` with `file` and runs `act` once the file is open;
    // returns what edit() returned.
    bool run(TTree& job, const std::string& file, const std::function<void()>& act);
    // Shorthand for the tests that use the standard fixture clip.
    bool run(TTree& job, const std::function<void()>& act) { return run(job, clip_, act); }

    QTemporaryDir dir_;
    AppState state_;
    MediaLibrary media_;
    test::ProgramStandIns outside_;
    std::unique_ptr<Program> program_;
    TForm_clip* form_ = nullptr;
    std::string clip_;
};

void ClipEditorTest::initTestCase() {
    const fs::path here = dir_.path().toStdString();
    fs::create_directory_symlink(test::program_dir() / "LibAV", here / "LibAV");
    fs::copy_file(test::program_dir() / "format.dat", here / "format.dat");
    state_.paths = AppPaths::for_program_dir(here.string());
    program_ = std::make_unique<Program>(state_, media_, outside_.ports());
    QVERIFY(program_->FormCreate());
    form_ = program_->windows().clip.get();
    program_->form().show();
    clip_ = test::fixture("clip_640x360.mp4").string();
}

void ClipEditorTest::cleanupTestCase() {
    program_.reset();
}

// edit() blocks until the editor closes, so the work is queued first and runs in the editor's own
// event loop. act therefore has to close the window itself, by OK, Cancel or another way, or
// edit() would not return. The tests collect values in act and check them after run() returns.
bool ClipEditorTest::run(TTree& job, const std::string& file, const std::function<void()>& act) {
    TForm_clip& form = *form_;
    QTimer::singleShot(0, &form, [&] {
        // Either outcome ends the wait: the file is open, or the window has gone away because it
        // could not be opened. In the second case act is skipped.
        if (!QTest::qWaitFor([&] { return form.opened() || !form.isVisible(); }, kGuardMs)) {
            form.reject(); // never hang the suite; the checks below then fail
            return;
        }
        if (form.isVisible()) {
            form.activateWindow();
            // The result is dropped on purpose: a window system that does not activate the window
            // costs up to five seconds here but does not fail the test by itself.
            static_cast<void>(QTest::qWaitForWindowActive(&form, 5000));
            act();
        }
    });
    return form.edit(job, file);
}

void ClipEditorTest::controlsStandInTheirPlaces() {
    TForm_clip& form = *form_;
    QCOMPARE(form.windowTitle(), QStringLiteral("Clip"));
    QCOMPARE(form.size(), QSize(440, 567));
    QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(form.display->geometry(), QRect(20, 6, 400, 300));
    QCOMPARE(form.bsSkinSlider2->geometry(), QRect(22, 334, 407, 21));
    // One slider value for each pixel of its width: 0 to 406 makes 407 values.
    QCOMPARE(form.bsSkinSlider2->maximum(), 406);
    QCOMPARE(form.Image_clip->geometry(), QRect(28, 358, 395, 5));
    // The start marker at 22 and the end marker at 421 are the two ends of their track. The 399
    // pixels between them are the factor that the time checks below use for the whole file.
    QCOMPARE(form.KivButton_start->geometry(), QRect(22, 364, 9, 13));
    QCOMPARE(form.KivButoon_end->geometry(), QRect(421, 364, 9, 13));
    QCOMPARE(form.Edit1->pos(), QPoint(88, 390));
    QCOMPARE(form.Edit2->pos(), QPoint(304, 390));
    QCOMPARE(form.Label3->text(), QStringLiteral("00:00:00.000"));
    QCOMPARE(form.bsSkinButton1->text(), QStringLiteral("OK"));
    QCOMPARE(form.bsSkinButton2->text(), QStringLiteral("OK"));
    QCOMPARE(form.bsSkinButton3->text(), QStringLiteral("Reset"));
    QCOMPARE(form.Button_OK->text(), QStringLiteral("OK"));
    QCOMPARE(form.button_cancel->text(), QStringLiteral("Cancel"));
    // Enter outside the time fields is meant to press OK. A button with autoDefault would take
    // over as the default while it has the focus, so the apply button must not have it.
    QVERIFY(form.Button_OK->isDefault());
    QVERIFY(!form.bsSkinButton1->autoDefault());
    // This holds before a file has been opened. Qt Test runs slots in the order they are declared,
    // so this test has to stay ahead of those that open one.
    for (QWidget* off :
         {static_cast<QWidget*>(form.bsSkinSlider2), static_cast<QWidget*>(form.KivButton_play),
          static_cast<QWidget*>(form.KivButton_pause), static_cast<QWidget*>(form.KivButton_stop),
          static_cast<QWidget*>(form.KivButton_play1), static_cast<QWidget*>(form.KivButton1),
          static_cast<QWidget*>(form.KivButton2)}) {
        QVERIFY2(!off->isEnabled(), qPrintable(off->objectName())); // disabled at start
    }

    // Every control has a name a screen reader can say, and Tab goes down the window.
    const QWidget* order[] = {
        form.bsSkinSlider2,  form.KivButton_start, form.KivButoon_end,  form.Edit1,
        form.bsSkinButton1,  form.Edit2,           form.bsSkinButton2,  form.bsSkinButton3,
        form.KivButton_play, form.KivButton_pause, form.KivButton_stop, form.KivButton_play1,
        form.KivButton1,     form.KivButton2,      form.SOUND_ON,       form.SOUND_OFF,
        form.SOUND_VOL,      form.Button_OK,       form.button_cancel};
    for (const QWidget* w : order) {
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
    // The picture area is not a Tab stop in the list above, so its name is checked separately.
    QVERIFY(!form.display->accessibleName().isEmpty());
    // Compares neighbours, 18 pairs for the 19 controls; the bound i + 1 keeps order[i + 1] inside
    // the array.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        const QWidget* next = order[i]->nextInFocusChain();
        // The focus chain also holds labels and the inner widgets of compound controls, so
        // children of the current control and widgets that Tab cannot reach are skipped. Disabled
        // controls are not skipped, which lets the order be checked while several are still off.
        while (next != nullptr &&
               (next->parentWidget() == order[i] || !(next->focusPolicy() & Qt::TabFocus))) {
            next = next->nextInFocusChain();
        }
        QCOMPARE(next, order[i + 1]);
    }
}

void ClipEditorTest::firstOpeningShowsTheWholeFile() {
    TTree job;
    QString start, end, total, length;
    int startX = 0, endX = 0;
    int64_t duration = 0;
    bool paused = false, picture = false, playable = false, sliderOn = false;
    const bool ok = run(job, [&] {
        TForm_clip& form = *form_;
        picture = QTest::qWaitFor([&] { return !form.display->picture().isNull(); }, kGuardMs);
        start = form.Edit1->text();
        end = form.Edit2->text();
        total = form.Label7->text();
        length = form.Label3->text();
        startX = form.KivButton_start->x();
        endX = form.KivButoon_end->x();
        duration = form.model().ClipDuration();
        paused = program_->preview().player().is_paused();
        // The first picture's position report (0) counts for the take buttons: the
        // start can be taken there, the end cannot.
        playable = form.KivButton_play->isEnabled() && !form.KivButton_play1->isEnabled() &&
                   !form.KivButton2->isEnabled();
        sliderOn = form.bsSkinSlider2->isEnabled();
        form.button_cancel->click();
    });
    QVERIFY(!ok);
    QVERIFY(duration >= 1900000 && duration <= 2100000);
    const std::string whole = FormatPlayTime(duration);
    QCOMPARE(start, QStringLiteral("00:00:00.000"));
    QCOMPARE(end.toStdString(), whole);
    QCOMPARE(length.toStdString(), whole);
    QCOMPARE(total.toStdString(), FormatPlayTime(duration));
    QCOMPARE(startX, 22);
    QCOMPARE(endX, 421);
    QVERIFY(paused);  // opened paused
    QVERIFY(picture); // with its first picture on show
    QVERIFY(playable);
    QVERIFY(sliderOn);
    QVERIFY(ClipFields::of(job) == ClipFields{}); // Cancel: nothing written
    QVERIFY(!form_->shown());                     // the events go back to the main window
}

void ClipEditorTest::leavingWithoutOkChangesNothing_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("close") << 2;
}

// Drags the start, applies a typed end, presses Reset and then leaves in the way the row names.
// None of these steps may reach the job, which is compared with a copy taken before opening.
void ClipEditorTest::leavingWithoutOkChangesNothing() {
    QFETCH(int, how);
    TTree job;
    job.HasClip = true;
    job.ClipStart = 500000;
    job.ClipEnd = 1500000;
    const ClipFields before = ClipFields::of(job);
    QString shownStart, shownEnd, changedStart, typedEnd;
    const bool ok = run(job, [&] {
        TForm_clip& form = *form_;
        shownStart = form.Edit1->text();
        shownEnd = form.Edit2->text();
        QTest::mousePress(form.KivButton_start, Qt::LeftButton, {}, QPoint(4, 6));
        QTest::mouseMove(form.KivButton_start, QPoint(24, 6));
        QTest::mouseRelease(form.KivButton_start, Qt::LeftButton, {}, QPoint(24, 6));
        changedStart = form.Edit1->text();
        form.Edit2->setText(QStringLiteral("0:0:1.9"));
        // Setting the text alone applies nothing; this button does, and it also rewrites the field
        // in full form, so 0:0:1.9 becomes 00:00:01.900.
        form.bsSkinButton2->click();
        typedEnd = form.Edit2->text();
        form.bsSkinButton3->click();
        if (how == 0) {
            form.button_cancel->click();
        } else if (how == 1) {
            // The key goes to the window itself, so the test does not depend on which control has
            // the focus.
            QTest::keyClick(&form, Qt::Key_Escape);
        } else {
            form.close();
        }
    });
    QVERIFY(!ok);
    // Opening showed the stored clip, and the changes were real while it was open.
    QCOMPARE(shownStart, QStringLiteral("00:00:00.500"));
    QCOMPARE(shownEnd, QStringLiteral("00:00:01.500"));
    QVERIFY(changedStart != shownStart);
    QCOMPARE(typedEnd, QStringLiteral("00:00:01.900"));
    QVERIFY(ClipFields::of(job) == before);
    QVERIFY(!form_->isVisible());
}

void ClipEditorTest::typedTimesAndMarkersWithTheKeyboardAlone() {
    TTree job;
    bool stillOpenAfterEnter = false, tabbed = false;
    QString applied, rejected;
    int startX = 0, movedX = 0;
    int64_t chosenStart = 0;
    const bool ok = run(job, [&] {
        TForm_clip& form = *form_;
        form.Edit1->setFocus();
        form.Edit1->selectAll();
        QTest::keyClicks(form.Edit1, QStringLiteral("0:0:0.5"));
        QTest::keyClick(form.Edit1, Qt::Key_Return); // applies the start, stays open
        stillOpenAfterEnter = form.isVisible();
        applied = form.Edit1->text();
        startX = form.KivButton_start->x();
        QTest::keyClick(form.Edit1, Qt::Key_Tab);
        QTest::keyClick(form.bsSkinButton1, Qt::Key_Tab);
        tabbed = form.focusWidget() == form.Edit2;
        form.Edit2->selectAll();
        QTest::keyClicks(form.Edit2, QStringLiteral("00:05")); // two parts: discarded
        QTest::keyClick(form.Edit2, Qt::Key_Enter);
        rejected = form.Edit2->text();
        form.Edit2->selectAll();
        QTest::keyClicks(form.Edit2, QStringLiteral("0:0:1.5"));
        QTest::keyClick(form.Edit2, Qt::Key_Return);
        // The start marker one pixel right with the arrow key.
        form.KivButton_start->setFocus();
        QTest::keyClick(form.KivButton_start, Qt::Key_Right);
        movedX = form.KivButton_start->x();
        chosenStart = form.model().MarkStart();
        // Enter anywhere else is OK.
        QTest::keyClick(form.KivButton_start, Qt::Key_Return);
    });
    QVERIFY(ok);
    QVERIFY(stillOpenAfterEnter);
    QVERIFY(tabbed);
    QCOMPARE(applied, QStringLiteral("00:00:00.500"));
    const int64_t duration = form_->model().ClipDuration();
    QCOMPARE(startX, MarkerPlaceFor(500000, duration));
    QCOMPARE(rejected.toStdString(), FormatPlayTime(duration));
    QCOMPARE(movedX, startX + 1);
    QCOMPARE(chosenStart, (movedX - 22) * MarkerScaleFor(duration));
    QCOMPARE(job.ClipStart, chosenStart);
    QCOMPARE(job.ClipEnd, int64_t{1500000});
    QVERIFY(!job.HasClip); // the main window's part
}

void ClipEditorTest::draggingTheMarkersWithTheMouse() {
    TTree job;
    int startX = 0, endX = 0, barLeft = 0, barWidth = 0;
    QString startText, length;
    bool playSelection = false;
    const bool ok = run(job, [&] {
        TForm_clip& form = *form_;
        QTest::mousePress(form.KivButton_start, Qt::LeftButton, {}, QPoint(4, 6));
        // Points are in the marker's own coordinates: from 4 to 44 is 40 pixels to the right,
        // which takes the marker from 22 to 62.
        QTest::mouseMove(form.KivButton_start, QPoint(44, 6));
        QTest::mouseRelease(form.KivButton_start, Qt::LeftButton, {}, QPoint(44, 6));
        startX = form.KivButton_start->x();
        startText = form.Edit1->text();
        playSelection = form.KivButton_play1->isEnabled();
        // The end marker far past the start: it stops 7 pixels after it.
        QTest::mousePress(form.KivButoon_end, Qt::LeftButton, {}, QPoint(4, 6));
        // 500 pixels to the left would put the marker at -79, outside the window, so only the
        // limit set by the start marker can explain where it stops.
        QTest::mouseMove(form.KivButoon_end, QPoint(-496, 6));
        QTest::mouseRelease(form.KivButoon_end, Qt::LeftButton, {}, QPoint(-496, 6));
        endX = form.KivButoon_end->x();
        barLeft = form.Image_clip->x();
        barWidth = form.Image_clip->width();
        length = form.Label3->text();
        form.Button_OK->click();
    });
    QVERIFY(ok);
    // The model still holds the duration after the editor has closed, so the expected times can be
    // worked out here.
    const int64_t scale = MarkerScaleFor(form_->model().ClipDuration());
    QCOMPARE(startX, 62);
    QCOMPARE(startText.toStdString(), FormatPlayTime(40 * scale));
    QVERIFY(playSelection);
    QCOMPARE(endX, 69);
    // The bar begins 6 pixels right of the start marker's left edge: 62 + 6 = 68.
    QCOMPARE(barLeft, 68);
    QCOMPARE(barWidth, 2);
    QCOMPARE(length.toStdString(), FormatPlayTime(7 * scale));
    QCOMPARE(job.ClipStart, 40 * scale);
    // The end marker stops at 69, which is 47 pixels from the track's start at 22. The start is at
    // 40, so the shortest stretch is 7 pixels' worth of time.
    QCOMPARE(job.ClipEnd, 47 * scale);
}

void ClipEditorTest::playingTheStretchPausesAtItsEndAndTheEndCanBeTaken() {
    // A 4-second file: the stretch ends long before the file does (whose end would
    // rewind to 0 instead), and starts late enough that playing from the file's start
    // would show positions before it.
    TTree job;
    bool pausedThere = false, takeStart = true, takeEnd = false;
    int64_t at = 0, taken = 0;
    std::vector<int64_t> positions;
    QString takenText;
    int endX = 0;
    const bool ok = run(job, test::fixture("clip_4s.mp4").string(), [&] {
        TForm_clip& form = *form_;
        media::Player& player = program_->preview().player();
        form.Edit1->setText(QStringLiteral("0:0:2"));
        form.bsSkinButton1->click();
        form.Edit2->setText(QStringLiteral("0:0:2.5"));
        form.bsSkinButton2->click();
        QVERIFY(form.KivButton_play1->isEnabled());
        form.KivButton_play1->click();
        QVERIFY(form.model().PlaySelection());
        // Pauses at the first position report at or after the end.
        pausedThere = QTest::qWaitFor(
            [&] {
                positions.push_back(player.current_position());
                return player.is_paused() && player.current_position() >= 2500000;
            },
            kGuardMs);
        at = player.current_position();
        takeStart = form.KivButton1->isEnabled();
        takeEnd = form.KivButton2->isEnabled();
        form.KivButton2->click();
        taken = form.model().MarkEnd();
        takenText = form.Edit2->text();
        endX = form.KivButoon_end->x();
        form.Button_OK->click();
    });
    QVERIFY(ok);
    QVERIFY(pausedThere);
    QVERIFY2(at >= 2500000 && at < 4000000, std::to_string(at).c_str());
    // Playing began at the start marker: nothing between the file's first picture
    // (which a report may still name while the seek lands) and the stretch was shown.
    const auto before_stretch = std::count_if(positions.begin(), positions.end(),
                                              [](int64_t p) { return p > 200000 && p < 1900000; });
    QCOMPARE(before_stretch, 0);
    QVERIFY(!takeStart); // the position is not before the end
    QVERIFY(takeEnd);
    QVERIFY(taken >= 2500000);
    QCOMPARE(takenText.toStdString(), FormatPlayTime(taken));
    QCOMPARE(endX, MarkerPlaceFor(taken, form_->model().ClipDuration(), 28));
    QCOMPARE(job.ClipStart, int64_t{2000000});
    QCOMPARE(job.ClipEnd, taken);
}

// The lambda passed to run() must not be called, since the editor goes away without the file ever
// being open. The clip stored in the job has to survive the failed opening.
void ClipEditorTest::aFileThatCannotBeOpenedClosesAtOnce() {
    TTree job;
    job.HasClip = true;
    job.ClipStart = 100;
    job.ClipEnd = 200;
    const ClipFields before = ClipFields::of(job);
    bool acted = false;
    QVERIFY(!run(job, "/no/such/file.mp4", [&] { acted = true; }));
    QVERIFY(!acted);
    QVERIFY(ClipFields::of(job) == before);
    QVERIFY(!form_->isVisible());
}

void ClipEditorTest::theMainWindowsClipCommand() {
    TForm1& f = program_->form();
    TForm_clip& clip = *form_;
    JobListController& list = program_->jobList();
    test::add_files(list, {clip_, test::fixture("tone.mp3").string()});
    JobTree& tree = list.tree();
    QCOMPARE(tree.root_count(), 2);
    tree.clear_selection();
    tree.select(tree.root(0));
    list.updateEnabling();
    QVERIFY(f.button_clip->isEnabled());
    QVERIFY(f.menu.Clip1->isEnabled());

    bool shownModal = false, heldOff = false;
    QTimer::singleShot(0, &clip, [&] {
        QVERIFY(QTest::qWaitFor([&] { return clip.opened(); }, kGuardMs));
        shownModal = QApplication::activeModalWidget() == &clip && clip.isModal();
        heldOff = !f.Tree1->isEnabled() && !f.button_clip->isEnabled();
        clip.Edit1->setText(QStringLiteral("0:0:0.25"));
        clip.bsSkinButton1->click();
        clip.Edit2->setText(QStringLiteral("0:0:1.75"));
        clip.bsSkinButton2->click();
        clip.Button_OK->click();
    });
    f.button_clip->click();
    QVERIFY(shownModal);
    QVERIFY(heldOff);
    QVERIFY(f.Tree1->isEnabled()); // given back

    JobNode* job = tree.root(0);
    TTree& r = job->record;
    QVERIFY(r.HasClip);
    QCOMPARE(r.ClipStart, int64_t{250000});
    QCOMPARE(r.ClipEnd, int64_t{1750000});
    QCOMPARE(r.EstimatedSizeText, EstimateSizeText(1500000, r.VideoBitrate, r.AudioBitrate));
    QCOMPARE(job->child_count(), 1);
    JobNode* branch = job->child(0);
    QCOMPARE(branch->record.DisplayName, std::string("Clip"));
    QVERIFY(branch->selected());
    QCOMPARE(branch->child(0)->record.DisplayName, std::string("StartTime = 00:00:00.250"));
    QCOMPARE(branch->child(1)->record.DisplayName, std::string("EndTime   = 00:00:01.750"));
    QCOMPARE(branch->child(2)->record.DisplayName, std::string("TotalTime = 00:00:01.500"));

    // The branch's check box in the list switches the clip off and on.
    QAbstractItemModel* model = f.Tree1->model();
    const QModelIndex clipIndex = model->index(0, 0, model->index(0, 0));
    QCOMPARE(model->data(clipIndex).toString(), QStringLiteral("Clip"));
    QVERIFY(model->setData(clipIndex, Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!r.HasClip);
    QVERIFY(model->setData(clipIndex, Qt::Checked, Qt::CheckStateRole));
    QVERIFY(r.HasClip);

    // With the branch selected, Tools -> Clip opens on its job, showing the stored
    // times; Cancel after changing them leaves the times and the branch alone.
    list.updateEnabling();
    const ClipFields before = ClipFields::of(r);
    QString shown;
    QTimer::singleShot(0, &clip, [&] {
        QVERIFY(QTest::qWaitFor([&] { return clip.opened(); }, kGuardMs));
        shown = clip.Edit1->text();
        clip.bsSkinButton3->click(); // Reset
        clip.button_cancel->click();
    });
    f.menu.Clip1->trigger();
    QCOMPARE(shown, QStringLiteral("00:00:00.250"));
    QVERIFY(ClipFields::of(r) == before);
    QCOMPARE(job->child(0)->child(0)->record.DisplayName, std::string("StartTime = 00:00:00.250"));

    // A sound-only job can be clipped too, through the tree's "Add Clip".
    tree.clear_selection();
    tree.select(tree.root(1));
    list.updateEnabling();
    QVERIFY(f.button_clip->isEnabled());
    QTimer::singleShot(0, &clip, [&] {
        QVERIFY(QTest::qWaitFor([&] { return clip.opened(); }, kGuardMs));
        clip.Edit2->setText(QStringLiteral("0:0:1"));
        clip.bsSkinButton2->click();
        clip.Button_OK->click();
    });
    list.popup().AddClip1->trigger();
    JobNode* sound = tree.root(1);
    QVERIFY(sound->record.HasClip);
    QCOMPARE(sound->child(0)->child(1)->record.DisplayName,
             std::string("EndTime   = 00:00:01.000"));
    QVERIFY(f.Tree1->isEnabled());

    // Never for a merge job: the commands are off and the menu items do nothing.
    sound->record.IsMerge = true;
    tree.clear_selection();
    tree.select(sound);
    list.updateEnabling();
    QVERIFY(!f.button_clip->isEnabled());
    QVERIFY(!f.menu.Clip1->isEnabled());
    bool opened = false;
    QTimer::singleShot(0, &clip, [&] {
        opened = clip.isVisible();
        if (opened) {
            clip.reject();
        }
    });
    list.popup().AddClip1->setEnabled(true); // as if the pop-up had offered it
    list.popup().AddClip1->trigger();
    f.button_clip->click();
    QCoreApplication::processEvents();
    QVERIFY(!opened);
    // Nor when the button is on anyway: the command itself refuses a merge job.
    f.button_clip->setEnabled(true);
    QTimer::singleShot(0, &clip, [&] {
        opened = clip.isVisible();
        if (opened) {
            clip.reject();
        }
    });
    f.button_clip->click();
    QCoreApplication::processEvents();
    QVERIFY(!opened);
    sound->record.IsMerge = false;
}

QTEST_MAIN(ClipEditorTest)
#include "clip_editor_test.moc"
