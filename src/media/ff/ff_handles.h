#pragma once
// Owning handles for FFmpeg objects, so that every early return releases them.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

namespace movara::media::ff {

struct InputContextDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using InputContext = std::unique_ptr<AVFormatContext, InputContextDeleter>;

struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;

struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;

struct FilterGraphDeleter {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
using FilterGraph = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;

struct SwsDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using Sws = std::unique_ptr<SwsContext, SwsDeleter>;

struct AudioFifoDeleter {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
using AudioFifo = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;

// An AVDictionary that frees itself; FFmpeg calls take get() / address().
class Dictionary {
public:
    Dictionary() = default;
    ~Dictionary() { av_dict_free(&dict_); }
    Dictionary(const Dictionary& other) { av_dict_copy(&dict_, other.dict_, 0); }
    Dictionary& operator=(const Dictionary& other) {
        if (this != &other) {
            av_dict_free(&dict_);
            av_dict_copy(&dict_, other.dict_, 0);
        }
        return *this;
    }
    void set(const std::string& key, const std::string& value) {
        av_dict_set(&dict_, key.c_str(), value.c_str(), 0);
    }
    const AVDictionary* get() const { return dict_; }
    AVDictionary** address() { return &dict_; }
    int count() const { return av_dict_count(dict_); }

private:
    AVDictionary* dict_ = nullptr;
};

// How long a decoded frame lasts, in the time base its time stamp was in when it came
// from the decoder; 0 when the file does not say. The field changed its name in FFmpeg 6.
inline int64_t& frame_duration(AVFrame* frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
    return frame->duration;
#else
    return frame->pkt_duration;
#endif
}

inline Frame make_frame() {
    return Frame(av_frame_alloc());
}
inline Packet make_packet() {
    return Packet(av_packet_alloc());
}

} // namespace movara::media::ff
