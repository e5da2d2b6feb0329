#pragma once
// The output's time line of one task: where each decoded frame or copied packet of
// the input being read lands, where the output's window (start offset, recording
// time) cuts, and where the next joined input begins. Runs on the worker thread.

#include "media/engine/input_file.h"

#include <cstdint>

namespace movara::media {

class TaskTimeline {
public:
    TaskTimeline(int64_t start_us, int64_t recording_us)
        : start_us_(start_us), recording_us_(recording_us) {}

    // A new input begins where the pictures of the one before ended.
    void begin_input(const InputFile& in);
    // The next input begins where this one's pictures end (its sound when it has no
    // pictures for the output); the sound path closes small gaps and cuts small
    // overlaps, such as an encoder's padding at the end of a part.
    void end_input(bool pictures_written);

    // Sets a decoded frame's pts to microseconds of the output's time line. False
    // when the frame lies outside the output's window and is not written.
    bool place_video(AVFrame* frame, const InputFile& in);
    bool place_audio(AVFrame* frame, const InputFile& in);
    // The same for a frame of another sound track of the input, which keeps its own
    // `done` flag and moves neither the input's end nor the position.
    bool place_extra_audio(AVFrame* frame, const InputFile& in, const AVStream* stream,
                           bool& done) const;
    // The same for a packet that is copied; its time stamps stay in the stream's
    // time base and move by offset_of().
    bool place_packet(const AVPacket* pkt, const InputFile& in, bool video);
    // What a copied packet's time stamps move by, in `time_base`.
    int64_t offset_of(const InputFile& in, AVRational time_base) const;

    bool video_done() const { return video_done_; }
    bool audio_done() const { return audio_done_; }
    int64_t position_us() const { return position_us_; } // output time reached
    // Where the input being read begins on the joined time line, before the skip.
    int64_t base_us() const { return base_us_; }

private:
    // Where a sound frame lands; `end_us` (null: none) takes the input's reach.
    bool place_sound(AVFrame* frame, const InputFile& in, AVRational time_base, bool& done,
                     int64_t* end_us) const;

    const int64_t start_us_;     // decoded input skipped before writing
    const int64_t recording_us_; // -1 = to the end
    int64_t base_us_ = 0;        // where the current input begins on the joined time line
    int64_t video_end_us_ = 0;   // how far the current input has reached, local time
    int64_t audio_end_us_ = 0;
    int64_t video_frame_us_ = 40000;
    int64_t position_us_ = 0;
    bool video_done_ = false; // the recording time is reached for that stream
    bool audio_done_ = false;
};

} // namespace movara::media
