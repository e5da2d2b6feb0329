#pragma once
// What a file says about itself besides its streams: the global tags (title, artist,
// date, creation time, location, comment, ...) and the chapters, carried over to the
// output. Muxers that have no place for them leave them out; Matroska, WebM, MP4 and
// MOV keep both. Runs on the worker thread, before the header is written.

#include "media/engine/input_file.h"
#include "media/result.h"

#include <cstdint>
#include <string>

namespace movara::media {

// Copies the source's global tags onto the output, but for those that describe the
// old container itself (its brand, the program that wrote it), which would be false
// of the new one.
Status copy_tags(const AVFormatContext* source, AVFormatContext* output);

// The output's window on the input's own time: the decoded input skipped before
// writing and the length written (-1 = to the end).
struct ChapterWindow {
    int64_t start_us = 0;
    int64_t recording_us = -1;
};

// Copies the input's chapters onto the output, moved to the output's time (the fast
// seek and the exact skip taken off) and cut to its window; chapters wholly outside
// it are left out, and the numbering starts again at 1.
Status copy_chapters(const InputFile& input, const ChapterWindow& window, AVFormatContext* output);

// Appends one chapter [begin_us, end_us) of output time named `title`; nothing when
// the span is empty.
Status add_chapter(AVFormatContext* output, int64_t begin_us, int64_t end_us,
                   const std::string& title);

} // namespace movara::media
