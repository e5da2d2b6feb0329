#pragma once
// What this machine offers a conversion run: the processors this process may run on
// (its affinity mask, so that a program started under `taskset` counts only those)
// and the memory still available for new work.

#include <cstdint>

namespace movara {

struct MachineFacts {
    int cores = 1;
    int64_t available_memory = 0; // bytes; 0 when the system does not say
};

// Read each time it is asked: the cores from sched_getaffinity, the memory from
// MemAvailable of /proc/meminfo. At least one core.
MachineFacts this_machine();

} // namespace movara
