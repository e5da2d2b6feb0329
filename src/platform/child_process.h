#pragma once
// A program of ours started as a child process whose stdin and stdout are one end of a
// socket pair, the other end being ours: bytes written here are its input, what it
// writes comes back here. Its stderr is ours. Plain POSIX (posix_spawn, socketpair,
// kill, waitpid).
//
// The child runs in a process group of its own, so that a Ctrl-C at the terminal or a
// signal to our group reaches only us and we decide what the child does; a child
// learns that we are gone from the end of its input.
//
// Threads: write() and kill() may be called from any thread, also while another
// thread reads or waits; read() and wait() from one thread.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace movara {

// How a child ended.
struct ChildExit {
    bool exited = false;    // it returned from main or called exit: `code` holds the status
    int code = 0;           // exit status, or the signal that ended it
    bool signalled = false; // a signal ended it: `code` is the signal's number
};

class ChildProcess {
public:
    // Starts `program` with `args` (argv[1] on). Null with `error` saying why when it
    // cannot be started (not there, not executable, no processes left).
    static std::unique_ptr<ChildProcess>
    start(const std::string& program, const std::vector<std::string>& args, std::string& error);
    // Kills a child that still runs, and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Writes all of `bytes` to the child's input; false when the child has gone (never
    // a SIGPIPE).
    bool write(std::string_view bytes);
    // Reads what the child wrote, waiting for it: the count, 0 when the child closed
    // its output (it ended), -1 on an error.
    long read(char* buffer, std::size_t size);
    // Ends the child at once (SIGKILL); nothing when it has been reaped.
    void kill();
    // Waits for the child to end and reaps it; the same answer on every later call.
    ChildExit wait();

    pid_t pid() const { return pid_; }

private:
    ChildProcess(pid_t pid, int socket) : pid_(pid), socket_(socket) {}

    pid_t pid_;
    int socket_;
    std::mutex mutex_; // guards reaped_ against kill() from another thread
    bool reaped_ = false;
    ChildExit exit_;
    std::mutex writing_;
};

// Whether `path` is a file this process may execute.
bool is_executable_file(const std::string& path);

} // namespace movara
