#pragma once
// The stream copy stage: packets of an input stream written to the output unchanged
// but for their time stamps. Runs on the worker thread.

#include "media/engine/input_file.h"
#include "media/engine/output_file.h"
#include "media/engine/task_timeline.h"
#include "media/result.h"

namespace movara::media {

class StreamCopy {
public:
    // A new input begins: its video is copied from its first key picture on.
    void begin_input() { key_seen_ = false; }

    // Writes `pkt` of `in`'s video or audio stream as output stream `out_index`, or
    // drops it when it lies outside the output's window or before the first key
    // picture.
    Status copy(AVPacket* pkt, const InputFile& in, bool video, int out_index,
                TaskTimeline& timeline, OutputFile& output);

private:
    bool key_seen_ = false;
};

} // namespace movara::media
