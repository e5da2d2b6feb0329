/*
 * Turns time stamps into output time in two steps: local time within the input, then base_us_ plus
 * local minus start_us_. begin_input() clears the input's reach, and end_input() adds that reach
 * to base_us_ for the next one. In between, place_video(), place_audio() and place_packet() widen
 * the reach, test the output's window and move position_us_ forward. A done flag, once set, stays
 * set for the inputs that follow.
 */
#include "media/engine/task_timeline.h"

#include <algorithm>

namespace movara::media {

void TaskTimeline::begin_input(const InputFile& in) {
    AVRational rate = in.video_frame_rate();
    video_frame_us_ = av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q);
    video_end_us_ = 0;
    audio_end_us_ = 0;
}

void TaskTimeline::end_input(bool pictures_written) {
    // With pictures ending at 10.00 s and sound at 10.02 s, the next input starts 10.00 s later
    // when pictures were written, else 10.02 s.
    int64_t end = pictures_written ? video_end_us_ : std::max(video_end_us_, audio_end_us_);
    base_us_ += std::max<int64_t>(0, end);
}

bool TaskTimeline::place_video(AVFrame* frame, const InputFile& in) {
    if (video_done_) {
        return false;
    }
    int64_t ts =
        frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    // A frame without a time stamp goes where the furthest picture so far ended.
    int64_t local =
        ts != AV_NOPTS_VALUE ? in.local_us(ts, in.video_stream()->time_base) : video_end_us_;
    if (local < 0) {
        return false; // before the input's start offset: decoded only to get there
    }
    // A picture of a variable-rate file lasts its own time, which may be several
    // nominal frame times; from here on the duration is in microseconds, like pts.
    int64_t& duration = ff::frame_duration(frame);
    duration = duration > 0 ? av_rescale_q(duration, in.video_stream()->time_base, AV_TIME_BASE_Q)
                            : video_frame_us_;
    // Taken before the window tests, so that pictures skipped by the start offset still count
    // towards where the next input begins.
    video_end_us_ = std::max(video_end_us_, local + duration);
    int64_t t = base_us_ + local - start_us_;
    if (t < 0) {
        return false;
    }
    if (recording_us_ >= 0 && t >= recording_us_) {
        video_done_ = true;
        return false;
    }
    frame->pts = t;
    position_us_ = std::max(position_us_, t);
    return true;
}

bool TaskTimeline::place_audio(AVFrame* frame, const InputFile& in) {
    if (!place_sound(frame, in, in.audio_stream()->time_base, audio_done_, &audio_end_us_)) {
        return false;
    }
    if (frame->pts != AV_NOPTS_VALUE) {
        position_us_ = std::max(position_us_, frame->pts);
    }
    return true;
}

bool TaskTimeline::place_extra_audio(AVFrame* frame, const InputFile& in, const AVStream* stream,
                                     bool& done) const {
    return place_sound(frame, in, stream->time_base, done, nullptr);
}

bool TaskTimeline::place_sound(AVFrame* frame, const InputFile& in, AVRational time_base,
                               bool& done, int64_t* end_us) const {
    if (done || frame->sample_rate <= 0) {
        return false;
    }
    int64_t duration = av_rescale(frame->nb_samples, AV_TIME_BASE, frame->sample_rate);
    int64_t ts =
        frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (ts == AV_NOPTS_VALUE) {
        frame->pts = AV_NOPTS_VALUE; // the sound path puts it after the one before
        return true;
    }
    int64_t local = in.local_us(ts, time_base);
    // A block that straddles zero is kept whole, so pts can be negative: 1024 samples at 48000 Hz
    // last 21333 us, and a block at -10000 still reaches 11333.
    if (local + duration <= 0) {
        return false;
    }
    if (end_us != nullptr) {
        *end_us = std::max(*end_us, local + duration);
    }
    int64_t t = base_us_ + local - start_us_;
    if (t + duration <= 0) {
        return false;
    }
    if (recording_us_ >= 0 && t >= recording_us_) {
        done = true;
        return false;
    }
    frame->pts = t;
    return true;
}

bool TaskTimeline::place_packet(const AVPacket* pkt, const InputFile& in, bool video) {
    const AVStream* source = video ? in.video_stream() : in.audio_stream();
    AVRational tb = source->time_base;
    // Packets come in decoding order, where pts may jump ahead of pictures still to come. The end
    // is therefore tested by dts, the start by pts.
    int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    if (ts == AV_NOPTS_VALUE) {
        return true;
    }
    int64_t local = in.local_us(ts, tb);
    int64_t local_pts = pkt->pts != AV_NOPTS_VALUE ? in.local_us(pkt->pts, tb) : local;
    int64_t t = base_us_ + local_pts - start_us_;
    // Without a start offset, packets before zero are kept.
    if (start_us_ > 0 && t < 0) {
        return false;
    }
    if (recording_us_ >= 0 && base_us_ + local - start_us_ >= recording_us_) {
        (video ? video_done_ : audio_done_) = true;
        return false;
    }
    int64_t duration = av_rescale_q(pkt->duration, tb, AV_TIME_BASE_Q);
    int64_t& end = video ? video_end_us_ : audio_end_us_;
    end = std::max(end, std::max(local, local_pts) + duration);
    position_us_ = std::max(position_us_, t);
    return true;
}

int64_t TaskTimeline::offset_of(const InputFile& in, AVRational time_base) const {
    // Summed before rescaling, so it is rounded only once: base 10 s, start 2 s and origin 1 s
    // give 7 s, or 630000 at 1/90000.
    return av_rescale_q(base_us_ - start_us_ - in.origin_us(), AV_TIME_BASE_Q, time_base);
}

} // namespace movara::media
