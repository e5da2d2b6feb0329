#pragma once
// Running the engine in tests: a listener that records every notification, a run
// helper that waits for the end of all tasks, and ffprobe as an independent reader
// of what the engine wrote.

#include "media/engine.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace movara::test {

struct ProgressCall {
    int task = 0;
    int64_t current_us = 0;
    int64_t total_us = 0;
};

// Records the notifications; every function runs on the worker thread.
class RecordingListener : public media::EngineListener {
public:
    void progress(int task, int64_t current_us, int64_t total_us) override;
    void preview(int task, const media::RgbPicture& picture) override;
    void frame_hook(int task, const media::RgbPictureView& picture) override;
    void end(const media::TTerminateInfo& info) override;

    // Waits for the end notification with task -1; false on timeout.
    bool wait_all_ended(std::chrono::seconds timeout = std::chrono::seconds(60));
    // Waits until the frame hook has seen at least `count` pictures, or all tasks
    // have ended; false when fewer were seen.
    bool wait_hooks(int count, std::chrono::seconds timeout = std::chrono::seconds(30));
    // Waits until a progress call reports at least `current_us`; false on timeout.
    bool wait_progress(int64_t current_us, std::chrono::seconds timeout = std::chrono::seconds(30));

    std::vector<ProgressCall> progress_calls() const;
    std::vector<media::TTerminateInfo> ends() const;
    int preview_count() const;
    media::RgbPicture last_preview() const;
    int hook_count() const;
    std::vector<std::pair<int, int>> hook_sizes() const; // distinct sizes seen
    std::vector<std::thread::id> hook_threads() const;   // distinct threads seen
    int notification_count() const;
    // Progress ('p') and end ('e') notifications in the order they came, with their task.
    std::vector<std::pair<char, int>> sequence() const;

    // What the hook does to each picture; runs on the worker thread.
    std::function<void(int task, const media::RgbPictureView&)> on_hook;
    // Called on the worker thread at every progress call.
    std::function<void()> on_progress;
    // The same, with the position the call reports.
    std::function<void(int64_t current_us)> on_progress_at;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ProgressCall> progress_;
    std::vector<media::TTerminateInfo> ends_;
    int previews_ = 0;
    media::RgbPicture last_preview_;
    int hooks_ = 0;
    std::vector<std::pair<int, int>> hook_sizes_;
    std::vector<std::thread::id> hook_threads_;
    int notifications_ = 0;
    std::vector<std::pair<char, int>> sequence_;
};

// A fresh engine from the media layer.
std::unique_ptr<media::Engine> make_engine();

// Queues one task (input -> output) on `engine` and runs it to its end. Returns the
// end notification of task 0, or an info with error_text saying why it could not
// start.
media::TTerminateInfo convert(const std::filesystem::path& input, const media::InputOptions& in,
                              const std::filesystem::path& output, const media::OutputOptions& out,
                              RecordingListener* listener = nullptr);

// One stream as ffprobe describes it.
struct ProbedStream {
    std::string codec_type;
    std::string codec_name;
    std::string codec_tag;
    int width = 0;
    int height = 0;
    std::string sample_aspect_ratio;
    std::string display_aspect_ratio;
    int sample_rate = 0;
    int channels = 0;
    double duration = -1;
    int64_t bit_rate = 0;
    std::string avg_frame_rate; // "25/1"
};

struct ProbedFile {
    bool ok = false; // ffprobe read the file
    std::string format_name;
    double duration = -1; // the container's, else the end of the last packet
    std::vector<ProbedStream> streams;
    const ProbedStream* stream(const std::string& type) const;
};

ProbedFile ffprobe(const std::filesystem::path& file);

// Presentation times in seconds of the packets of the first stream of `type` ("v"
// or "a"), in file order.
std::vector<double> ffprobe_packet_times(const std::filesystem::path& file,
                                         const std::string& type);

// Pictures of the first video stream, decoded and counted by ffprobe.
int ffprobe_frame_count(const std::filesystem::path& file);

// Average luma (0..255) of every decoded picture of the area w x h at x, y (the
// whole picture when w is 0), through FFmpeg's signalstats.
std::vector<double> ffprobe_luma(const std::filesystem::path& file, int x = 0, int y = 0, int w = 0,
                                 int h = 0);

// Loudness of the sound in dB (RMS over the whole file), through FFmpeg's astats.
double ffprobe_rms_db(const std::filesystem::path& file);

// The pitch of a pure tone on sound track `track` (0 = the first), in Hz: half the
// rate at which its first channel crosses zero after the first 0.1 s (where a cut
// tone's click lies), through FFmpeg's astats. 0 when the track cannot be read.
double ffprobe_tone_hz(const std::filesystem::path& file, int track);

// One entry of the first stream of `type` ("v" or "a") as ffprobe writes it
// ("pix_fmt", "profile", "level", "field_order"); empty when there is none.
std::string ffprobe_stream_value(const std::filesystem::path& file, const std::string& type,
                                 const std::string& entry);

// The display rotation of the first video stream as ffprobe reads its display matrix
// ("90", "-90"); empty when the stream carries none.
std::string ffprobe_rotation(const std::filesystem::path& file);

// How FFmpeg's interlace detector (idet) classifies the decoded pictures.
struct FieldCounts {
    int interlaced = 0; // top or bottom field first
    int progressive = 0;
};
FieldCounts ffprobe_fields(const std::filesystem::path& file);

// The active picture inside black bands, as FFmpeg's crop detector finds it in the
// last picture: width and height; 0 x 0 when nothing was read.
std::pair<int, int> ffprobe_active_size(const std::filesystem::path& file);

// The tracks, chapters and global tags of a file as ffprobe reads them.
struct ProbedTrack {
    std::string codec_type; // "video", "audio", "subtitle", "data"
    std::string codec_name;
    std::string language; // empty when untagged
    bool is_default = false;
    bool forced = false;
    std::string avg_frame_rate;
};
struct ProbedChapter {
    std::string title;
    double start = 0, end = 0; // seconds
};
struct ProbedMarks {
    std::vector<ProbedTrack> tracks;
    std::vector<ProbedChapter> chapters;
    std::map<std::string, std::string> tags; // keys in lower case
    std::vector<const ProbedTrack*> of_type(const std::string& type) const;
};
ProbedMarks ffprobe_marks(const std::filesystem::path& file);

// The events of subtitle track `track` (0 = the first), decoded by ffmpeg as a
// player reads them and written out as SubRip: times in seconds, the lines' text.
struct SubtitleEvent {
    double start = 0, end = 0;
    std::string text;
};
std::vector<SubtitleEvent> subtitle_events(const std::filesystem::path& file, int track);

// For each picture, the largest difference of brightness (0..255) between the
// pictures of two files, decoded side by side.
std::vector<int> ffprobe_changed_most(const std::filesystem::path& a,
                                      const std::filesystem::path& b);

// Output of a command line.
std::string run_command(const std::string& command);
// The last non-empty line of a text (the running totals of ffprobe's statistics).
std::string last_line(const std::string& text);

} // namespace movara::test
