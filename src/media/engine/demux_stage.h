#pragma once
// The reading stage of a task: packets of one input, in file order, handed on until
// the output needs no more of them or the file ends. Runs on the worker thread.

#include "media/engine/input_file.h"
#include "media/engine/task_control.h"
#include "media/result.h"

#include <functional>

namespace movara::media {

struct DemuxEnd {
    bool stopped = false; // the user stopped the task between two packets
};

// Reads `in` and calls `route` with every packet (unreferenced afterwards) until
// `done()` says the output has all it wants or the file ends. A damaged or cut-off
// file ends where it can no longer be read, as the ffmpeg command does. Pause and
// stop hold between two packets.
Result<DemuxEnd> demux(InputFile& in, TaskControl& control, const std::function<bool()>& done,
                       const std::function<Status(AVPacket*)>& route);

} // namespace movara::media
