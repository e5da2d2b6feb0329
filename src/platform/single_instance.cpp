#include "platform/single_instance.h"

#include "platform/instance_lock.h"

#include <QLocalSocket>
#include <QThread>

namespace movara {

namespace {
constexpr char kActivate[] = "activate\n";
constexpr char kAcknowledged[] = "ok\n";
// A first instance that is still starting has its lock but may not listen yet.
constexpr int kConnectAttempts = 20;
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

bool SingleInstance::claim() {
    lock_ = std::make_unique<QLockFile>(instance_lock_path(key_));
    lock_->setStaleLockTime(0); // only a dead owner's lock is stale, never a slow one
    if (!lock_->tryLock(0)) {
        if (lock_->error() == QLockFile::LockFailedError) {
            notified_ = notifyPrimary();
            return false;
        }
        // The lock cannot be written at all (read-only runtime folder): run without
        // the guard rather than refuse to start.
        return true;
    }
    QLocalServer::removeServer(key_); // a socket left behind by a crashed instance
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(key_);
    return true;
}

bool SingleInstance::notifyPrimary() {
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(key_);
        if (socket.waitForConnected(500)) {
            socket.write(kActivate);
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
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                return;
            }
            if (socket->readLine() == kActivate) {
                socket->write(kAcknowledged);
                socket->flush();
                emit activationRequested();
            }
        });
    }
}

} // namespace movara
