#pragma once
// What the input options of a task mean in FFmpeg terms, checked when the input is
// added.

#include "media/ff/ff_handles.h"
#include "media/task_options.h"

#include <string>

namespace movara::media {

struct InputPlan {
    std::string file;                      // UTF-8 path
    const AVInputFormat* format = nullptr; // null = detect
    int64_t seek_us = 0;                   // fast seek before reading
    bool no_video = false;                 // "vn=1": the input's video is ignored
    bool no_audio = false;                 // "an=1"
    ff::Dictionary demuxer_options;        // the other option lines
};

// Fills `plan`; false with `error` for a forced format that does not exist, a bad
// option line or no file name.
bool make_input_plan(const std::string& input_file, const InputOptions& options, InputPlan& plan,
                     std::string& error);

} // namespace movara::media
