// The main window's creation sequence and its failure paths, the splash window, and
// the one-instance rule with the real program.

#include "app/main_window.h"
#include "app/program.h"
#include "app/splash_window.h"
#include "app/startup.h"
#include "base/app_state.h"
#include "platform/media_library.h"
#include "platform/single_instance.h"
#include "profiles/profile_bar.h"
#include "support/program_stand_ins.h"

#include <QEnterEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace movara;
namespace fs = std::filesystem;

namespace {

fs::path programDir() {
    // MOVARA_PROGRAM_DIR has to name the folder holding the built program, its LibAV folder and
    // format.dat. If it is unset the path is empty, and the joins made from it become relative to
    // the working directory.
    return fs::path(qEnvironmentVariable("MOVARA_PROGRAM_DIR").toStdString());
}

// A program folder of its own for each case, so Setup.ini writes stay inside it.
struct ProgramFolder {
    // Deletes the folder with everything in it when the case ends. Cases declare the ProgramFolder
    // first, so it is destroyed last, after the program that uses it.
    QTemporaryDir dir;
    fs::path path() const { return fs::path(dir.path().toStdString()); }

    // A link, not a copy: whatever is written below LibAV lands in the real program folder.
    void withLibAV() { fs::create_directory_symlink(programDir() / "LibAV", path() / "LibAV"); }
    void withCatalogue() { fs::copy_file(programDir() / "format.dat", path() / "format.dat"); }
    // Binary mode keeps line ends exactly as given, so a case can choose "\r\n" or "\n". The
    // stream is a temporary that closes at the end of the statement, which leaves the text on disk
    // before the program looks for it.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(path() / name, std::ios::binary) << text;
    }
};

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void failurePaths_data();
    void failurePaths();
    void startsWithTheDefaultProfile();
    void invalidDefaultFallsBackToTheFirstProfile();
    void splashPressJumpsToFullOpacity();
    void profileBarBandsFollowTheMouse();
    void secondStartActivatesTheFirst();
    void secondStartHandsOverItsFiles();
};

void StartupTest::failurePaths_data() {
    QTest::addColumn<bool>("libav");
    QTest::addColumn<QString>("catalogue"); // "" = no file, "real" = the built one
    QTest::addColumn<QString>("expected");

    // Each row spoils one thing. Here the catalogue is good, so the message can come only from the
    // absent LibAV folder.
    QTest::newRow("no LibAV") << false << "real" << kMissingFilesMessage;
    QTest::newRow("no format.dat") << true << "" << kMissingFilesMessage;
    // A catalogue that breaks off after one complete product. The expected text is just a
    // fragment, "line", because the test also looks for the file's path in the same message.
    QTest::newRow("no terminator") << true
                                   << "header\n<Product id=\"1\" ext=\".mp3\" kind=\"\" "
                                      "icon=\"ICONMP3\" cat=\"1\">\n<Name>MP3</Name>\n"
                                   << "line";
}

void StartupTest::failurePaths() {
    QFETCH(bool, libav);
    QFETCH(QString, catalogue);
    QFETCH(QString, expected);

    ProgramFolder folder;
    if (libav) {
        folder.withLibAV();
    }
    if (catalogue == "real") {
        folder.withCatalogue();
    } else if (!catalogue.isEmpty()) {
        folder.write("format.dat", catalogue.toStdString());
    }
    AppState state;
    state.paths = AppPaths::for_program_dir(folder.path().string());
    MediaLibrary media;
    test::ProgramStandIns outside;
    Program program(state, media, outside.ports());

    QString shown;
    int boxes = 0;
    QTimer watcher;
    // FormCreate does not return while its message box is open, so the box has to be answered from
    // a timer that fires in the box's own event loop. Accepting hides the box, and the isVisible
    // test then keeps a later tick from counting it twice.
    connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                shown = box->text();
                ++boxes;
                QCOMPARE(box->icon(), QMessageBox::Warning);
                box->accept();
            }
        }
    });
    watcher.start(10);
    QVERIFY(!program.FormCreate());
    // One box exactly: a silent failure gives 0, and a second message after the first gives 2.
    QCOMPARE(boxes, 1);
    QVERIFY2(shown.contains(expected), qPrintable(shown));
    // Holds for the "no terminator" row alone: when the file exists but cannot be used, the
    // message must also say which file it was.
    if (catalogue != "real" && !catalogue.isEmpty()) {
        QVERIFY2(shown.contains(QString::fromStdString(state.paths.format_dat())),
                 qPrintable(shown));
    }
    // A failed start leaves no half-loaded table, even in the row whose catalogue held one
    // complete product before it broke off.
    QVERIFY(state.profiles.ProfileTable.empty());
    QCOMPARE(state.profiles.LastBuiltInProfile, -1);
}

void StartupTest::startsWithTheDefaultProfile() {
    ProgramFolder folder;
    folder.withLibAV();
    folder.withCatalogue();
    // Default counts from zero, so 2 means the third profile, ProfileTable[2].
    folder.write("Setup.ini", "[ProFiles]\r\nDefault=2\r\n");
    AppState state;
    state.paths = AppPaths::for_program_dir(folder.path().string());
    MediaLibrary media;
    test::ProgramStandIns outside;
    Program program(state, media, outside.ports());
    TForm1& form = program.form();
    QVERIFY(program.FormCreate());
    // Guards the ProfileTable[2] reads below, which would run past the end of a shorter table.
    QVERIFY(state.profiles.ProfileTable.size() >= 3);
    QCOMPARE(state.profiles.DefaultProfile, 2);
    QCOMPARE(form.profile_bar->caption(),
             QString::fromStdString(state.profiles.ProfileTable[2].Name));
    QCOMPARE(form.profile_bar->category(), state.profiles.ProfileTable[2].Category);
    // Setup.ini names no output folder here, so the form falls back to Output inside the program
    // folder.
    QCOMPARE(form.video_name1->text(), QString::fromStdString((folder.path() / "Output").string()));
    QCOMPARE(form.size(), QSize(824, 528));
    QCOMPARE(form.windowTitle(), QString("Movara"));
}

void StartupTest::invalidDefaultFallsBackToTheFirstProfile() {
    // Too large, negative and not a number: all three must end at index 0. Each pass gets a new
    // folder, so settings saved by one cannot influence the next.
    for (const char* stored : {"9999", "-3", "abc"}) {
        ProgramFolder folder;
        folder.withLibAV();
        folder.withCatalogue();
        folder.write("Setup.ini", std::string("[ProFiles]\nDefault=") + stored + "\n");
        AppState state;
        state.paths = AppPaths::for_program_dir(folder.path().string());
        MediaLibrary media;
        test::ProgramStandIns outside;
        Program program(state, media, outside.ports());
        TForm1& form = program.form();
        QVERIFY(program.FormCreate());
        QCOMPARE(state.profiles.DefaultProfile, 0);
        QCOMPARE(form.profile_bar->caption(),
                 QString::fromStdString(state.profiles.ProfileTable[0].Name));
    }
}

void StartupTest::splashPressJumpsToFullOpacity() {
    Tlogo_flash splash;
    QCOMPARE(splash.windowTitle(), QString("LOGO"));
    QCOMPARE(splash.size(), QSize(450, 227));
    splash.show();
    // Waits until the fade-in is under way but well short of 255, so the jump checked below must
    // come from the press.
    QTRY_VERIFY(splash.fade().opacity() >= 30);
    // The press goes to the picture, found by its object name, and not to the splash window
    // itself.
    auto* picture = splash.findChild<QWidget*>("Image1");
    QVERIFY(picture);
    QTest::mousePress(picture, Qt::LeftButton);
    QCOMPARE(splash.fade().opacity(), 255);
    QVERIFY(splash.fade().timer2_running());
    // Letting go starts the fade-out. At the rate given below it takes 26 x 30 = 780 ms, so the
    // 5000 ms limit leaves ample room on a slow machine.
    QTest::mouseRelease(picture, Qt::LeftButton);
    QVERIFY(splash.fade().FadingOut());
    // 26 ticks of 30 ms to fade out from 255.
    QTRY_VERIFY_WITH_TIMEOUT(splash.fade().closed(), 5000);
    QVERIFY(!splash.isVisible());
}

void StartupTest::profileBarBandsFollowTheMouse() {
    ProfileBar bar;
    bar.resize(488, 21);
    bar.show();
    QSignalSpy menu(&bar, &ProfileBar::menuRequested);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    // sendEvent delivers before it returns, so the band can be checked on the next line without
    // waiting, and the real mouse pointer plays no part.
    QApplication::sendEvent(&bar, &enter);
    QCOMPARE(bar.band(), ProfileBar::Band::Hover);
    QTest::mousePress(&bar, Qt::RightButton);
    QCOMPARE(bar.band(), ProfileBar::Band::Hover); // the right button is ignored
    QCOMPARE(menu.count(), 0);
    QTest::mousePress(&bar, Qt::MiddleButton);
    QCOMPARE(bar.band(), ProfileBar::Band::Pressed);
    QCOMPARE(menu.count(), 1);
    QTest::mouseRelease(&bar, Qt::MiddleButton);
    QCOMPARE(bar.band(), ProfileBar::Band::Normal);
    // The release left the bar at Normal, so it must be entered again; otherwise the leave event
    // would have nothing to undo.
    QApplication::sendEvent(&bar, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&bar, &leave);
    QCOMPARE(bar.band(), ProfileBar::Band::Normal);
}

void StartupTest::secondStartActivatesTheFirst() {
    // The process id keeps this key apart from parallel test runs and from a Movara the user has
    // open.
    const QString key = QStringLiteral("movara-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(key);
    // The claim must succeed before the child starts, or the child would become the first instance
    // itself.
    QVERIFY(first.claim());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Makes the child look for its running instance under this test's key.
    env.insert(QStringLiteral("MOVARA_INSTANCE_KEY"), key);
    second.setProcessEnvironment(env);
    second.start(QString::fromStdString((programDir() / "movara").string()), {});
    QVERIFY(second.waitForStarted());
    // The second process blocks in its own event-less wait until we answer, so keep
    // our event loop turning while it runs.
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    // Finding another instance and handing over to it counts as success, so the exit code is 0.
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(activated.count(), 1);
}

void StartupTest::secondStartHandsOverItsFiles() {
    const QString key = QStringLiteral("movara-files-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(key);
    QVERIFY(first.claim());
    // Both signals write to one list, so the final comparison checks their order as well as their
    // contents.
    QStringList events;
    connect(&first, &SingleInstance::filesReceived, this, [&](const QStringList& files) {
        events.append(QStringLiteral("files:") + files.join(QLatin1Char('|')));
    });
    connect(&first, &SingleInstance::activationRequested, this,
            [&] { events.append(QStringLiteral("activate")); });

    QTemporaryDir started_in;
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MOVARA_INSTANCE_KEY"), key);
    second.setProcessEnvironment(env);
    // The child gets a working directory different from the test's, which shows whose directory a
    // relative name is resolved against.
    second.setWorkingDirectory(started_in.path());
    // Three forms of argument: a relative name with a space, an absolute path containing a line
    // break, and a file URL with an escaped space. The line break would split the second name if
    // the names were passed on one per line.
    second.start(QString::fromStdString((programDir() / "movara").string()),
                 {QStringLiteral("clip one.mp4"), QStringLiteral("/media/b\nline.mkv"),
                  QStringLiteral("file:///media/My%20Clip.avi")});
    QVERIFY(second.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // All three files arrive in a single signal, ahead of the activation. The relative name has
    // become absolute in the child's directory, the line break has survived, and %20 has turned
    // into a space.
    QCOMPARE(events, QStringList({QStringLiteral("files:") + started_in.path() +
                                      QStringLiteral("/clip one.mp4|/media/b\nline.mkv|"
                                                     "/media/My Clip.avi"),
                                  QStringLiteral("activate")}));
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
