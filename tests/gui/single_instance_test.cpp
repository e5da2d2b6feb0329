// The single-instance guard against another local user: the lock and the socket live
// in a folder of this user's alone, and neither side talks to a process of another
// user. The other user is played by a child process that drops to "nobody" (65534);
// the cases need root for that and are skipped, saying so, without it.

#include "platform/instance_lock.h"
#include "platform/single_instance.h"
#include "support/test_env.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace movara;

namespace {

constexpr uid_t kNobody = 65534;

// A child process running as "nobody" that binds a listening socket at each path it can
// and reports, one line per path, "bound", or the error; then, once told to by a line
// on its input, how many connections it accepted in the meantime.
class OtherUser {
public:
    explicit OtherUser(std::vector<std::string> paths) {
        int to_child[2];
        int from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(to_child[1]);
            close(from_child[0]);
            run(paths, to_child[0], from_child[1]);
        }
        close(to_child[0]);
        close(from_child[1]);
        input_ = to_child[1];
        output_ = from_child[0];
    }
    ~OtherUser() {
        if (input_ >= 0) {
            close(input_);
        }
        if (output_ >= 0) {
            close(output_);
        }
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

    std::string line() {
        std::string text;
        pollfd pfd{output_, POLLIN, 0};
        char c = 0;
        while (poll(&pfd, 1, 20000) > 0 && read(output_, &c, 1) == 1 && c != '\n') {
            text += c;
        }
        return text;
    }
    // Asks for the number of connections accepted so far.
    std::string connections() {
        if (write(input_, "\n", 1) != 1) {
            return "<no child>";
        }
        return line();
    }

private:
    [[noreturn]] static void run(const std::vector<std::string>& paths, int in, int out) {
        auto say = [out](const std::string& text) {
            const std::string with_end = text + "\n";
            if (write(out, with_end.data(), with_end.size()) < 0) {
                _exit(3);
            }
        };
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) {
            say("cannot become nobody");
            _exit(2);
        }
        std::vector<int> listeners;
        for (const std::string& path : paths) {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            path.copy(address.sun_path, sizeof address.sun_path - 1);
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                listen(fd, 8) == 0) {
                chmod(path.c_str(), 0777); // anyone may connect, as an attacker would allow
                listeners.push_back(fd);
                say("bound");
            } else {
                say(std::string("refused: ") + strerror(errno));
                close(fd);
            }
        }
        int accepted = 0;
        for (;;) {
            std::vector<pollfd> watch{{in, POLLIN, 0}};
            for (int fd : listeners) {
                watch.push_back({fd, POLLIN, 0});
            }
            if (poll(watch.data(), watch.size(), 30000) <= 0) {
                _exit(0);
            }
            if (watch[0].revents != 0) {
                char c = 0;
                if (read(in, &c, 1) != 1) {
                    _exit(0);
                }
                say(std::to_string(accepted));
            }
            for (std::size_t i = 1; i < watch.size(); ++i) {
                if (watch[i].revents != 0) {
                    const int peer = accept(watch[i].fd, nullptr, nullptr);
                    if (peer >= 0) {
                        ++accepted;
                        close(peer);
                    }
                }
            }
        }
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

bool can_act_as_another_user() {
    return geteuid() == 0;
}

// The environment for this test's own private folder.
struct OwnFolders {
    OwnFolders() {
        unsetenv("XDG_RUNTIME_DIR");
        setenv("XDG_STATE_HOME", (state / "state").c_str(), 1);
    }
    test::TempDir state;
};

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void theFolderIsThisUsersAlone();
    void aSocketBoundByAnotherUserGetsNothing();
    void aPeerOfAnotherUserIsNeverTalkedTo();
    void aSocketThatCannotListenIsReported();
};

void SingleInstanceTest::theFolderIsThisUsersAlone() {
    OwnFolders folders;
    const QString own =
        QString::fromStdString((folders.state / "state" / "movara" / "run").string());
    QCOMPARE(instance_dir(), own);
    struct stat st {};
    QCOMPARE(lstat(own.toLocal8Bit().constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
    QCOMPARE(st.st_uid, getuid());
    QVERIFY(!instance_lock_path(QStringLiteral("k")).startsWith(QStringLiteral("/tmp/k")));
    QCOMPARE(instance_socket_path(QStringLiteral("k")), own + QStringLiteral("/k.socket"));

    // A folder opened up to others is narrowed again; a runtime folder that is not this
    // user's alone is passed over.
    chmod(own.toLocal8Bit().constData(), 0777);
    QCOMPARE(instance_dir(), own);
    QCOMPARE(lstat(own.toLocal8Bit().constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
    const fs::path runtime = folders.state / "runtime";
    fs::create_directory(runtime);
    chmod(runtime.c_str(), 0755);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    QCOMPARE(instance_dir(), own); // open to others
    chmod(runtime.c_str(), 0700);
    QCOMPARE(instance_dir(), QString::fromStdString(runtime.string()));
    if (can_act_as_another_user()) {
        QCOMPARE(chown(runtime.c_str(), kNobody, kNobody), 0);
        QCOMPARE(instance_dir(), own); // someone else's
    }
    unsetenv("XDG_RUNTIME_DIR");

    // A link where the folder should be leads nowhere: no guard rather than another
    // user's folder.
    fs::remove(fs::path(own.toStdString()));
    fs::create_directory_symlink(folders.state.path(), own.toStdString());
    QCOMPARE(instance_dir(), QString());
}

void SingleInstanceTest::aSocketBoundByAnotherUserGetsNothing() {
    if (!can_act_as_another_user()) {
        QSKIP("needs root to play another user (setuid to 65534)");
    }
    OwnFolders folders;
    const QString key = QStringLiteral("movara-other-user-%1").arg(getpid());
    // The places an attacker would bind first: the shared temporary folder under the
    // key, and the private folder itself.
    OtherUser other({(fs::temp_directory_path() / key.toStdString()).string(),
                     instance_socket_path(key).toStdString()});
    QCOMPARE(other.line(), std::string("bound"));
    QVERIFY(other.line().rfind("refused", 0) == 0);

    SingleInstance first(key);
    QVERIFY(first.claim());
    QVERIFY(first.listening());
    QVERIFY(first.error().isEmpty());
    QStringList received;
    connect(&first, &SingleInstance::filesReceived, this,
            [&](const QStringList& files) { received += files; });

    // A second start of the program hands its file to the first, not to the other user.
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MOVARA_INSTANCE_KEY"), key);
    second.setProcessEnvironment(env);
    second.start(QString::fromStdString((test::program_dir() / "movara").string()),
                 {QStringLiteral("/media/private/holiday.mp4")});
    QVERIFY(second.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(received, QStringList{QStringLiteral("/media/private/holiday.mp4")});
    QCOMPARE(other.connections(), std::string("0"));
    fs::remove(fs::temp_directory_path() / key.toStdString());
}

void SingleInstanceTest::aPeerOfAnotherUserIsNeverTalkedTo() {
    if (!can_act_as_another_user()) {
        QSKIP("needs root to play another user (setuid to 65534)");
    }
    test::TempDir open_folder;
    chmod(open_folder.path().c_str(), 0777);
    const std::string path = (open_folder / "listener").string();
    OtherUser other({path});
    QCOMPARE(other.line(), std::string("bound"));
    QLocalSocket to_other;
    to_other.connectToServer(QString::fromStdString(path));
    QVERIFY(to_other.waitForConnected(5000));
    QVERIFY(!peer_is_this_user(static_cast<int>(to_other.socketDescriptor())));

    QLocalServer own;
    const QString own_path = QString::fromStdString((open_folder / "own").string());
    QVERIFY(own.listen(own_path));
    QLocalSocket to_own;
    to_own.connectToServer(own_path);
    QVERIFY(to_own.waitForConnected(5000));
    QVERIFY(peer_is_this_user(static_cast<int>(to_own.socketDescriptor())));
}

// A socket name longer than the system takes: the instance runs, but says that later
// starts cannot reach it instead of keeping quiet.
void SingleInstanceTest::aSocketThatCannotListenIsReported() {
    OwnFolders folders;
    SingleInstance first(QStringLiteral("k").repeated(200));
    QVERIFY(first.claim());
    QVERIFY(!first.listening());
    QVERIFY2(first.error().contains(QStringLiteral("cannot listen")), qPrintable(first.error()));
}

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
