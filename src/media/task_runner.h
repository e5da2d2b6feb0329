#pragma once
// Converts one task: opens its inputs, sets up the output's streams, reads the
// inputs one after another and feeds the picture and sound paths or copies packets.
// Everything here runs on the worker thread.

#include "media/audio_path.h"
#include "media/engine.h"
#include "media/input_file.h"
#include "media/output_file.h"
#include "media/queued_task.h"
#include "media/stream_events.h"
#include "media/task_control.h"
#include "media/video_path.h"

#include <chrono>
#include <memory>
#include <vector>

namespace movara::media {

class TaskRunner final : private StreamEvents {
public:
    // Runs on the worker thread.
    TaskRunner(int task_index, const QueuedTask& task, TaskControl& control,
               EngineListener* listener);

    // Runs on the worker thread. Converts the task and tells how it ended; never
    // throws.
    TTerminateInfo run();

private:
    enum class Outcome { Finished, Failed, Stopped };
    enum class Mode { None, Encode, Copy };
    using Clock = std::chrono::steady_clock;

    Outcome convert(std::string& error);
    bool prepare(std::string& error);
    bool add_encoded_stream(const AVCodecContext* encoder, int& index, std::string& error);
    bool add_copy_stream(const AVStream* source, std::string& error);
    Outcome read_input(size_t k, std::string& error);
    bool decode(AVCodecContext* decoder, const AVPacket* pkt, bool video, std::string& error);
    bool take_video_frame(AVFrame* frame, std::string& error);
    bool take_audio_frame(AVFrame* frame, std::string& error);
    bool copy_packet(AVPacket* pkt, bool video, std::string& error);
    bool inputs_done(const InputFile& in) const;
    void report_progress(bool now);
    int64_t total_us() const;

    // StreamEvents
    bool write_packet(AVPacket* pkt, AVRational time_base, std::string& error) override;
    void frame_hook(const RgbPictureView& picture) override;
    bool preview_due() override;
    void preview(const RgbPicture& picture) override;

    const int index_;
    const QueuedTask& task_;
    const OutputPlan& plan_;
    TaskControl& control_;
    EngineListener* const listener_;

    std::vector<std::unique_ptr<InputFile>> inputs_;
    OutputFile output_;
    const AVOutputFormat* format_ = nullptr; // the muxer actually used
    Mode video_mode_ = Mode::None;
    Mode audio_mode_ = Mode::None;
    int video_out_ = -1; // output stream indexes
    int audio_out_ = -1;
    VideoPath video_;
    AudioPath audio_;
    ff::Frame frame_;

    size_t current_ = 0;       // the input being read
    int64_t base_us_ = 0;      // where the current input begins on the joined time line
    int64_t video_end_us_ = 0; // how far the current input has reached, local time
    int64_t audio_end_us_ = 0;
    int64_t video_frame_us_ = 40000;
    int64_t position_us_ = 0; // output time reached
    bool video_done_ = false; // the recording time is reached for that stream
    bool audio_done_ = false;
    bool copy_key_seen_ = false;
    bool stopped_ = false; // a stop came while packets were being written
    Clock::time_point last_progress_{};
    Clock::time_point last_preview_{};
};

} // namespace movara::media
