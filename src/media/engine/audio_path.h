#pragma once
// The sound path of an output: decoded frame -> volume -> resample to the rate, the
// channel count and the encoder's sample format, in one filter graph -> cut to the
// output's time window -> frames of the encoder's size -> the encoder. Opened on the
// worker thread before the header is written; everything else runs on the task's
// sound thread.

#include "media/engine/output_plan.h"
#include "media/engine/stream_events.h"
#include "media/ff/ff_handles.h"

#include <string>

namespace movara::media {

class AudioPath {
public:
    struct Source {
        int sample_rate = 0;
        AVSampleFormat format = AV_SAMPLE_FMT_NONE;
        int channels = 0;
        uint64_t layout_mask = 0; // 0 when the channels have no known order
    };
    static Source source_of(const AVCodecContext* decoder);
    // The source of an output whose input has no sound: silence at the output's rate
    // and channel count (44.1 kHz stereo where the output leaves them open).
    static Source silence_for(const OutputPlan& plan);

    AudioPath() = default;
    ~AudioPath();
    AudioPath(const AudioPath&) = delete;
    AudioPath& operator=(const AudioPath&) = delete;

    Status open(const OutputPlan& plan, const Source& source);
    const AVCodecContext* encoder() const { return encoder_.get(); }
    void set_stream_index(int index) { stream_index_ = index; }

    // Takes a decoded frame whose pts is in microseconds of the output's time line.
    Status push(AVFrame* frame, StreamEvents& events);
    // Makes the sound up with silence to `to_us` on the output's time line and encodes
    // what fills whole frames: for an output that has sound while its input has none,
    // kept in step with the pictures so the muxer can interleave them.
    Status pad_to(int64_t to_us, StreamEvents& events);
    // Sends what the graph and the encoder still hold. With `pad_to_us` >= 0 the
    // sound is first made up with silence to that point of the output's time line, for
    // containers that need sound as long as the pictures (DV) and for silence in
    // place of missing sound.
    Status finish(StreamEvents& events, int64_t pad_to_us = -1);

private:
    Status build_graph(const Source& source);
    Status pull(StreamEvents& events);
    Status store(const AVFrame* frame, StreamEvents& events);
    Status queue_silence(int samples);
    // Silence of any length, encoded as it fills whole frames, so memory stays flat.
    Status fill_silence(int64_t samples, StreamEvents& events);
    Status silence_to(int64_t to_us, StreamEvents& events);
    Status encode_fifo(bool final, StreamEvents& events);
    Status encode(AVFrame* frame, StreamEvents& events);
    // " for 'output'": the end of every failure message of this path.
    std::string for_output() const;

    const OutputPlan* plan_ = nullptr;
    Source graph_source_;
    int out_rate_ = 0;
    AVChannelLayout out_layout_{};
    AVSampleFormat out_format_ = AV_SAMPLE_FMT_NONE;
    int frame_size_ = 1024;
    int64_t window_end_ = -1; // in output samples; -1 = none
    // Where the sound sample that plays at time t of the output lies in the encoder's
    // input: t - shift_. Not 0 where the container plays the sound from the file's
    // start and has no field for the encoder's own delay, which a player then plays
    // as silence first.
    int64_t shift_ = 0;

    ff::FilterGraph graph_;
    AVFilterContext* buffer_src_ = nullptr;
    AVFilterContext* buffer_sink_ = nullptr;
    ff::CodecContext encoder_;
    ff::AudioFifo fifo_;
    int stream_index_ = 0;
    int64_t next_pts_ = AV_NOPTS_VALUE; // in output samples

    ff::Frame filtered_;
    ff::Frame chunk_;
    ff::Packet packet_;
};

} // namespace movara::media
