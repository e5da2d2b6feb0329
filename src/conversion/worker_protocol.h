#pragma once
// What a conversion worker process and its owner say to each other over the worker's
// stdin and stdout: frames of a 4-byte kind and a 4-byte payload length (both
// little-endian) followed by the payload. The owner sends one task and then commands;
// the worker sends progress, preview pictures, "held" after a pause took hold, and the
// task's end. Plain C++, no Qt, no file descriptors: the bytes are the caller's to move.
//
// Every reader here takes bytes that another process wrote and refuses anything that
// is not exactly what the writer makes (a short or long payload, an unknown kind, a
// length over kMaxPayload, a value out of its range), never reading past what it got.

#include "effects/frame_effects.h"
#include "media/engine.h"
#include "media/picture.h"
#include "media/task_options.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace movara::worker {

enum class Kind : uint32_t {
    // To the worker.
    Task = 1,    // a WorkerTask; the first frame, and only once
    Pause = 2,   // no payload
    Resume = 3,  // no payload
    Stop = 4,    // no payload: end the task, keeping what was written
    Preview = 5, // one byte, 0 or 1: preview pictures off or on
    // From the worker.
    Progress = 16, // current_us and total_us, 8 bytes each
    Picture = 17,  // a small preview picture
    Held = 18,     // no payload: every thread of the task is paused
    End = 19,      // the task's TTerminateInfo
};

// The largest payload either side accepts: far above a task or a preview picture,
// far below what would hurt to hold.
inline constexpr uint32_t kMaxPayload = 16u << 20;
inline constexpr std::size_t kHeaderSize = 8;
// Preview pictures are cut down to fit this box before they are sent.
inline constexpr int kPictureMaxWidth = 640;
inline constexpr int kPictureMaxHeight = 480;

// What a task's frame hook applies: the effects of its job and the old film's lines
// and random numbers as the run had them when the task started.
struct WorkerEffects {
    media::FrameEffectSettings settings;
    std::vector<media::TOLDLine> scratch_lines;
    int32_t scratch_width = 0;
    uint64_t seed = 1;
    std::string film_file; // the film texture; empty for none
};

struct WorkerInput {
    std::string file;
    media::InputOptions options;
};

// One task as plain data: what the engine's AddTask, AddInputFile and SetOutputFile
// were given, and how to run it.
struct WorkerTask {
    std::vector<WorkerInput> inputs; // at least one
    std::string output_file;
    media::OutputOptions output;
    std::optional<WorkerEffects> effects; // nothing: the frame hook changes nothing
    media::ThreadPriority priority = media::ThreadPriority::Normal;
    bool preview = false;
};

struct ProgressReport {
    int64_t current_us = 0;
    int64_t total_us = 0;
};

// One whole frame taken off the byte stream.
struct Frame {
    Kind kind = Kind::Task;
    std::string payload;
};

// The frames of each message, header included.
std::string task_frame(const WorkerTask& task);
std::string command_frame(Kind kind); // Pause, Resume, Stop, Held: no payload
std::string preview_frame(bool on);
std::string progress_frame(const ProgressReport& progress);
std::string picture_frame(const media::RgbPicture& picture);
std::string end_frame(const media::TTerminateInfo& info);

// Payload readers: nothing unless the payload is exactly one well-formed message.
std::optional<WorkerTask> read_task(std::string_view payload);
std::optional<bool> read_preview(std::string_view payload);
std::optional<ProgressReport> read_progress(std::string_view payload);
std::optional<media::RgbPicture> read_picture(std::string_view payload);
std::optional<media::TTerminateInfo> read_end(std::string_view payload);

// Cuts a byte stream into frames. Bytes go in as they arrive; next() hands out each
// whole frame once. A header with an unknown kind or a length over kMaxPayload breaks
// the stream for good: nothing after it can be trusted to start a frame.
class FrameSplitter {
public:
    void append(std::string_view bytes);
    std::optional<Frame> next();
    bool broken() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // Bytes received that do not make a whole frame yet.
    std::size_t pending() const { return buffer_.size() - start_; }

private:
    std::string buffer_;
    std::size_t start_ = 0;
    std::string error_;
};

// A preview picture cut down to fit kPictureMaxWidth x kPictureMaxHeight, its aspect
// kept, each pixel the mean of the source pixels it covers; a picture that fits is
// copied as it is.
media::RgbPicture small_picture(const media::RgbPicture& picture);

} // namespace movara::worker
