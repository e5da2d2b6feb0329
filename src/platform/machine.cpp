/*
 * Reports the processors and memory open to a conversion, falling back to one core and zero bytes
 * when the system gives no usable answer.
 */
#include "platform/machine.h"

#include <sched.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace movara {

namespace {

int usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return count;
        }
    }
    // hardware_concurrency may return 0 when the count is unknown.
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? static_cast<int>(all) : 1;
}

int64_t available_memory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        if (line.rfind("MemAvailable:", 0) == 0) {
            // 13 is the length of "MemAvailable:". The number is in KiB, so 2048 becomes 2097152
            // bytes.
            std::istringstream fields(line.substr(13));
            int64_t kib = 0;
            if (fields >> kib && kib > 0) {
                return kib * 1024;
            }
            return 0;
        }
    }
    return 0;
}

} // namespace

MachineFacts this_machine() {
    return {usable_cores(), available_memory()};
}

} // namespace movara
