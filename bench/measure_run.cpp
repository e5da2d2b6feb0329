// measure-run: runs a command and prints its wall time in seconds, and its peak
// resident memory in kilobytes and CPU time in seconds (user plus system, all its
// threads), both taken from the kernel's accounting of the child:
//   measure-run [-o FILE] COMMAND [ARG...]
// prints "wall_s max_rss_kb exit_status cpu_s" on stdout (or into FILE), the command's
// own output is left alone. The CPU time comes last so that readers of the first three
// fields keep working. Only the child itself is counted, with the children it waited
// for (rusage of wait4); a grandchild left running is not.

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
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    std::fprintf(out, "%.3f %ld %d %.3f\n", wall, usage.ru_maxrss, exit_status, cpu);
    if (out != stdout) {
        std::fclose(out);
    }
    return exit_status;
}
