// Compiled into every window test. QtTest joins its watchdog thread, and Qt its painting
// pool's threads, as the program ends; a joined thread can still be running its last
// steps, where Qt frees that thread's data (152 bytes), when the leak checker looks at
// exit, and the checker then reports that data as lost although the thread is about to
// free it. The leak checker's exit handler was registered first, so it runs last: this
// one, registered later, runs before it and waits until the number of the process's
// threads has stopped falling, for a moment at most.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

int thread_count() {
    std::error_code ec;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end;
         it.increment(ec)) {
        ++count;
    }
    return count;
}

void let_ending_threads_end() {
    using namespace std::chrono_literals;
    constexpr auto kStep = 2ms;
    constexpr int kSteadySteps = 10; // 20 ms without a thread ending
    constexpr int kMostSteps = 250;  // half a second at most
    int last = thread_count();
    int steady = 0;
    for (int step = 0; step < kMostSteps && steady < kSteadySteps; ++step) {
        std::this_thread::sleep_for(kStep);
        const int now = thread_count();
        steady = now < last ? 0 : steady + 1;
        last = now;
    }
}

[[maybe_unused]] const bool registered = std::atexit(let_ending_threads_end) == 0;

} // namespace
