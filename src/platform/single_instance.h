#pragma once
// One Movara per user session. The first instance holds a lock file and listens on a
// local socket beside it, both in the user's private runtime folder (instance_lock.h);
// a later start finds the lock taken, hands the files of its command line to the first
// instance over the socket, asks it to bring its main window forward, and ends without
// creating a window of its own. Each side checks that the other runs as the same user
// before a word is read or written.
//
// The uninstaller tells a running Movara by this lock, "<runtime folder>/<key>.lock",
// with code of its own: keep the two in step.
//
// On the socket, one request per line: "open <percent-encoded path>" for each file,
// then "activate"; the first instance answers "ok".

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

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
    // it has then been handed `files` and asked to come forward (when it could be
    // reached).
    bool claim(const QStringList& files = {});

    // For a second instance: whether the first one acknowledged the request.
    bool notified() const { return notified_; }
    // For a first instance: whether later starts can reach it.
    bool listening() const { return server_.isListening(); }
    // What went wrong with the guard (also written to standard error); empty when
    // nothing did.
    const QString& error() const { return error_; }

signals:
    // A later start handed over the files of its command line (absolute paths).
    void filesReceived(const QStringList& files);
    // A later start asked this instance to restore, raise and activate its window.
    void activationRequested();

private:
    bool notifyPrimary(const QStringList& files);
    void onNewConnection();

    QString key_;
    QString socket_path_;
    QString error_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    bool notified_ = false;
};

} // namespace movara
