#pragma once
// How many tasks a run converts at once when the user leaves it to the program
// ("Automatic"): what each queued task asks of the machine, judged from its encoders
// and picture size, against the cores this process may use and the memory still
// free. Pure functions.

#include "media/task_options.h"
#include "platform/machine.h"

#include <cstdint>
#include <span>

namespace movara {

// What one task keeps busy while it converts.
struct TaskDemand {
    double cores = 1.0; // processors it keeps busy, alone on the machine
    int64_t memory = 0; // bytes it holds at its peak, its worker process included
    bool operator==(const TaskDemand&) const = default;
};

// The demand of a task writing `options` on a machine of `cores`. The picture size is
// the options' frame_size, else the source's (0 x 0 when not known either).
// Encoders that thread themselves (x264, x265, SVT-AV1, libaom, libvpx) keep more
// cores busy the larger the picture (1 to 4 on average over a file), never more than
// three quarters of the machine, since reading, decoding and writing a file run in
// series; every other
// video encoder keeps about one core busy with the decoding beside it, so three of
// them share a pair of cores; sound alone, or streams copied, far less.
TaskDemand task_demand(const media::OutputOptions& options, int source_width, int source_height,
                       int cores);

// How many of `tasks` to run at once: enough that the queue's average demand fills
// every core, never so many that the hungriest task, that many times over, would
// take more than three quarters of the available memory (when the system says what
// is available), never more than there are tasks, and at least one.
int automatic_simultaneous(const MachineFacts& machine, std::span<const TaskDemand> tasks);

} // namespace movara
