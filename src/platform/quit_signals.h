#pragma once
// SIGTERM and SIGINT (a logout, `kill`, Ctrl+C in the starting terminal) as a request
// to quit, delivered on the GUI thread. The handler only writes the signal's number
// into a pipe; a socket notifier reads it in the event loop, where quitting is safe.

#include <QObject>

class QSocketNotifier;

namespace movara {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers for the life of this object; one object per process.
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // Whether a signal has arrived since start-up.
    bool requested() const { return requested_; }

signals:
    // A quit signal arrived (GUI thread); `signal` is its number.
    void quitRequested(int signal);

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
    bool requested_ = false;
};

} // namespace movara
