// The uninstaller's window in a scratch installation: the question under its own
// name only, the list's marker, the removal and its report, and the refusal while a
// real Movara of this user runs. Message boxes are answered as they show; the product
// page goes to a recording stand-in, never to a browser.

#include "message_boxes.h"
#include "support/test_env.h"
#include "uninstall_window.h"

#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;
using movara::test::TempDir;
using movara::test::write_file;
using uninstaller::TForm1;

namespace {

// Zero for all four pauses lets the removal run as fast as the event loop allows.
// windowAsDescribed leaves the pace out and so sees the default.
const TForm1::Pace kNoPauses{0, 0, 0, 0};

QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// T/prefix/lib/movara with a few files, and a file of the user's beside the prefix.
struct Installation {
    // The order of these members matters: each is built from the one above it, and C++ initialises
    // them in the order they are declared.
    TempDir dir;
    // Resolved once here, so that the paths the tests write into the list are free of links and
    // can be compared with what the window reports.
    fs::path t = fs::canonical(dir.path());
    fs::path prefix = t / "prefix";
    fs::path folder = prefix / "lib/movara";

    Installation() {
        // uninstall and uninstall-copy are plain text files. The tests only hand their path to
        // TForm1, whose window runs in the test's own process, and the file name decides whether
        // it asks.
        for (const char* file : {"prefix/lib/movara/uninstall", "prefix/lib/movara/uninstall-copy",
                                 "prefix/lib/movara/format.dat", "prefix/lib/movara/Merge/a.part",
                                 "prefix/bin/movara", "outside/keep.txt"}) {
            fs::create_directories((t / file).parent_path());
            write_file(t / file, "x");
        }
    }
    // Takes the whole text, marker included, so that a test can also leave the marker out or spoil
    // it.
    void list(const std::string& text) const { write_file(folder / "Uninstall.txt", text); }
    QString exe(const char* name) const { return q(folder / name); }
};

} // namespace

// The tests follow the window's own order: construct it, call FormCreate, which returns false when
// it refuses, then show it, which starts the removal. Slots ending in _data supply the rows for
// the test of the same name.
class UninstallWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowAsDescribed();
    void askedOnlyUnderItsOwnName_data();
    void askedOnlyUnderItsOwnName();
    void listRefusedWithoutTheMarker_data();
    void listRefusedWithoutTheMarker();
    void removesInOrderAndReportsWhatItLeftAlone();
    void onlyTheMarkerRemovesNothingAndSucceeds();
    void refusesWhileMovaraRuns();
    void refusesWhileAConversionRuns();
};

// Set before any test runs, because refusesWhileMovaraRuns hands this environment on to the real
// program: window and program must work with the same key to meet at one lock.
void UninstallWindowTest::initTestCase() {
    // A lock of our own: nothing here meets a Movara the user may be running.
    qputenv("MOVARA_INSTANCE_KEY",
            "uninstall-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8());
}

// FormCreate is not called, so this pins what the constructor alone sets up, and the path need not
// exist.
void UninstallWindowTest::windowAsDescribed() {
    TForm1 form(QStringLiteral("/nowhere/uninstall"), [](const QUrl&) {});
    QCOMPARE(form.windowTitle(), QStringLiteral("Movara Uninstall"));
    QCOMPARE(form.size(), QSize(496, 360));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.Label1->text(), QStringLiteral("Uninstall Status"));
    QVERIFY(form.Label1->font().bold());
    QCOMPARE(form.Label2->text(),
             QStringLiteral("Please wait while Movara is removed from your computer."));
    QCOMPARE(form.Label3->text(), QStringLiteral("Uninstall Movara..."));
    QCOMPARE(form.Panel1->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(!form.Image1->pixmap().isNull());
    // isHidden rather than isVisible: the form is not shown yet, so every child is invisible, but
    // only one hidden on purpose reports isHidden.
    QVERIFY(form.ListBox1->isHidden());
    // The timer has its default interval but stands still; nothing may be removed just because the
    // window was constructed.
    QCOMPARE(form.Timer1.interval(), 1000);
    QVERIFY(!form.Timer1.isActive());
    // Every direct child needs a name for screen readers, apart from those called Bevel. A failure
    // prints the object name of the child without one.
    for (QWidget* child : form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->objectName().startsWith(QLatin1String("Bevel"))) {
            QVERIFY2(!child->accessibleName().isEmpty(), qPrintable(child->objectName()));
        }
    }
}

void UninstallWindowTest::askedOnlyUnderItsOwnName_data() {
    // The answer travels as an int and is cast back in the test. goesOn is the result expected
    // from FormCreate.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<int>("questions");
    QTest::newRow("own name, No") << "uninstall" << int(QMessageBox::No) << false << 1;
    QTest::newRow("own name, Yes") << "uninstall" << int(QMessageBox::Yes) << true << 1;
    // The answer is No and the window still goes on: no box appears under this name, so the answer
    // is never used.
    QTest::newRow("a copy") << "uninstall-copy" << int(QMessageBox::No) << true << 0;
}

void UninstallWindowTest::askedOnlyUnderItsOwnName() {
    QFETCH(QString, name);
    QFETCH(int, answer);
    QFETCH(bool, goesOn);
    QFETCH(int, questions);
    Installation inst;
    // The list is valid, so only the question can make FormCreate return false here.
    inst.list("Movara Uninstall\n" + (inst.folder / "format.dat").string() + "\n");
    BoxAnswerer boxes(static_cast<QMessageBox::StandardButton>(answer));
    TForm1 form(
        inst.exe(name.toUtf8().constData()), [](const QUrl&) {}, kNoPauses);
    QCOMPARE(form.FormCreate(), goesOn);
    QCOMPARE(boxes.seen.size(), questions);
    if (questions > 0) {
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Tip"));
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Are you sure you want to completely remove "
                                                    "Movara and all of it's components?"));
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Question);
        QCOMPARE(boxes.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
    }
    // Nothing goes before the window is shown.
    QVERIFY(fs::exists(inst.folder / "format.dat"));
}

void UninstallWindowTest::listRefusedWithoutTheMarker_data() {
    QTest::addColumn<QString>("text"); // empty: no list at all
    QTest::newRow("wrong marker") << "Movara Uninstal\n/x\n";
    // The blank first line is what counts: the marker has to be the very first line, not just the
    // first with text.
    QTest::newRow("marker second") << "\nMovara Uninstall\n";
    QTest::newRow("no list") << "";
}

void UninstallWindowTest::listRefusedWithoutTheMarker() {
    QFETCH(QString, text);
    Installation inst;
    if (!text.isEmpty()) {
        // The "/x" in the row becomes the path of a file that exists, so a list wrongly accepted
        // would have something to remove.
        inst.list(text.replace(QStringLiteral("/x"), q(inst.folder / "format.dat")).toStdString());
    }
    // Run under the copy's name, which asks nothing, so the single box counted below can only be
    // the error.
    BoxAnswerer boxes(QMessageBox::Ok);
    TForm1 form(
        inst.exe("uninstall-copy"), [](const QUrl&) {}, kNoPauses);
    QVERIFY(!form.FormCreate());
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].text, QStringLiteral("Uninstall error!"));
    QCOMPARE(form.ListBox1->count(), 0);
    form.show(); // even shown, an aborted window removes nothing
    QTRY_VERIFY(!form.Timer1.isActive());
    QVERIFY(fs::exists(inst.folder / "format.dat"));
    QVERIFY(fs::exists(inst.folder / "Merge/a.part"));
}

void UninstallWindowTest::removesInOrderAndReportsWhatItLeftAlone() {
    Installation inst;
    const std::string f = inst.folder.string();
    const std::string keep = (inst.t / "outside/keep.txt").string();
    // Eleven entries after the marker. Merge is emptied before its <DIR> entry, and <SDIR> stands
    // last, when the folder has nothing left. The list also names itself, and the run must still
    // reach the entry after it.
    inst.list("Movara Uninstall\n" + f + "/format.dat\n" + f + "/Merge/*\n<DIR>" + f + "/Merge\n" +
              inst.prefix.string() + "/bin/movara\n/\n" + keep + "\n" + f + "/nothing-here\n" + f +
              "/uninstall\n" + f + "/uninstall-copy\n" + f + "/Uninstall.txt\n<SDIR>" + f + "\n");
    QList<QUrl> opened;
    BoxAnswerer boxes(QMessageBox::Ok);
    TForm1 form(
        inst.exe("uninstall-copy"), [&](const QUrl& url) { opened.append(url); }, kNoPauses);
    QVERIFY(form.FormCreate());
    QVERIFY(boxes.seen.isEmpty());
    // The spy is attached before show, so a removal that finishes quickly cannot slip past it.
    // wait then runs the event loop that drives the window.
    QSignalSpy done(&form, &TForm1::removalFinished);
    form.show();
    QVERIFY(done.wait(30000));

    QVERIFY(!fs::exists(inst.folder));
    QVERIFY(!fs::exists(inst.prefix / "bin/movara"));
    QVERIFY(fs::exists(inst.prefix / "lib")); // the walk never leaves the program folder
    QVERIFY(fs::exists(keep));
    // Only the root and the outside file count as refused. The missing nothing-here is passed over
    // without a word.
    QCOMPARE(form.refusedEntries(),
             QStringList({QStringLiteral("/"), QString::fromStdString(keep)}));
    QCOMPARE(form.ProgressBar1->minimum(), 1);
    // One step for each entry, refused and missing ones included: the eleven lines of the list
    // without its marker.
    QCOMPARE(form.ProgressBar1->maximum(), 11);
    QCOMPARE(form.ProgressBar1->value(), 11);
    // The last plain path stays on the label; the <SDIR> entry that follows does not replace it.
    QCOMPARE(form.Label30->text(), QString::fromStdString(f + "/Uninstall.txt"));
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].title, QStringLiteral("Tip"));
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Question);
    QCOMPARE(boxes.seen[0].buttons, QMessageBox::Ok);
    // The report is the success sentence, a blank line, some text ending in a colon, then the
    // refused entries one to a line. Start and end are checked, the wording between them is not.
    QVERIFY(boxes.seen[0].text.startsWith(
        QStringLiteral("Movara was successfully removed from your computer.\n\n")));
    QVERIFY(boxes.seen[0].text.endsWith(QStringLiteral(":\n/\n") + QString::fromStdString(keep)));
    QCOMPARE(opened, QList<QUrl>({QUrl(QStringLiteral("https://movara.example.org/converter/"))}));
    QVERIFY(form.isHidden());
}

void UninstallWindowTest::onlyTheMarkerRemovesNothingAndSucceeds() {
    Installation inst;
    // With a Windows line end, which must not spoil the marker.
    inst.list("Movara Uninstall\r\n");
    QList<QUrl> opened;
    BoxAnswerer boxes(QMessageBox::Ok);
    TForm1 form(
        inst.exe("uninstall-copy"), [&](const QUrl& url) { opened.append(url); }, kNoPauses);
    QVERIFY(form.FormCreate());
    QSignalSpy done(&form, &TForm1::removalFinished);
    form.show();
    QVERIFY(done.wait(30000));
    QCOMPARE(boxes.seen.size(), 1);
    // Compared in full: with nothing refused, no list follows the sentence.
    QCOMPARE(boxes.seen[0].text,
             QStringLiteral("Movara was successfully removed from your computer."));
    QCOMPARE(opened.size(), 1);
    // Only listed entries go, so even the list and the uninstaller stay when neither is named.
    for (const char* file : {"uninstall", "format.dat", "Merge/a.part", "Uninstall.txt"}) {
        QVERIFY2(fs::exists(inst.folder / file), file);
    }
}

void UninstallWindowTest::refusesWhileMovaraRuns() {
    Installation inst;
    inst.list("Movara Uninstall\n" + (inst.folder / "format.dat").string() + "\n");

    QProcess movara;
    // The real program from the build folder, not the one-letter file in the scratch installation.
    movara.setProgram(q(movara::test::program_dir() / "movara"));
    movara.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    movara.start();
    QVERIFY(movara.waitForStarted());
    // Movara takes its lock before it shows anything.
    const QString lock_path = uninstaller::MovaraLock::path();
    // A started process may not hold the lock yet, so the lock file is read until it names this
    // very process. Another holder's pid would not do. getLockInfo only reads and does not take
    // the lock itself.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            qint64 pid = 0;
            QString host;
            QString app;
            return QLockFile(lock_path).getLockInfo(&pid, &host, &app) && pid == movara.processId();
        }(),
        120000);

    {
        // The inner block ends this answerer before the next one is made. Two at once would both
        // watch the application and both click on the same box.
        BoxAnswerer boxes(QMessageBox::Ok);
        TForm1 form(
            inst.exe("uninstall"), [](const QUrl&) {}, kNoPauses);
        QVERIFY(!form.FormCreate());
        QCOMPARE(boxes.seen.size(), 1); // refused before any question
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Tip"));
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // C of "Can't" is one.
        QCOMPARE(boxes.seen[0].text.toUtf8(), QByteArray("Movara Runing\xEF\xBC\x8C"
                                                         "Can't Uninstall!"));
        QVERIFY(fs::exists(inst.folder / "format.dat"));
    }

    movara.kill();
    // Until it has been waited for, a killed process keeps its pid, by which a lock's owner is
    // recognised as alive.
    QVERIFY(movara.waitForFinished());
    // Its lock is left behind but its owner is gone: the uninstaller goes on.
    BoxAnswerer boxes(QMessageBox::Yes);
    TForm1 form(
        inst.exe("uninstall"), [](const QUrl&) {}, kNoPauses);
    QVERIFY(form.FormCreate());
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Question);
}

// movara-convert, of any user, holds a shared lock on itself while it runs; the
// uninstaller finds it taken and removes nothing.
void UninstallWindowTest::refusesWhileAConversionRuns() {
    Installation inst;
    inst.list("Movara Uninstall\n" + (inst.folder / "format.dat").string() + "\n");
    const fs::path convert = inst.folder / "movara-convert";
    write_file(convert, "x");
    QProcess converting;
    // flock -s takes the shared lock and -o closes its descriptor before sleep starts. The lock
    // thus hangs on the flock process, and killing that frees it although sleep runs on.
    converting.start(QStringLiteral("flock"),
                     {QStringLiteral("-s"), QStringLiteral("-o"), q(convert),
                      QStringLiteral("sleep"), QStringLiteral("60")});
    QVERIFY(converting.waitForStarted());
    // An exclusive lock cannot be had while anyone holds a shared one, so a failed attempt means
    // taken. LOCK_NB keeps it from waiting, and a lock it does get ends with close, so the probe
    // leaves nothing behind.
    const auto taken = [&] {
        const int fd = open(convert.c_str(), O_RDONLY | O_CLOEXEC);
        const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
        close(fd);
        return held;
    };
    // Started does not mean locked: flock still has to open the file and take the lock.
    QTRY_VERIFY_WITH_TIMEOUT(taken(), 20000);
    {
        BoxAnswerer boxes(QMessageBox::Ok);
        TForm1 form(
            inst.exe("uninstall"), [](const QUrl&) {}, kNoPauses);
        QVERIFY(!form.FormCreate());
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text.toUtf8(), QByteArray("Movara Runing\xEF\xBC\x8C"
                                                         "Can't Uninstall!"));
        QVERIFY(fs::exists(inst.folder / "format.dat"));
    }
    converting.kill();
    QVERIFY(converting.waitForFinished());
    // flock's child lets go of its copy of the lock a moment later, on a busy machine.
    QTRY_VERIFY_WITH_TIMEOUT(!taken(), 20000);
    BoxAnswerer boxes(QMessageBox::Yes);
    TForm1 form(
        inst.exe("uninstall"), [](const QUrl&) {}, kNoPauses);
    // Called before the check so that the boxes are already recorded when the message is put
    // together: a failure then shows what the window said.
    const bool created = form.FormCreate();
    QVERIFY2(created, boxes.seen.isEmpty() ? "no box" : qPrintable(boxes.seen[0].text));
}

// Supplies the application object, which BoxAnswerer needs for its event filter. The moc file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(UninstallWindowTest)
#include "uninstall_window_test.moc"
