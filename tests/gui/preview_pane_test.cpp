// The preview pane's controls wired to the real player on a generated clip: buttons,
// the position slider held and released, volume and mute, the snapshot and its
// folder button; and the main window previewing the job the list selects.

#include "app/job_list_controller.h"
#include "app/main_window.h"
#include "app/program.h"
#include "base/app_state.h"
#include "jobs/job_tree.h"
#include "media/image_writer.h"
#include "media/media_api.h"
#include "media/player.h"
#include "platform/media_library.h"
#include "preview/preview_pane.h"
#include "support/adding.h"
#include "support/program_stand_ins.h"
#include "support/recording_desktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace movara;
namespace fs = std::filesystem;

namespace {

constexpr int kGuardMs = 60000; // ends a hang; the conditions are met by events long before

// The clips' folder comes from the environment. With the variable unset the path is just the name,
// relative to the working directory.
std::string fixture(const char* name) {
    return (fs::path(qEnvironmentVariable("MOVARA_FIXTURES").toStdString()) / name).string();
}

// The folder that holds LibAV and format.dat, which the main window tests link or copy from.
fs::path programDir() {
    return qEnvironmentVariable("MOVARA_PROGRAM_DIR").toStdString();
}

// Snapshot settings kept in memory, so a test chooses the folder and reads the count back without
// any settings file.
class Counts final : public SnapshotSettings {
public:
    std::string snapshot_folder() const override { return folder; }
    // The snapshot test finds the picture written with this format as a .PNG file.
    int snapshot_format() const override { return 5; }
    int64_t snapshot_count() const override { return count; }
    void set_snapshot_count(int64_t c) override { count = c; }
    std::string folder;
    int64_t count = 0;
};

// The middle of the slider's thumb where it is now. A press there grabs the thumb; a
// press beside it lands on the groove, which pages the value and, while the button is
// held, keeps paging towards the pointer once Qt's repeat delay has passed.
QPoint thumbCentre(const QSlider& slider) {
    // QSlider fills such an option in initStyleOption(), which is protected, so the fields are
    // copied by hand. The style works out the thumb's place from them, and the point holds only
    // until the slider moves.
    QStyleOptionSlider opt;
    opt.initFrom(&slider);
    opt.orientation = slider.orientation();
    opt.minimum = slider.minimum();
    opt.maximum = slider.maximum();
    opt.sliderPosition = slider.sliderPosition();
    opt.sliderValue = slider.value();
    opt.singleStep = slider.singleStep();
    opt.pageStep = slider.pageStep();
    // For a horizontal slider in a left-to-right layout this flag is simply the inverted setting.
    opt.upsideDown = slider.invertedAppearance();
    opt.subControls = QStyle::SC_All;
    return slider.style()
        ->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, &slider)
        .center();
}

// A preview pane on its own in a bare window, with the real player and image writer but settings
// and a desktop the test can inspect. A test calls attach() before it uses the controls.
struct Pane {
    QWidget form;
    MediaLibrary media;
    std::unique_ptr<media::Player> player;
    std::unique_ptr<media::ImageWriter> writer;
    Counts counts;
    test::RecordingDesktop desktop;
    QTemporaryDir shots;
    PreviewPane* pane = nullptr;

    Pane() {
        form.resize(824, 528);
        // A failed load throws, since a QVERIFY here would only leave the constructor and let the
        // test carry on without a player.
        if (!media.load((programDir() / "LibAV").string())) {
            throw std::runtime_error(media.error());
        }
        player = media.api().create_player();
        writer = media.api().create_image_writer();
        // The temporary folder goes away with the Pane, and the snapshots with it.
        counts.folder = shots.path().toStdString();
        // Made before show(): children that exist by then appear with their parent, while one
        // added later would stay hidden and fail the isVisible() checks.
        pane = new PreviewPane(&form);
        form.show();
    }
    // The pane is deleted first, while the player, writer, counts and desktop it was attached to
    // still exist. Left to its parent it would go last, because form is the first member and so
    // the last destroyed.
    ~Pane() { delete pane; } // stops the player before it goes
    void attach() { pane->attach(*player, *writer, counts, desktop); }
};

} // namespace

// The first five tests drive the pane alone through Pane. The last two build the whole Program in
// a temporary folder, to check the link between the job list and the preview.
class PreviewPaneTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithOnlyTheFolderButtonEnabledAndEveryControlNamed();
    void playPauseAndStopDriveThePlayerAndTheButtons();
    void holdingTheSliderSeeksAndTheReleaseResumesThere();
    void volumeAndMuteToggle();
    void snapshotAndItsFolder();
    void theMainWindowPreviewsTheSelectedJob();
    void aFileAddedThroughTheDialogPlaysAtOnce();
};

void PreviewPaneTest::startsWithOnlyTheFolderButtonEnabledAndEveryControlNamed() {
    Pane p;
    p.attach();
    PreviewPane& v = *p.pane;
    // Opening the snapshot folder needs no loaded file, so this button works from the start.
    QVERIFY(v.KivButton_open->isEnabled());
    for (QWidget* w :
         std::initializer_list<QWidget*>{v.KivButton_play, v.KivButton_pause, v.KivButton_stop,
                                         v.KivButton_shot, v.bsSkinSlider2, v.SOUND_VOL}) {
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             v.Panel1, v.KivButton_play, v.KivButton_pause, v.KivButton_stop, v.KivButton_shot,
             v.KivButton_open, v.bsSkinSlider2, v.SOUND_VOL, v.SOUND_ON, v.SOUND_OFF}) {
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
    // One speaker button shows at a time, and sound is on at first.
    QVERIFY(v.SOUND_ON->isVisible());
    QVERIFY(!v.SOUND_OFF->isVisible());
    // The range is fixed and does not follow the clip, so positions are parts of 270 whatever the
    // clip's length.
    QCOMPARE(v.bsSkinSlider2->maximum(), 270);
    QCOMPARE(v.SOUND_VOL->maximum(), 128);
}

void PreviewPaneTest::playPauseAndStopDriveThePlayerAndTheButtons() {
    Pane p;
    p.attach();
    PreviewPane& v = *p.pane;
    v.controller()->load(fixture("clip_640x360.mp4"));
    QVERIFY(v.KivButton_play->isEnabled());
    QTest::mouseClick(v.KivButton_play, Qt::LeftButton);
    // Only the start is compared, so any length from 2.000 to 2.099 seconds passes.
    QVERIFY(v.Label7->text().startsWith(QStringLiteral("00:00:02.0")));
    QVERIFY(!v.KivButton_play->isEnabled());
    QVERIFY(v.KivButton_pause->isEnabled() && v.KivButton_stop->isEnabled());
    QVERIFY(v.SOUND_VOL->isEnabled());
    // Pictures reach the panel, fitted to it; the slider and its bar follow.
    QTRY_VERIFY_WITH_TIMEOUT(v.bsSkinSlider2->value() >= 40, kGuardMs);
    QCOMPARE(v.Panel1->picture().width(), 280);
    // The 640x360 picture is fitted to a width of 280: 280 * 360 / 640 is 157.5, which becomes
    // 158.
    QCOMPARE(v.Panel1->picture().height(), 158);
    // No events are processed between the two reads, so the slider and the bar belong to the same
    // report.
    QCOMPARE(v.PLAY_BAR->width(), PlayBarWidth(v.bsSkinSlider2->value(), 270));

    QTest::mouseClick(v.KivButton_pause, Qt::LeftButton);
    // The buttons change only when the pause is reported back, so this waits; the effects of Stop
    // below are checked at once.
    QTRY_VERIFY_WITH_TIMEOUT(v.KivButton_play->isEnabled(), kGuardMs);
    QVERIFY(p.player->is_paused());
    QVERIFY(!v.KivButton_pause->isEnabled());

    QTest::mouseClick(v.KivButton_stop, Qt::LeftButton);
    QCOMPARE(v.Label8->text(), QStringLiteral("00:00:00.000"));
    QVERIFY(v.Panel1->picture().isNull());
    QVERIFY(!v.bsSkinSlider2->isEnabled());
    // An empty bar is one pixel wide, not zero.
    QCOMPARE(v.PLAY_BAR->width(), 1);
    // With the clip closed the player has no video stream, which it gives as -1.
    QCOMPARE(p.player->video_stream_index(), -1);
}

void PreviewPaneTest::holdingTheSliderSeeksAndTheReleaseResumesThere() {
    Pane p;
    p.attach();
    PreviewPane& v = *p.pane;
    v.controller()->load(fixture("clip_640x360.mp4"));
    QTest::mouseClick(v.KivButton_play, Qt::LeftButton);
    // Lets the clip run a little, so the slider has left its start when it is grabbed.
    QTRY_VERIFY_WITH_TIMEOUT(v.bsSkinSlider2->value() >= 10, kGuardMs);
    // The user holds the left button on the thumb and moves it. Reports are only taken
    // in while events are processed, so the thumb is still where it was measured.
    const QPoint thumb = thumbCentre(*v.bsSkinSlider2);
    QTest::mousePress(v.bsSkinSlider2, Qt::LeftButton, {}, thumb);
    QVERIFY(v.bsSkinSlider2->isSliderDown()); // the thumb is held, not the groove
    // Stands in for dragging the mouse: the button is still down, so the change counts as a seek
    // by the user.
    v.bsSkinSlider2->setValue(200);
    QVERIFY(p.player->is_paused());
    QVERIFY(v.controller()->SeekDragging());
    // 200 of 270 is about 0.74 of the clip, and 0.74 of two seconds is about 1.48. The label
    // follows with the player's report, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(v.Label8->text(), QStringLiteral("00:00:01.480"), kGuardMs);
    QCOMPARE(v.bsSkinSlider2->value(), 200); // reports do not move a held thumb
    QTest::mouseRelease(v.bsSkinSlider2, Qt::LeftButton, {}, thumb);
    QVERIFY(!v.controller()->SeekDragging());
    QVERIFY(!p.player->is_paused());
    QVERIFY(!v.KivButton_play->isEnabled());
    QVERIFY(v.KivButton_pause->isEnabled());
    // Going past 200 shows that playback runs on from the point of release.
    QTRY_VERIFY_WITH_TIMEOUT(v.bsSkinSlider2->value() > 200, kGuardMs);
}

void PreviewPaneTest::volumeAndMuteToggle() {
    Pane p;
    p.attach();
    PreviewPane& v = *p.pane;
    // The volume slider is off until something plays. It is switched on by hand, so the test needs
    // no clip.
    v.SOUND_VOL->setEnabled(true);
    v.SOUND_VOL->setValue(50);
    QCOMPARE(p.player->volume(), 50);
    // SOUND_ON shows the present state, so clicking it mutes and brings up SOUND_OFF, which turns
    // the sound back on.
    QTest::mouseClick(v.SOUND_ON, Qt::LeftButton);
    QVERIFY(p.player->mute());
    QVERIFY(v.SOUND_OFF->isVisible());
    QTest::mouseClick(v.SOUND_OFF, Qt::LeftButton);
    QVERIFY(!p.player->mute());
    QVERIFY(!v.SOUND_OFF->isVisible());
}

void PreviewPaneTest::snapshotAndItsFolder() {
    Pane p;
    p.attach();
    PreviewPane& v = *p.pane;
    QTest::mouseClick(v.KivButton_open, Qt::LeftButton);
    // The desktop only records the request, so no file manager opens during the test.
    QCOMPARE(p.desktop.locals, std::vector<std::string>{p.counts.folder});
    v.controller()->load(fixture("clip_640x360.mp4"));
    QTest::mouseClick(v.KivButton_play, Qt::LeftButton);
    // A snapshot needs a picture, so wait for the first one to reach the panel.
    QTRY_VERIFY_WITH_TIMEOUT(!v.Panel1->picture().isNull(), kGuardMs);
    QTest::mouseClick(v.KivButton_shot, Qt::LeftButton);
    QCOMPARE(p.counts.count, int64_t{1});
    // The name is the clip's stem and the new count: 0 goes up to 1, giving clip_640x360_1.
    QVERIFY(fs::exists(fs::path(p.counts.folder) / "clip_640x360_1.PNG"));
}

void PreviewPaneTest::theMainWindowPreviewsTheSelectedJob() {
    QTemporaryDir dir;
    const fs::path here = dir.path().toStdString();
    // The library folder is linked and format.dat copied, so whatever is written to the program's
    // own files stays in the temporary folder.
    fs::create_directory_symlink(programDir() / "LibAV", here / "LibAV");
    fs::copy_file(programDir() / "format.dat", here / "format.dat");
    AppState state;
    state.paths = AppPaths::for_program_dir(here.string());
    MediaLibrary media;
    test::ProgramStandIns outside;
    Program program(state, media, outside.ports());
    QVERIFY(program.FormCreate());
    TForm1& form = program.form();
    form.show();
    // The pane's controls are looked up by object name in the main form. The lookup gives null
    // when the name is missing, so both are checked before use.
    auto* play = form.findChild<QAbstractButton*>(QStringLiteral("KivButton_play"));
    auto* open = form.findChild<QAbstractButton*>(QStringLiteral("KivButton_open"));
    QVERIFY(play != nullptr && open != nullptr);
    QVERIFY(!play->isEnabled());
    QVERIFY(open->isEnabled());
    test::add_files(program.jobList(), {fixture("clip_640x360.mp4")});
    QTRY_VERIFY_WITH_TIMEOUT(play->isEnabled(), kGuardMs); // the new job is previewed
    QCOMPARE(program.preview().PreviewFile(), fixture("clip_640x360.mp4"));
    QTest::mouseClick(play, Qt::LeftButton);
    auto* panel = form.findChild<TDisplayPanel*>(QStringLiteral("Panel1"));
    QTRY_VERIFY_WITH_TIMEOUT(panel != nullptr && !panel->picture().isNull(), kGuardMs);
    auto* time = form.findChild<QLabel*>(QStringLiteral("Label8"));
    // The label starts at zero, so any other time means that the clip is really playing.
    QTRY_VERIFY_WITH_TIMEOUT(time->text() != QStringLiteral("00:00:00.000"), kGuardMs);
}

// Adding a file through the open dialog and pressing play at once, without clicking the
// job's row: the new job stays selected, so the list's after-paint rule does not clear
// the preview that is playing.
void PreviewPaneTest::aFileAddedThroughTheDialogPlaysAtOnce() {
    QTemporaryDir dir;
    const fs::path here = dir.path().toStdString();
    fs::create_directory_symlink(programDir() / "LibAV", here / "LibAV");
    fs::copy_file(programDir() / "format.dat", here / "format.dat");
    AppState state;
    state.paths = AppPaths::for_program_dir(here.string());
    MediaLibrary media;
    test::ProgramStandIns outside;
    Program program(state, media, outside.ports());
    QVERIFY(program.FormCreate());
    TForm1& form = program.form();
    form.show();
    // The rule described above acts after painting, so the window has to be on screen for it to
    // matter.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString clip = QString::fromStdString(fixture("clip_640x360.mp4"));
    bool answered = false;
    QTimer answer;
    // The click on Add waits inside the dialog, so the answer has to come from a timer started
    // beforehand. It ticks until the dialog is the active modal widget; before that the cast gives
    // null and nothing happens.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // Stopped first, so that no later tick can answer the dialog a second time.
            answer.stop();
            dialog->selectFile(clip);
            answered = true;
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, as Open does
        }
    });
    answer.start(0);
    QTest::mouseClick(form.KivButton_add, Qt::LeftButton);
    QVERIFY(answered);
    auto* play = form.findChild<QAbstractButton*>(QStringLiteral("KivButton_play"));
    QTRY_VERIFY_WITH_TIMEOUT(play->isEnabled(), kGuardMs);
    QTest::mouseClick(play, Qt::LeftButton);
    auto* time = form.findChild<QLabel*>(QStringLiteral("Label8"));
    QTRY_VERIFY_WITH_TIMEOUT(time->text() != QStringLiteral("00:00:00.000"), kGuardMs);
    QCOMPARE(program.preview().PreviewFile(), clip.toStdString());
    // One selected row after playback has begun: the new job kept its selection through the
    // repaints.
    QCOMPARE(program.jobList().tree().selected_count(), 1);
}

QTEST_MAIN(PreviewPaneTest)
#include "preview_pane_test.moc"
