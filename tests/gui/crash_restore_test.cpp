// The real program holding ten jobs is ended by a signal. Killed (SIGKILL), it leaves
// the copy of its job list, and the next start asks "Restore the 10 jobs of the last
// session?" and brings back every record exactly as the killed program held it. Ended
// in order (SIGTERM, as File > Exit), it leaves nothing and the next start asks nothing.

#include "app/job_list_controller.h"
#include "app/main_window.h"
#include "app/program.h"
#include "base/app_state.h"
#include "jobs/job_list_copy.h"
#include "jobs/job_tree.h"
#include "platform/media_library.h"
#include "support/program_stand_ins.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <filesystem>

using namespace movara;
namespace fs = std::filesystem;

namespace {

// Ten files of different kinds: video with and without sound, sound alone.
const char* const kTenFiles[] = {
    "clip_640x360.mp4", "clip_ntsc.avi", "clip_silent.mkv",  "tone.mp3",     "tone.wav",
    "clip_321x241.avi", "clip_vfr.mkv",  "clip_bframes.mp4", "clip_5_1.mp4", "clip_two_tracks.mkv"};

JobListReading readCopy(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return {};
    }
    return parse_job_list(test::read_file(path));
}

} // namespace

class CrashRestoreTest : public QObject {
    Q_OBJECT
private slots:
    void theJobListOutlivesAKillOnly_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("offered");
        QTest::newRow("SIGKILL") << int(SIGKILL) << true;
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    }

    void theJobListOutlivesAKillOnly() {
        QFETCH(int, signal);
        QFETCH(bool, offered);
        // A program folder of its own (the executable's folder is the program folder),
        // and a runtime, home and state folder of its own.
        QTemporaryDir folder;
        QTemporaryDir runtime;
        QTemporaryDir home;
        QTemporaryDir stateHome;
        const fs::path program = folder.path().toStdString();
        fs::copy_file(test::program_dir() / "movara", program / "movara");
        fs::copy_file(test::program_dir() / "format.dat", program / "format.dat");
        fs::create_directory_symlink(test::program_dir() / "LibAV", program / "LibAV");
        test::write_file(program / "Setup.ini", "[Setup]\nUpdate=0\n"); // no update check
        const fs::path stateDir = fs::path(stateHome.path().toStdString()) / "movara";
        const fs::path copy = stateDir / "jobs";

        QStringList files;
        for (const char* name : kTenFiles) {
            files << QString::fromStdString(test::fixture(name).string());
        }
        QProcess movara;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MOVARA_INSTANCE_KEY",
                   QStringLiteral("movara-crash-%1").arg(QCoreApplication::applicationPid()));
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("HOME", home.path());
        env.insert("XDG_STATE_HOME", stateHome.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SDL_AUDIODRIVER", "dummy");
        movara.setProcessEnvironment(env);
        movara.setProcessChannelMode(QProcess::ForwardedChannels);
        movara.start(QString::fromStdString((program / "movara").string()), files);
        QVERIFY(movara.waitForStarted());

        // The copy is written a moment after the jobs are added; wait for it to hold all.
        QFileSystemWatcher watcher({stateHome.path()});
        QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);
        while (readCopy(copy).job_count() < 10) {
            if (fs::exists(stateDir) && watcher.directories().size() < 2) {
                watcher.addPath(QString::fromStdString(stateDir.string()));
                continue; // it may have been written before the folder was watched
            }
            QVERIFY2(movara.state() == QProcess::Running, "Movara ended before it was asked to");
            QVERIFY2(changed.wait(60000), "Movara never wrote the ten jobs to its copy");
        }

        QVERIFY(::kill(static_cast<pid_t>(movara.processId()), signal) == 0);
        QVERIFY2(movara.waitForFinished(60000), "Movara kept running after the signal");
        QCOMPARE(movara.exitStatus() == QProcess::NormalExit, !offered);
        QCOMPARE(fs::exists(copy), offered);
        const JobListReading left = readCopy(copy);

        // The next start, made as main() makes it, on the same folders.
        AppState state;
        state.paths = AppPaths::for_program_dir(program.string());
        state.paths.state_dir = stateDir.string() + "/";
        MediaLibrary media;
        test::ProgramStandIns outside;
        Program next(state, media, outside.ports());
        QVERIFY(next.FormCreate());
        next.form().show();
        QStringList asked;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr && box->isVisible()) {
                asked << box->objectName() + ": " + box->text();
                box->button(box->objectName() == "RestoreJobs" ? QMessageBox::Yes : QMessageBox::Ok)
                    ->click();
            }
        });
        answer.start(10);
        next.FormShown({});

        const JobTree& tree = next.jobList().tree();
        if (!offered) {
            QVERIFY2(asked.isEmpty(), qPrintable(asked.join('\n')));
            QCOMPARE(tree.root_count(), 0);
            return;
        }
        QCOMPARE(asked, QStringList{"RestoreJobs: Restore the 10 jobs of the last session?"});
        QVERIFY(left.complete);
        QCOMPARE(left.job_count(), 10);
        QCOMPARE(tree.root_count(), 10);
        const std::vector<SavedNode> restored = snapshot_job_list(tree);
        QCOMPARE(restored.size(), left.nodes.size());
        for (std::size_t i = 0; i < restored.size(); ++i) {
            QVERIFY2(restored[i] == left.nodes[i],
                     qPrintable(QString("job %1 (%2) differs")
                                    .arg(i)
                                    .arg(QString::fromStdString(restored[i].record.SourceFile))));
            QCOMPARE(QString::fromStdString(restored[i].record.SourceFile),
                     QString::fromStdString(test::fixture(kTenFiles[i]).string()));
        }
        next.endSession();
        QVERIFY(!fs::exists(copy));
    }
};

QTEST_MAIN(CrashRestoreTest)
#include "crash_restore_test.moc"
