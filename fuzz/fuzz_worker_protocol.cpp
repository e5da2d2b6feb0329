// The conversation with a worker process as a broken or hostile peer could write it:
// the stream is cut into frames in pieces of every size, and each frame is read by the
// reader of its kind. Nothing crashes, and whatever a reader accepts is exactly what
// the writer makes of it again (one form per message, so nothing is read loosely).

#include "conversion/worker_protocol.h"
#include "scratch_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace movara::worker;

std::string payload_of(const std::string& frame) {
    return frame.substr(kHeaderSize);
}

void read_frame(const Frame& frame) {
    switch (frame.kind) {
    case Kind::Task:
        if (const auto task = read_task(frame.payload)) {
            FUZZ_CHECK(!task->inputs.empty());
            FUZZ_CHECK(payload_of(task_frame(*task)) == frame.payload);
        }
        break;
    case Kind::Preview:
        if (const auto on = read_preview(frame.payload)) {
            FUZZ_CHECK(payload_of(preview_frame(*on)) == frame.payload);
        }
        break;
    case Kind::Progress:
        if (const auto progress = read_progress(frame.payload)) {
            FUZZ_CHECK(payload_of(progress_frame(*progress)) == frame.payload);
        }
        break;
    case Kind::Picture:
        if (const auto picture = read_picture(frame.payload)) {
            FUZZ_CHECK(picture->pixels.size() == static_cast<std::size_t>(picture->width) *
                                                     static_cast<std::size_t>(picture->height) * 3);
            FUZZ_CHECK(payload_of(picture_frame(*picture)) == frame.payload);
            (void)small_picture(*picture);
        }
        break;
    case Kind::End:
        if (const auto end = read_end(frame.payload)) {
            FUZZ_CHECK(!(end->finished && end->exception));
            FUZZ_CHECK(payload_of(end_frame(*end)) == frame.payload);
        }
        break;
    case Kind::Pause:
    case Kind::Resume:
    case Kind::Stop:
    case Kind::Held:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte says how the stream arrives: in pieces of 1 to 256 bytes.
    const std::size_t piece = std::size_t{data[0]} + 1;
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    FrameSplitter splitter;
    std::size_t handed = 0;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        splitter.append(stream.substr(at, piece));
        while (auto frame = splitter.next()) {
            handed += kHeaderSize + frame->payload.size();
            read_frame(*frame);
        }
    }
    FUZZ_CHECK(splitter.broken() || handed + splitter.pending() == stream.size());
    return 0;
}
