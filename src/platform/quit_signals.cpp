/*
 * Turns SIGTERM and SIGINT into a Qt signal by way of a pipe. The handler writes one byte, the
 * notifier wakes the event loop, and drain() empties the pipe and emits. The pipe is a file-level
 * global because a signal handler receives no object pointer.
 */
#include "platform/quit_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace movara {

namespace {

int g_pipe[2] = {-1, -1};

// Runs in signal context: write(2) is async-signal-safe; errno is kept for the code
// the signal interrupted.
void on_quit_signal(int signal) {
    const int saved = errno;
    const char number = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &number, 1);
    errno = saved;
}

void set_handler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    // Non-blocking at both ends: a full pipe cannot hang the handler, and drain() stops once the
    // pipe is empty.
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return; // the default actions stay: the signals still end the program
    }
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::drain);
    set_handler(SIGTERM, on_quit_signal);
    set_handler(SIGINT, on_quit_signal);
}

QuitSignals::~QuitSignals() {
    if (notifier_ == nullptr) {
        return;
    }
    // The default actions return before the pipe closes, so no later signal runs the handler on a
    // closed descriptor.
    set_handler(SIGTERM, SIG_DFL);
    set_handler(SIGINT, SIG_DFL);
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitSignals::drain() {
    char numbers[16];
    ssize_t got = 0;
    int last = 0;
    // Signals that pile up are merged into one request carrying the number that arrived last.
    while ((got = read(g_pipe[0], numbers, sizeof numbers)) > 0) {
        last = numbers[got - 1];
    }
    if (last != 0) {
        requested_ = true;
        emit quitRequested(last);
    }
}

} // namespace movara
