#pragma once
// The picture path of an output: decoded frame -> (frame hook on RGB, upright, at
// source size) -> deinterlace -> turn upright -> crop -> scale with the colour turned
// into the output's (colour_stage.h) -> the encoder's pixel format -> pad -> frame
// rate, in one filter graph, then the encoder. Opened on the
// worker thread before the header is written; everything else runs on the task's
// picture thread.

#include "media/engine/colour_stage.h"
#include "media/engine/output_plan.h"
#include "media/engine/stream_events.h"
#include "media/engine/subtitle_pictures.h"
#include "media/ff/ff_handles.h"
#include "media/ff/orientation.h"

#include <string>

namespace movara::media {

class VideoPath {
public:
    // The pictures coming in; the graph is rebuilt when they change.
    struct Source {
        int width = 0; // as stored, before the display matrix turns it
        int height = 0;
        AVPixelFormat format = AV_PIX_FMT_NONE;
        AVRational sample_aspect{0, 1};
        AVRational frame_rate{25, 1};
        AVColorRange color_range = AVCOL_RANGE_UNSPECIFIED;
        AVColorSpace color_space = AVCOL_SPC_UNSPECIFIED;
        AVColorPrimaries color_primaries = AVCOL_PRI_UNSPECIFIED;
        AVColorTransferCharacteristic color_trc = AVCOL_TRC_UNSPECIFIED;
        Orientation orientation; // how the stored picture is turned upright
        bool interlaced = false; // the stream is flagged as made of two fields
        HdrLight light;          // as the container gives it
        std::string file;        // where the stream is, for a look at its first picture
        int stream_index = -1;
        // The text subtitle track of `file` drawn into the picture (1 = the first
        // subtitle stream); 0 = none. `clock_us` is where the output's time 0 lies
        // on the file's own clock, which the track's times are on.
        int subtitle_track = 0;
        int64_t clock_us = 0;
    };
    static Source source_of(const AVCodecContext* decoder, const AVStream* stream,
                            AVRational frame_rate, const std::string& file);

    // Builds the graph for the first source and opens the encoder, so that the
    // stream's parameters are known before the header is written.
    Status open(const OutputPlan& plan, const Source& source, bool frame_hook);
    const AVCodecContext* encoder() const { return encoder_.get(); }
    // The output stays HDR (10-bit, with its light facts for the stream's side data).
    bool hdr_kept() const { return hdr_kept_; }
    const HdrLight& hdr_light() const { return light_; }
    // Where the last written picture ends on the output's time line, in microseconds;
    // 0 before the first.
    int64_t end_us() const;
    void set_stream_index(int index) { stream_index_ = index; }
    // A subtitle track of pictures drawn into every picture before the filters (the
    // text tracks go through the filters instead, Source::subtitle_track); it
    // outlives the path.
    void set_subtitle_pictures(SubtitlePictures* pictures) { subtitle_pictures_ = pictures; }

    // Takes a decoded frame whose pts is in microseconds of the output's time line.
    Status push(AVFrame* frame, StreamEvents& events);
    // Sends what the graph and the encoder still hold.
    Status finish(StreamEvents& events);

private:
    Status build_graph(const Source& source);
    Status open_encoder();
    Status drain_graph(StreamEvents& events);
    Status encode(AVFrame* frame, StreamEvents& events);
    Result<AVFrame*> to_rgb(AVFrame* frame);
    // The filters that draw the source's subtitle track into the scaled picture.
    std::string subtitle_filters(const Source& source, int picture_w, int picture_h) const;
    // The filter that gives the encoder its pixel format; empty when it takes any.
    std::string format_filter() const;
    // "... for 'output'": the end of every failure message of this path.
    std::string for_output() const;
    void send_preview(const AVFrame* frame, StreamEvents& events);

    const OutputPlan* plan_ = nullptr;
    bool hook_ = false;
    Orientation orientation_;  // of the decoded pictures
    bool deinterlace_ = false; // interlaced source, progressive output
    AVPixelFormat preferred_format_ = AV_PIX_FMT_NONE;
    AVPixelFormat forced_format_ = AV_PIX_FMT_NONE;   // tried when the first choice failed
    AVPixelFormat encoder_pix_fmt_ = AV_PIX_FMT_NONE; // what the graph gives the encoder
    Source graph_source_;                             // what the graph's input was built for
    PictureColour source_colour_;                     // what the decoded pictures are
    PictureColour target_colour_;                     // what the output is written in
    bool hdr_kept_ = false;
    HdrLight light_;    // of an HDR source
    int out_width_ = 0; // the scaled picture, before the bands
    int out_height_ = 0;
    AVRational out_rate_{25, 1};
    bool constant_rate_ = true;
    AVRational out_sample_aspect_{0, 1};

    ff::FilterGraph graph_;
    AVFilterContext* buffer_src_ = nullptr;
    AVFilterContext* buffer_sink_ = nullptr;
    ff::CodecContext encoder_;
    int stream_index_ = 0;
    SubtitlePictures* subtitle_pictures_ = nullptr;
    int64_t last_pts_ = AV_NOPTS_VALUE;       // of the last encoded picture
    int64_t last_input_pts_ = AV_NOPTS_VALUE; // of the last picture into the graph
    int64_t input_frame_us_ = 40000;
    int64_t last_input_us_ = 0; // how long the last picture into the graph lasts

    ff::Frame rgb_frame_;
    ff::Frame upright_frame_;
    RgbPicture upright_;
    ff::Frame filtered_;
    ff::Packet packet_;
    ff::Sws hook_sws_;
    ff::Sws preview_sws_;
};

} // namespace movara::media
