#pragma once
// One opened input of a task: the demuxer, the streams the output takes from it and
// their decoders, and the mapping of its time stamps onto the task's time line.

#include "media/engine/input_plan.h"
#include "media/ff/ff_handles.h"
#include "media/result.h"

#include <string>
#include <vector>

namespace movara::media {

class InputFile {
public:
    // Opens the file, reads its stream facts and seeks to the plan's start. Fails,
    // naming the file, when it is missing or not media.
    Status open(const InputPlan& plan);

    // Opens decoders for the chosen video and audio streams (each only when asked).
    Status open_decoders(bool video, bool audio);
    void close_decoders();
    // Stops reading the streams the output does not take, so that the demuxer skips
    // their data (the other sound tracks too, when the audio goes).
    void ignore_streams(bool video, bool audio);
    // Reads every sound track, not only the chosen one: the others become the extra
    // tracks, in file order. Call before open_decoders().
    void take_every_audio_stream();

    const std::string& file() const { return plan_.file; }
    AVFormatContext* context() const { return ctx_.get(); }
    // The streams the output takes from this input; null when there is none or the
    // input options ignore it. Cover pictures do not count as video.
    AVStream* video_stream() const {
        return video_index_ < 0 ? nullptr : ctx_->streams[video_index_];
    }
    AVStream* audio_stream() const {
        return audio_index_ < 0 ? nullptr : ctx_->streams[audio_index_];
    }
    int video_index() const { return video_index_; }
    int audio_index() const { return audio_index_; }
    AVCodecContext* video_decoder() const { return video_decoder_.get(); }
    AVCodecContext* audio_decoder() const { return audio_decoder_.get(); }
    // The sound tracks read besides the chosen one (take_every_audio_stream), and
    // their decoders once open_decoders() has opened the audio.
    size_t extra_audio_count() const { return extra_audio_.size(); }
    int extra_audio_index(size_t i) const { return extra_audio_[i]; }
    AVStream* extra_audio_stream(size_t i) const { return ctx_->streams[extra_audio_[i]]; }
    AVCodecContext* extra_audio_decoder(size_t i) const {
        return i < extra_decoders_.size() ? extra_decoders_[i].get() : nullptr;
    }

    // What the file lasts from the seek point on; 0 when unknown.
    int64_t duration_us() const;
    // Microseconds of a time stamp from the seek point (negative before it).
    int64_t local_us(int64_t ts, AVRational time_base) const;
    // Where local time 0 lies on the file's own clock, in microseconds.
    int64_t origin_us() const { return start_us_ + plan_.seek_us; }
    // The frame rate of the video stream as well as can be told; 25 when unknown.
    AVRational video_frame_rate() const;

private:
    InputPlan plan_;
    ff::InputContext ctx_;
    int video_index_ = -1;
    int audio_index_ = -1;
    ff::CodecContext video_decoder_;
    ff::CodecContext audio_decoder_;
    std::vector<int> extra_audio_;
    std::vector<ff::CodecContext> extra_decoders_;
    int64_t start_us_ = 0; // the container's first time stamp
};

} // namespace movara::media
