/*
 * Decides by a lock file whether this process is the first instance. The winner listens on a local
 * socket; a loser connects to it, sends its files and an activate line, and waits for the
 * acknowledgement. claim() drives both sides, and onNewConnection() answers later starts from the
 * event loop.
 */
#include "platform/single_instance.h"

#include "platform/instance_lock.h"

#include <QLocalSocket>
#include <QThread>

#include <memory>
#include <utility>

namespace movara {

namespace {
constexpr char kActivate[] = "activate\n";
constexpr char kOpen[] = "open ";
constexpr char kAcknowledged[] = "ok\n";
// A first instance that is still starting has its lock but may not listen yet.
constexpr int kConnectAttempts = 20;
// Together with 20 attempts this gives the first instance about two seconds of pauses in which to
// start listening.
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
    lock_ = std::make_unique<QLockFile>(instance_lock_path(key_));
    lock_->setStaleLockTime(0); // only a dead owner's lock is stale, never a slow one
    if (!lock_->tryLock(0)) {
        if (lock_->error() == QLockFile::LockFailedError) {
            notified_ = notifyPrimary(files);
            return false;
        }
        // The lock cannot be written at all (read-only runtime folder): run without
        // the guard rather than refuse to start.
        return true;
    }
    // Only safe after the lock is won: before that, the socket could belong to a running instance.
    QLocalServer::removeServer(key_); // a socket left behind by a crashed instance
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(key_);
    return true;
}

bool SingleInstance::notifyPrimary(const QStringList& files) {
    QByteArray request;
    for (const QString& file : files) {
        // Encoding turns a newline in a file name into %0A, so each path stays on one line;
        // slashes are left readable.
        request += kOpen + file.toUtf8().toPercentEncoding("/") + '\n';
    }
    request += kActivate;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(key_);
        if (socket.waitForConnected(500)) {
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
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // One list per connection, shared with the lambda because a request may arrive over
        // several readyRead signals.
        auto files = std::make_shared<QStringList>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, files] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine();
                if (line.startsWith(kOpen) && line.endsWith('\n')) {
                    // sizeof counts the terminating zero, so the prefix is 6 - 1 = 5 bytes; "open
                    // /a%20b\n" loses these and its newline and decodes to "/a b".
                    files->append(QString::fromUtf8(QByteArray::fromPercentEncoding(
                        line.mid(int(sizeof kOpen) - 1).chopped(1))));
                } else if (line == kActivate) {
                    // Answered before the signals are emitted, so slow receivers do not use up the
                    // 2000 ms the other process waits.
                    socket->write(kAcknowledged);
                    socket->flush();
                    if (!files->isEmpty()) {
                        // The exchange empties the list, so a second activate on this connection
                        // does not deliver the same files again.
                        emit filesReceived(std::exchange(*files, {}));
                    }
                    emit activationRequested();
                }
            }
        });
    }
}

} // namespace movara
