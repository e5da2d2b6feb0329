/*
 * Decides by a lock file whether this process is the one instance, and carries requests from later
 * starts over a local socket. claim() comes first: with the lock it opens the server, and without
 * it notifyPrimary() sends the files and waits for the answer. On the other side onNewConnection()
 * collects the lines of each connection and turns them into signals, which takes a running event
 * loop. When the guard cannot be set up, the program still starts and error_ says why.
 */
#include "platform/single_instance.h"

#include "platform/instance_lock.h"

#include <QLocalSocket>
#include <QThread>

#include <cstdio>

#include <memory>
#include <utility>

namespace movara {

namespace {
// This and the answer include their newline because they are compared with whole lines as
// received.
constexpr char kActivate[] = "activate\n";
constexpr char kOpen[] = "open ";
constexpr char kAcknowledged[] = "ok\n";
// A first instance that is still starting has its lock but may not listen yet.
constexpr int kConnectAttempts = 20;
// If connecting fails at once, 20 attempts with this pause last about 2 seconds; if each also uses
// up its 500 ms limit, about 12.
constexpr int kConnectPauseMs = 100;
} // namespace

SingleInstance::SingleInstance(QString key, QObject* parent)
    : QObject(parent), key_(std::move(key)) {
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultKey() {
    return instance_key();
}

bool SingleInstance::claim(const QStringList& files) {
    const QString lock_path = instance_lock_path(key_);
    socket_path_ = instance_socket_path(key_);
    // True here means "carry on", not that a lock is held.
    if (lock_path.isEmpty()) {
        error_ = QStringLiteral("no private runtime folder: Movara runs without its "
                                "single-instance guard");
        std::fprintf(stderr, "movara: %s\n", qPrintable(error_));
        return true;
    }
    // A member because destroying the QLockFile releases the lock; this object must live as long
    // as the instance does.
    lock_ = std::make_unique<QLockFile>(lock_path);
    lock_->setStaleLockTime(0); // only a dead owner's lock is stale, never a slow one
    if (!lock_->tryLock(0)) {
        // Only this error means that another process holds the lock; the others are trouble with
        // the file itself.
        if (lock_->error() == QLockFile::LockFailedError) {
            notified_ = notifyPrimary(files);
            if (!notified_) {
                std::fprintf(stderr, "movara: Movara runs (%s) but does not answer on %s\n",
                             qPrintable(lock_path), qPrintable(socket_path_));
            }
            // Also when the holder did not answer: a taken lock is enough to keep a second
            // instance from running.
            return false;
        }
        // The lock cannot be written at all (read-only runtime folder): run without
        // the guard rather than refuse to start.
        error_ = QStringLiteral("cannot write the lock %1: Movara runs without its "
                                "single-instance guard")
                     .arg(lock_path);
        std::fprintf(stderr, "movara: %s\n", qPrintable(error_));
        return true;
    }
    // The folder is ours alone; a socket there was left by a crashed instance.
    QLocalServer::removeServer(socket_path_);
    // Reached only with the lock held; removing the socket without it would cut off a running
    // instance. The option must be set before listen() to take effect.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socket_path_)) {
        error_ = QStringLiteral("cannot listen on %1 (%2): a second start will not reach "
                                "this Movara")
                     .arg(socket_path_, server_.errorString());
        std::fprintf(stderr, "movara: %s\n", qPrintable(error_));
    }
    return true;
}

bool SingleInstance::notifyPrimary(const QStringList& files) {
    QByteArray request;
    for (const QString& file : files) {
        // Encoding keeps a path on one line even if it contains a newline: "/a\nb" is sent as
        // "open /a%0Ab". Slashes stay readable.
        request += kOpen + file.toUtf8().toPercentEncoding("/") + '\n';
    }
    // Goes last, since the receiver hands over the files and answers only when it reads this line.
    request += kActivate;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socket_path_);
        if (socket.waitForConnected(500)) {
            // Never a word, not even a file name, to a listener of another user.
            if (!peer_is_this_user(static_cast<int>(socket.socketDescriptor()))) {
                std::fprintf(stderr, "movara: %s is held by another user; nothing was sent\n",
                             qPrintable(socket_path_));
                socket.abort();
                return false;
            }
            socket.write(request);
            socket.waitForBytesWritten(1000);
            bool acknowledged = socket.waitForReadyRead(2000) && socket.readAll() == kAcknowledged;
            socket.disconnectFromServer();
            return acknowledged;
        }
        QThread::msleep(kConnectPauseMs);
    }
    return false;
}

void SingleInstance::onNewConnection() {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (!peer_is_this_user(static_cast<int>(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // One list per connection, kept alive by the lambda, so files of starts that arrive
        // together do not mix.
        auto files = std::make_shared<QStringList>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, files] {
            // An incomplete line stays in the socket's buffer until more data arrives.
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine();
                // sizeof kOpen is 6 with its terminating null, so mid(5) drops "open " and
                // chopped(1) the newline: "open /a%20b\n" gives "/a b".
                if (line.startsWith(kOpen) && line.endsWith('\n')) {
                    files->append(QString::fromUtf8(QByteArray::fromPercentEncoding(
                        line.mid(int(sizeof kOpen) - 1).chopped(1))));
                } else if (line == kActivate) {
                    // Answered before the signals, because their slots may take long and the
                    // sender waits only 2 seconds.
                    socket->write(kAcknowledged);
                    socket->flush();
                    if (!files->isEmpty()) {
                        // Empties the list before any slot runs, so a second activate on this
                        // connection does not deliver the same files again.
                        emit filesReceived(std::exchange(*files, {}));
                    }
                    emit activationRequested();
                }
            }
        });
    }
}

} // namespace movara
