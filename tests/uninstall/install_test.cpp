// The install step and the uninstaller together: scripts/install puts the built
// program folder into a scratch prefix, the desktop entry validates, Uninstall.txt
// lists exactly what is there, a second install keeps the user's settings, and the
// uninstaller's window then leaves the prefix as it found it.

#include "message_boxes.h"
#include "support/test_env.h"
#include "uninstall_window.h"

#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;
using movara::test::read_file;
using movara::test::TempDir;
using movara::test::write_file;
using uninstaller::TForm1;

namespace {

QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Every entry under `root`, relative, links not followed.
std::set<std::string> tree(const fs::path& root) {
    // A set, so two trees compare equal whatever order the folder walk returns entries in.
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        entries.insert(fs::relative(entry.path(), root).string());
    }
    return entries;
}

// Runs a command to its end; its exit code, with stdout and stderr in `output`.
int run(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // Allows ten minutes. A program that cannot be started ends up here too, so a missing tool
    // gives -1 and not an exit code.
    if (!process.waitForFinished(600000)) {
        return -1;
    }
    if (output != nullptr) {
        *output = QString::fromUtf8(process.readAll());
    }
    // A crash also gives -1, so a caller that compares with 0 cannot take it for success.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Runs the script as `bash scripts/install --from PROGRAM_DIR PREFIX`, with both folders taken
// from the test environment.
int install(const fs::path& prefix, QString* output) {
    return run(QStringLiteral("bash"),
               {q(movara::test::source_dir() / "scripts/install"), QStringLiteral("--from"),
                q(movara::test::program_dir()), q(prefix)},
               output);
}

// Runs the installed uninstaller's window to its end, answering Yes and OK.
QStringList uninstall(const fs::path& program_folder) {
    // Must exist before FormCreate, which already asks its question. Yes answers that one; a box
    // without a Yes button gets its first button clicked instead.
    BoxAnswerer boxes(QMessageBox::Yes);
    // The path ends in "uninstall", the name under which the window asks for confirmation. Links
    // are dropped and the pauses are zero.
    TForm1 form(
        q(program_folder / "uninstall"), [](const QUrl&) {}, TForm1::Pace{0, 0, 0, 0});
    // Both failures return a single text, so a caller that expects the question and the report
    // fails, and a comparison of the texts shows why.
    if (!form.FormCreate()) {
        return {QStringLiteral("did not start")};
    }
    // Connected before show(), because the removal runs once the window is shown and its signal
    // could otherwise be missed.
    QSignalSpy done(&form, &TForm1::removalFinished);
    form.show();
    if (!done.wait(60000)) {
        return {QStringLiteral("did not finish")};
    }
    QStringList texts;
    // Kept in the order shown: a full run gives the question first and the report second.
    for (const auto& seen : boxes.seen) {
        texts.append(seen.text);
    }
    return texts;
}

} // namespace

class InstallTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void installsValidatesAndUninstallsWithoutATrace();
    void reinstallKeepsSettingsAndUninstallKeepsTheUsersOutputs();
    void linksStayLinksAndModesAreFixed();
};

// A key of its own for each run, set before any window exists, so a Movara the user has open does
// not make the uninstaller refuse.
void InstallTest::initTestCase() {
    qputenv("MOVARA_INSTANCE_KEY",
            "install-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8());
}

void InstallTest::installsValidatesAndUninstallsWithoutATrace() {
    TempDir dir;
    const fs::path t = fs::canonical(dir.path());
    const fs::path prefix = t / "prefix";
    fs::create_directories(prefix / "share/applications");
    write_file(prefix / "share/applications/other.desktop", "x"); // someone else's
    write_file(t / "beside.txt", "x");
    const std::set<std::string> before = tree(t);

    QString output;
    QCOMPARE(install(prefix, &output), 0);
    const fs::path program = prefix / "lib/movara";
    for (const char* file :
         {"movara", "movara-convert", "uninstall", "format.dat", "Help.html", "Complete.wav",
          "data/oldfilm.dat", "LibAV/libmovara_media.so", "Uninstall.txt"}) {
        QVERIFY2(fs::is_regular_file(program / file), file);
    }
    QVERIFY(fs::is_directory(program / "Merge"));
    QCOMPARE(fs::canonical(prefix / "bin/movara"), program / "movara");
    QCOMPARE(fs::canonical(prefix / "bin/movara-convert"), program / "movara-convert");
    for (const char* size :
         {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
        const fs::path icon = prefix / "share/icons/hicolor" / size / "apps/movara.png";
        QVERIFY2(fs::is_regular_file(icon), size);
        // Each size is drawn for its size, not one picture under many names.
        const QImage picture(QString::fromStdString(icon.string()));
        QCOMPARE(QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height()),
                 QLatin1String(size));
    }
    QVERIFY(fs::is_regular_file(prefix / "share/icons/hicolor/scalable/apps/movara.svg"));
    // The software centres' listing, as they check it (no network: its addresses are
    // not fetched).
    const fs::path metainfo = prefix / "share/metainfo/org.example.movara.Movara.metainfo.xml";
    QString said;
    QCOMPARE(run(QStringLiteral("appstreamcli"),
                 {QStringLiteral("validate"), QStringLiteral("--no-net"), q(metainfo)}, &said),
             0);

    const fs::path entry = prefix / "share/applications/movara.desktop";
    const QString desktop = QString::fromStdString(read_file(entry));
    QVERIFY(desktop.contains(QStringLiteral("\nCategories=AudioVideo;Video;AudioVideoEditing;\n")));
    QVERIFY(desktop.contains(QStringLiteral("\nExec=\"%1\" %F\n").arg(q(prefix / "bin/movara"))));
    QVERIFY(desktop.contains(QStringLiteral("\nIcon=movara\n")));
    for (const char* type : {"video/mp4;", "video/x-matroska;", "video/x-msvideo;", "audio/mpeg;",
                             "audio/flac;", "video/webm;", "audio/x-opus+ogg;", "video/x-m4v;"}) {
        QVERIFY2(desktop.contains(QLatin1String(type)), type);
    }
    QString complaints;
    QCOMPARE(run(QStringLiteral("desktop-file-validate"), {q(entry)}, &complaints), 0);
    QCOMPARE(complaints, QString());

    // The list names exactly the files the install wrote, and the marker comes first.
    const QStringList lines =
        QString::fromStdString(read_file(program / "Uninstall.txt")).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("Movara Uninstall"));
    QCOMPARE(lines.last(), QString()); // ends with a line end
    std::set<std::string> listed;
    for (const QString& line : lines) {
        if (!line.contains(QLatin1String("<DIR>")) && !line.contains(QLatin1String("<SDIR>")) &&
            fs::exists(fs::symlink_status(line.toStdString()))) {
            listed.insert(fs::relative(line.toStdString(), t).string());
        }
    }
    std::set<std::string> written;
    for (const std::string& path : tree(t)) {
        if (!before.count(path) && !fs::is_directory(fs::symlink_status(t / path))) {
            written.insert(path);
        }
    }
    QCOMPARE(listed, written);
    QVERIFY(lines.contains(QStringLiteral("<SDIR>") + q(program)));

    const QStringList told = uninstall(program);
    QCOMPARE(told, QStringList({QStringLiteral("Are you sure you want to completely remove "
                                               "Movara and all of it's components?"),
                                QStringLiteral("Movara was successfully removed from your "
                                               "computer.")}));
    QCOMPARE(tree(t), before);
}

void InstallTest::reinstallKeepsSettingsAndUninstallKeepsTheUsersOutputs() {
    TempDir dir;
    const fs::path prefix = fs::canonical(dir.path());
    const fs::path program = prefix / "lib/movara";
    QString output;
    QCOMPARE(install(prefix, &output), 0);
    // What running Movara leaves: settings, a user profile, merge parts, a converted file.
    write_file(program / "Setup.ini", "[Setup]\nOutput=/somewhere\n");
    write_file(program / "User.ini", "[Profile1]\nName=Mine\n");
    write_file(program / "Merge/job_1.part", "x");
    fs::create_directories(program / "Output");
    write_file(program / "Output/holiday_(new).mp4", "x");
    // An older version's file that this one no longer ships.
    write_file(program / "old-helper", "x");
    // The list already ends with a line end, so this adds an empty line and then the old file's
    // path. The reinstall has to carry that path over, or the uninstaller would leave old-helper
    // behind.
    write_file(program / "Uninstall.txt", read_file(program / "Uninstall.txt") + "\n" +
                                              (program / "old-helper").string() + "\n");

    // The second install runs over a used folder and must neither reset the two ini files nor drop
    // the earlier list entry.
    QCOMPARE(install(prefix, &output), 0);
    QCOMPARE(read_file(program / "Setup.ini"), std::string("[Setup]\nOutput=/somewhere\n"));
    QCOMPARE(read_file(program / "User.ini"), std::string("[Profile1]\nName=Mine\n"));
    QVERIFY(QString::fromStdString(read_file(program / "Uninstall.txt"))
                .contains(q(program / "old-helper") + QLatin1Char('\n')));

    // Two boxes, the question and the report; a run that did not start or finish would return one
    // text.
    QCOMPARE(uninstall(program).size(), 2);
    // The user's converted file stays, with the folders that hold it; nothing else.
    QCOMPARE(tree(prefix), (std::set<std::string>{"lib", "lib/movara", "lib/movara/Output",
                                                  "lib/movara/Output/holiday_(new).mp4"}));
}

// A program folder with bundled libraries under their versioned names (links) and files
// whatever the build's umask left: the install copies the links as links and gives
// every file a fixed mode, so no user but the owner can replace what every user loads.
// A fresh install also starts from the shipped defaults.
void InstallTest::linksStayLinksAndModesAreFixed() {
    TempDir dir;
    const fs::path t = fs::canonical(dir.path());
    const fs::path from = t / "built";
    fs::copy(movara::test::program_dir(), from,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    write_file(from / "LibAV/libavfake.so.60.1.100", "library");
    fs::permissions(from / "LibAV/libavfake.so.60.1.100", fs::perms(0777));
    fs::create_symlink("libavfake.so.60.1.100", from / "LibAV/libavfake.so.60");
    fs::permissions(from / "format.dat", fs::perms(0666));
    fs::permissions(from / "movara", fs::perms(0775));
    const fs::path prefix = t / "prefix";
    QString output;
    QCOMPARE(run(QStringLiteral("bash"),
                 {q(movara::test::source_dir() / "scripts/install"), QStringLiteral("--from"),
                  q(from), q(prefix)},
                 &output),
             0);
    const fs::path program = prefix / "lib/movara";
    QVERIFY(fs::is_symlink(program / "LibAV/libavfake.so.60"));
    QCOMPARE(fs::read_symlink(program / "LibAV/libavfake.so.60"),
             fs::path("libavfake.so.60.1.100"));
    const struct {
        const char* file;
        unsigned mode;
    } modes[] = {{"LibAV/libavfake.so.60.1.100", 0755},
                 {"format.dat", 0644},
                 {"movara", 0755},
                 {"Setup.ini", 0644},
                 {"LibAV/libmovara_media.so", 0755}};
    for (const auto& row : modes) {
        QCOMPARE(static_cast<unsigned>(fs::symlink_status(program / row.file).permissions()),
                 row.mode);
    }
    QCOMPARE(read_file(program / "Setup.ini"),
             read_file(movara::test::program_dir() / "Setup.ini"));
    QVERIFY(QString::fromStdString(read_file(program / "Setup.ini"))
                .contains(QStringLiteral("[ProFiles]")));
}

QTEST_MAIN(InstallTest)
#include "install_test.moc"
