#pragma once
// Converts one task: opens its inputs, sets up the output's streams and runs the
// stages of the pipeline, one file each: reading (demux_stage), decoding
// (decode_stage), the picture and sound paths (video_path, audio_path), stream copy
// (stream_copy) and muxing (output_file), on one time line (task_timeline).
//
// Threads: the worker reads, decodes, places every frame on the time line and copies
// packets; the picture path (frame hook, filters, encoder) and the sound path
// (filters, encoder) each run on a thread of their own (a FrameStage fed through a
// bounded queue), so that encoding overlaps decoding. All three write to the muxer,
// one at a time. Everything not marked otherwise runs on the worker thread.

#include "media/engine.h"
#include "media/engine/audio_path.h"
#include "media/engine/frame_stage.h"
#include "media/engine/input_file.h"
#include "media/engine/output_file.h"
#include "media/engine/queued_task.h"
#include "media/engine/stream_copy.h"
#include "media/engine/stream_events.h"
#include "media/engine/subtitle_tracks.h"
#include "media/engine/task_control.h"
#include "media/engine/task_timeline.h"
#include "media/engine/video_path.h"
#include "media/result.h"

#include <atomic>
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
    enum class Mode { None, Encode, Copy };
    using Clock = std::chrono::steady_clock;

    // A sound track written besides the main one (all_audio_tracks): the input's
    // extra track `track`, converted on a thread of its own like the main one.
    struct ExtraSound {
        ExtraSound(TaskControl& control, size_t track, const std::string& thread_name);
        size_t track;
        int out = -1;      // the output stream
        bool done = false; // its part of the output's window is written (worker thread)
        AudioPath audio;
        FrameStage stage; // last: its thread ends before the path goes
    };

    Status convert();
    Status open_inputs();
    Status prepare();
    // The main sound stream of the output, encoded or copied from the first input.
    Status add_main_sound(InputFile& first);
    Status add_extra_sound(InputFile& first, size_t track);
    // The source's tags and chapters onto the output, before its header; a join
    // gets one chapter per input instead, placed where its inputs really meet as
    // each one ends (place_member_chapter).
    Status describe_output();
    // The track the output draws into its picture, when the input has it: a text
    // track through the picture filters, a track of pictures through
    // subtitle_pictures_.
    Status choose_burnt_subtitles(VideoPath::Source& source);
    void place_member_chapter(size_t k, int64_t begin_us);
    Status read_input(size_t k);
    Status route(AVPacket* pkt);
    Status take_video_frame(AVFrame* frame);
    Status take_audio_frame(AVFrame* frame);
    Status take_extra_audio_frame(ExtraSound& extra, AVFrame* frame);
    bool inputs_done(const InputFile& in) const;
    void report_progress(bool now);
    // How far the output has come: where the picture thread has got to when it
    // encodes pictures (the worker reads a few ahead), else the sound thread when it
    // encodes sound, else where the worker is.
    int64_t position_us() const;
    int64_t total_us() const;

    Status start_stages();
    // Run on the picture and the sound thread.
    Status encode_video_frame(AVFrame* frame);
    Status encode_audio_frame(AVFrame* frame);

    // StreamEvents; write_packet() runs on the picture and the sound thread, the
    // others on the picture thread. Copied packets go straight to the output file.
    Status write_packet(AVPacket* pkt, AVRational time_base) override;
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
    Mode video_mode_ = Mode::None;
    Mode audio_mode_ = Mode::None;
    int video_out_ = -1; // output stream indexes
    int audio_out_ = -1;
    // The output asks for silence where an input has no sound, and encodes sound.
    bool silence_for_missing_sound_ = false;
    // The container carries sound in every picture's frame (DV): sound that stops
    // before the pictures do is made up with silence as the pictures go on.
    bool sound_in_every_picture_ = false;
    // Where the sound placed so far ends on the output's time line (worker thread).
    int64_t sound_placed_us_ = 0;
    // The chapter of each joined input (null where it was left out).
    std::vector<AVChapter*> member_chapters_;
    VideoPath video_;
    AudioPath audio_;
    StreamCopy copy_;
    SubtitleTracks subtitles_; // of the first input, and only when it is not joined
    // The track of pictures drawn into the output's pictures, and its input stream.
    SubtitlePictures subtitle_pictures_;
    int drawn_pictures_index_ = -1;
    TaskTimeline timeline_;
    ff::Frame frame_;

    size_t current_ = 0;               // the input being read
    std::atomic<bool> stopped_{false}; // a stop came while the task ran
    // Where the pictures written so far end, as the picture thread last saw it.
    std::atomic<int64_t> video_end_us_{0};
    // The time of the latest picture (sound frame) the picture (sound) thread has
    // handled.
    std::atomic<int64_t> video_done_us_{0};
    std::atomic<int64_t> audio_done_us_{0};
    Clock::time_point last_progress_{};
    Clock::time_point last_preview_{}; // on the picture thread

    // Last, so that their threads have ended before what they use goes.
    FrameStage video_stage_;
    FrameStage audio_stage_;
    std::vector<std::unique_ptr<ExtraSound>> extra_sound_;
};

} // namespace movara::media
