// measure-run: runs a command and prints its wall time in seconds and its peak
// resident memory in kilobytes, taken from the kernel's accounting of the child:
//   measure-run [-o FILE] COMMAND [ARG...]
// prints "wall_s max_rss_kb exit_status" on stdout (or into FILE), the command's own
// output is left alone.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    int first = 1;
    const char* report = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "-o") == 0) {
        report = argv[2];
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: measure-run [-o FILE] COMMAND [ARG...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 2;
    }
    if (pid == 0) {
        execvp(argv[first], argv + first);
        std::perror(argv[first]);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::FILE* out = report != nullptr ? std::fopen(report, "w") : stdout;
    if (out == nullptr) {
        std::perror(report);
        return 2;
    }
    std::fprintf(out, "%.3f %ld %d\n", wall, usage.ru_maxrss, exit_status);
    if (out != stdout) {
        std::fclose(out);
    }
    return exit_status;
}
