// The information dialog on generated clips: the boxes of each kind of file, the
// "Open" button, and a file that cannot be opened.

#include "jobs/info_dialog.h"
#include "media/media_api.h"
#include "media/prober.h"
#include "platform/media_library.h"
#include "support/recording_desktop.h"
#include "support/test_env.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace movara;

// Loads the media library once and shares one prober among all cases. Cases that call loadFile()
// get the filled form back at once and close the prober themselves; those that call showFor()
// drive the modal dialog from a timer and expect the prober to be closed when it returns. Since
// the prober is shared, a case has to leave it closed for the next one.
class InfoDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void boxesSitWhereTheyBelong();
    void fillsTheBoxesOfEachKindOfFile_data();
    void fillsTheBoxesOfEachKindOfFile();
    void aFileThatCannotBeOpenedShowsNothing_data();
    void aFileThatCannotBeOpenedShowsNothing();
    void closingTheDialogClosesTheProber_data();
    void closingTheDialogClosesTheProber();
    void openShowsTheFolder();

private:
    // Declared before prober_, so it is destroyed after it: the prober comes from the library's
    // api() and must not outlive it.
    MediaLibrary library_;
    std::unique_ptr<media::Prober> prober_;
};

void InfoDialogTest::initTestCase() {
    QVERIFY2(library_.load((test::program_dir() / "LibAV").string()), library_.error().c_str());
    // Needs the load above to have succeeded; a failed check there returns first, and Qt Test then
    // runs none of the cases.
    prober_ = library_.api().create_prober();
}

void InfoDialogTest::cleanupTestCase() {
    prober_.reset();
}

void InfoDialogTest::boxesSitWhereTheyBelong() {
    TForm_info form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Information"));
    QCOMPARE(form.size(), QSize(482, 712));
    // edit4 is narrower than the rest to leave room for the "Open" button: it ends at 108 + 285 =
    // 393 and the button starts at 396.
    const struct {
        QLineEdit* box;
        int left, top, width;
    } rows[] = {
        {form.Edit1, 108, 40, 333},   {form.Edit2, 108, 67, 333},   {form.Edit3, 108, 95, 333},
        {form.edit4, 108, 123, 285},  {form.edit5, 108, 151, 333},  {form.edit6, 108, 179, 333},
        {form.edit7, 108, 248, 333},  {form.edit8, 108, 276, 333},  {form.edit9, 108, 304, 333},
        {form.edit10, 108, 372, 333}, {form.edit11, 108, 400, 333}, {form.edit12, 108, 428, 333},
        {form.edit13, 108, 456, 333},
    };
    for (const auto& row : rows) {
        QVERIFY(row.box);
        QCOMPARE(row.box->pos(), QPoint(row.left, row.top));
        QCOMPARE(row.box->width(), row.width);
        QVERIFY(row.box->isReadOnly());
        QVERIFY(!row.box->accessibleName().isEmpty());
    }
    QCOMPARE(form.Button_Open->text(), QStringLiteral("Open"));
    QCOMPARE(form.Button_Open->pos(), QPoint(396, 121));
    QVERIFY(form.SoundTracks->isReadOnly());
    QCOMPARE(form.SoundTracks->accessibleName(), QStringLiteral("Sound tracks"));
    // QRect::bottom() is the last row inside the rectangle, so these comparisons demand the order
    // sound tracks, subtitle tracks, buttons without any overlap.
    QVERIFY(form.SoundTracks->geometry().bottom() < form.SubtitleTracks->geometry().top());
    QVERIFY(form.SubtitleTracks->isReadOnly());
    QCOMPARE(form.SubtitleTracks->accessibleName(), QStringLiteral("Subtitle tracks"));
    QVERIFY(form.SubtitleTracks->geometry().bottom() < form.Button_OK->geometry().top());
    QCOMPARE(form.Button_OK->text(), QStringLiteral("OK"));
    QCOMPARE(form.Button_Cancel->text(), QStringLiteral("Cancel"));
}

// An empty string means the box must be empty, as for the video boxes of a sound file. "*" accepts
// any bit rate that ends in " kbps".
void InfoDialogTest::fillsTheBoxesOfEachKindOfFile_data() {
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QStringList>("video"); // codec, picture size, frame rate
    QTest::addColumn<QStringList>("audio"); // codec, bit rate, sample rate, channels
    QTest::addColumn<QString>("tracks");    // every sound track
    QTest::addColumn<QString>("subtitles"); // every subtitle track
    // Frame rates show at most two decimals here and drop needless ones: "29.97 fps", but "25 fps"
    // in the next row.
    QTest::newRow("NTSC rate") << "clip_ntsc.avi"
                               << QStringList{"mpeg4", "320 X 240 pixels", "29.97 fps"}
                               << QStringList{"mp3", "64 kbps", "22050 Hz", "1"}
                               << "1: no language, mp3, mono"
                               << "";
    QTest::newRow("25 fps") << "clip_640x360.mp4"
                            << QStringList{"h264", "640 X 360 pixels", "25 fps"}
                            << QStringList{"aac", "*", "44100 Hz", "2"}
                            << "1: no language, aac, stereo, default"
                            << "";
    // With several sound tracks the single audio boxes hold one track's values, here aac, 48000 Hz
    // and 1 channel, while the track list names both.
    QTest::newRow("two languages")
        << "film_tracks.mkv" << QStringList{"h264", "320 X 240 pixels", "23.98 fps"}
        << QStringList{"aac", "", "48000 Hz", "1"}
        << "1: eng, aac, mono, default\n2: deu, aac, mono"
        << "1: eng, subrip\n2: deu, ass, forced";
    QTest::newRow("audio only") << "tone.mp3" << QStringList{"", "", ""}
                                << QStringList{"mp3", "128 kbps", "44100 Hz", "2"}
                                << "1: no language, mp3, stereo"
                                << "";
    QTest::newRow("video without sound")
        << "clip_silent.mkv" << QStringList{"h264", "480 X 480 pixels", "25 fps"}
        << QStringList{"", "", "", ""} << ""
        << "";
}

void InfoDialogTest::fillsTheBoxesOfEachKindOfFile() {
    QFETCH(QString, clip);
    QFETCH(QStringList, video);
    QFETCH(QStringList, audio);
    QFETCH(QString, tracks);
    QFETCH(QString, subtitles);
    test::RecordingDesktop desktop;
    TForm_info form(nullptr, &desktop);
    const auto path = test::fixture(clip.toStdString());
    QVERIFY(form.loadFile(path.string(), *prober_));

    QCOMPARE(form.Edit1->text(), clip);
    // The folder is shown with a closing slash, the same text that the "Open" button hands on.
    QCOMPARE(form.edit4->text(), QString::fromStdString(path.parent_path().string() + "/"));
    // Lengths are written hh:mm:ss, so this prefix holds for clips shorter than ten seconds.
    QVERIFY2(form.Edit2->text().startsWith("00:00:0"), qPrintable(form.Edit2->text()));
    QVERIFY2(form.Edit3->text().endsWith(" kbps"), qPrintable(form.Edit3->text()));
    QVERIFY2(form.edit5->text().endsWith(" KB") || form.edit5->text().endsWith(" MB"),
             qPrintable(form.edit5->text()));
    QCOMPARE(form.edit6->text().size(), 19); // yyyy-mm-dd,hh:mm:ss
    const QLineEdit* videoBoxes[] = {form.edit7, form.edit8, form.edit9};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(videoBoxes[i]->text(), video[i]);
    }
    const QLineEdit* audioBoxes[] = {form.edit10, form.edit11, form.edit12, form.edit13};
    for (int i = 0; i < 4; ++i) {
        // The marker from the data table: just the unit is checked, not the number.
        if (audio[i] == "*") {
            QVERIFY2(audioBoxes[i]->text().endsWith(" kbps"), qPrintable(audioBoxes[i]->text()));
        } else {
            QCOMPARE(audioBoxes[i]->text(), audio[i]);
        }
    }
    QCOMPARE(form.SoundTracks->toPlainText(), tracks);
    QCOMPARE(form.SubtitleTracks->toPlainText(), subtitles);
    // Saves a picture of the filled dialog when the variable names a file. It is tied to one row,
    // so the other rows do not overwrite it.
    if (const QString shot = qEnvironmentVariable("MOVARA_INFO_SCREENSHOT");
        !shot.isEmpty() && clip == "film_tracks.mkv") {
        QVERIFY(form.grab().save(shot));
    }
    // Filling the boxes must not open the folder; that waits for the button.
    QVERIFY(desktop.locals.empty());
    // loadFile() leaves the prober open on success, unlike showFor(), so it is closed here before
    // the next row.
    prober_->close();
}

// notes.txt is written by the test but holds plain text; gone.mp4 is never created.
void InfoDialogTest::aFileThatCannotBeOpenedShowsNothing_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("not media") << "notes.txt";
    QTest::newRow("missing") << "gone.mp4";
}

void InfoDialogTest::aFileThatCannotBeOpenedShowsNothing() {
    QFETCH(QString, file);
    test::TempDir dir;
    test::write_file(dir / "notes.txt", "words, not a video\n");
    TForm_info form;
    // What a previous file left stays; nothing is shown over it.
    QVERIFY(form.loadFile(test::fixture("tone.mp3").string(), *prober_));
    int shown = 0;
    QTimer watcher;
    // Counts and closes whatever window appears. Closing matters as much as counting: a modal
    // dialog left open would block showFor() and hang the case.
    connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) {
                ++shown;
                w->close();
            }
        }
    });
    watcher.start(5);
    QVERIFY(!form.showFor((dir / file.toStdString()).string(), *prober_));
    // The dialog is modal: shown at all, it would have been shown inside showFor,
    // where the watcher runs. Whatever was posted on the way is handled now.
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Catches a window that became visible without the watcher having closed it.
        shown += w->isVisible() ? 1 : 0;
    }
    QCOMPARE(shown, 0);
    QVERIFY(prober_->report().empty()); // the prober was closed
    // Still the name from the earlier load, so the failed file has not overwritten the boxes.
    QCOMPARE(form.Edit1->text(), QStringLiteral("tone.mp3"));
}

// The buttons are given by object name, which the test looks up with findChild().
void InfoDialogTest::closingTheDialogClosesTheProber_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("OK") << "Button_OK";
    QTest::newRow("Cancel") << "Button_Cancel";
}

void InfoDialogTest::closingTheDialogClosesTheProber() {
    QFETCH(QString, button);
    TForm_info form;
    bool wasModal = false;
    bool proberOpen = false;
    QString nameWhileShown;
    // Has to be queued before showFor(), which blocks until the dialog closes. The values are
    // stored and checked afterwards, because a failing QVERIFY in here would leave just the lambda
    // and skip the click that ends the dialog.
    QTimer::singleShot(0, [&] {
        wasModal = form.isVisible() && form.isModal();
        nameWhileShown = form.Edit1->text();
        proberOpen = !prober_->report().empty();
        form.findChild<QPushButton*>(button)->click();
    });
    // True for the Cancel row as well: the result says that the file was shown, not which button
    // closed it.
    QVERIFY(form.showFor(test::fixture("clip_ntsc.avi").string(), *prober_));
    QVERIFY(wasModal);
    QVERIFY(proberOpen);
    QCOMPARE(nameWhileShown, QStringLiteral("clip_ntsc.avi"));
    QVERIFY(!form.isVisible());
    QVERIFY(prober_->report().empty());
}

void InfoDialogTest::openShowsTheFolder() {
    test::RecordingDesktop desktop;
    TForm_info form(nullptr, &desktop);
    form.Button_Open->click(); // nothing loaded: nothing to open
    QVERIFY(desktop.locals.empty());
    const auto path = test::fixture("clip_silent.mkv");
    QVERIFY(form.loadFile(path.string(), *prober_));
    form.Button_Open->click();
    QCOMPARE(desktop.locals.size(), std::size_t(1));
    // The folder is handed over, not the clip itself, and as a local path: urls stays empty.
    QCOMPARE(desktop.locals[0], path.parent_path().string() + "/");
    QVERIFY(desktop.urls.empty());
    prober_->close();
}

QTEST_MAIN(InfoDialogTest)
#include "info_dialog_test.moc"
