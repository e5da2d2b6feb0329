#pragma once
// One Movara per user session. The first instance holds a lock file and listens on a
// local socket named after the lock; a later start finds the lock taken, asks the
// first instance over the socket to bring its main window forward, and ends without
// creating a window of its own.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace movara {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `key` names the lock and the socket; MOVARA_INSTANCE_KEY overrides the default
    // so tests can run beside a user's Movara.
    explicit SingleInstance(QString key = defaultKey(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultKey();

    // True when this process is now the one instance. False when another one runs;
    // it has then been asked to come forward (when it could be reached).
    bool claim();

    // For a second instance: whether the first one acknowledged the request.
    bool notified() const { return notified_; }

signals:
    // A later start asked this instance to restore, raise and activate its window.
    void activationRequested();

private:
    bool notifyPrimary();
    void onNewConnection();

    QString key_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    bool notified_ = false;
};

} // namespace movara
