// SIGTERM and SIGINT end a running Movara the way File > Exit does: the process exits
// normally instead of being killed by the signal or ignoring it.

#include <QDir>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

fs::path programDir() {
    return fs::path(qEnvironmentVariable("MOVARA_PROGRAM_DIR").toStdString());
}

} // namespace

class QuitSignalTest : public QObject {
    Q_OBJECT
private slots:
    void aQuitSignalEndsTheProgram_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void aQuitSignalEndsTheProgram() {
        QFETCH(int, signal);
        // A program folder of its own (the executable's folder is the program folder),
        // a runtime folder of its own for the instance lock, and a home of its own.
        QTemporaryDir folder;
        QTemporaryDir runtime;
        QTemporaryDir home;
        const fs::path program = folder.path().toStdString();
        fs::copy_file(programDir() / "movara", program / "movara");
        fs::copy_file(programDir() / "format.dat", program / "format.dat");
        fs::create_directory_symlink(programDir() / "LibAV", program / "LibAV");

        const QString key =
            QStringLiteral("movara-quit-%1").arg(QCoreApplication::applicationPid());
        const QString lock = runtime.path() + QLatin1Char('/') + key + QStringLiteral(".lock");
        QFileSystemWatcher watcher({runtime.path()});
        QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);

        QProcess movara;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MOVARA_INSTANCE_KEY"), key);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        movara.setProcessEnvironment(env);
        movara.setProcessChannelMode(QProcess::ForwardedChannels);
        movara.start(QString::fromStdString((program / "movara").string()), {});
        QVERIFY(movara.waitForStarted());

        // The lock appears once the handlers are in place (they come first).
        while (!QFileInfo::exists(lock)) {
            QVERIFY2(movara.state() == QProcess::Running, "Movara ended before it was asked to");
            QVERIFY2(changed.wait(60000), "Movara never took its instance lock");
        }
        QVERIFY(::kill(static_cast<pid_t>(movara.processId()), signal) == 0);
        QVERIFY2(movara.waitForFinished(60000), "Movara kept running after the signal");
        QCOMPARE(movara.exitStatus(), QProcess::NormalExit);
        QCOMPARE(movara.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(lock)); // it ended in order and released its lock
    }
};

QTEST_MAIN(QuitSignalTest)
#include "quit_signal_test.moc"
