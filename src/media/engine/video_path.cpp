#include "media/engine/video_path.h"

#include "media/ff/ff_log.h"
#include "media/ff/filter_chain.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace movara::media {

namespace {

// How many of an encoder's own pixel formats are tried when it refuses the one
// closest to the source.
constexpr size_t kPixelFormatFallbacks = 4;

// The ffmpeg command's scaler default, so that a comparison with it is fair.
constexpr const char* kScalerFlags = "flags=bicubic";

// A text as one option value inside a filter chain: escaped once for the filter's
// options and once more for the chain, so that no character of a path can end it.
std::string filter_value(const std::string& text) {
    auto escape = [](const std::string& in) {
        std::string out;
        for (char c : in) {
            if (c != '\0' && std::strchr("\\':=,;[] \t", c) != nullptr) {
                out += '\\';
            }
            out += c;
        }
        return out;
    };
    return escape(escape(text));
}

std::string rational_text(AVRational r) {
    return std::to_string(r.num) + "/" + std::to_string(r.den);
}

bool format_listed(const AVPixelFormat* list, AVPixelFormat format) {
    for (; list != nullptr && *list != AV_PIX_FMT_NONE; ++list) {
        if (*list == format) {
            return true;
        }
    }
    return false;
}

// Formats whose muxers take frames as they come rather than at a constant rate, as
// the ffmpeg command tells them apart.
bool variable_rate_format(const AVOutputFormat* format) {
    return std::strcmp(format->name, "avi") == 0 ||
           (format->flags & (AVFMT_VARIABLE_FPS | AVFMT_NOTIMESTAMPS)) != 0;
}

Failure crop_leaves_nothing(int width, int height, const std::string& for_output) {
    return Failure{AVERROR(EINVAL), "The crop leaves nothing of the " + std::to_string(width) +
                                        "x" + std::to_string(height) + " picture" + for_output};
}

PictureColour colour_of(const VideoPath::Source& s) {
    return {s.color_primaries, s.color_trc, s.color_space, s.color_range};
}

void set_colour(VideoPath::Source& s, const PictureColour& c) {
    s.color_primaries = c.primaries;
    s.color_trc = c.transfer;
    s.color_space = c.matrix;
    s.color_range = c.range;
}

// The coefficients swscale takes for a matrix (its numbers are FFmpeg's).
const int* sws_coefficients(AVColorSpace matrix) {
    return sws_getCoefficients(matrix == AVCOL_SPC_RGB || matrix == AVCOL_SPC_UNSPECIFIED
                                   ? SWS_CS_DEFAULT
                                   : static_cast<int>(matrix));
}

// Converts between YCbCr of `colour` and full-range RGB, whichever way `sws` goes.
void set_sws_colour(SwsContext* sws, const PictureColour& colour, bool yuv_in) {
    const int* table = sws_coefficients(colour.matrix);
    const int yuv_full = colour.range == AVCOL_RANGE_JPEG ? 1 : 0;
    sws_setColorspaceDetails(sws, table, yuv_in ? yuv_full : 1, table, yuv_in ? 1 : yuv_full, 0,
                             1 << 16, 1 << 16);
}

} // namespace

VideoPath::Source VideoPath::source_of(const AVCodecContext* decoder, const AVStream* stream,
                                       AVRational frame_rate, const std::string& file) {
    Source s;
    s.light = hdr_light_of(stream);
    s.file = file;
    s.stream_index = stream->index;
    s.orientation = orientation_of(stream);
    AVFieldOrder order = decoder->field_order != AV_FIELD_UNKNOWN ? decoder->field_order
                                                                  : stream->codecpar->field_order;
    s.interlaced = order == AV_FIELD_TT || order == AV_FIELD_BB || order == AV_FIELD_TB ||
                   order == AV_FIELD_BT;
    s.width = decoder->width;
    s.height = decoder->height;
    s.format = decoder->pix_fmt;
    s.sample_aspect = decoder->sample_aspect_ratio;
    s.frame_rate = frame_rate;
    s.color_range = decoder->color_range;
    s.color_space = decoder->colorspace;
    s.color_primaries = decoder->color_primaries;
    s.color_trc = decoder->color_trc;
    return s;
}

std::string VideoPath::for_output() const {
    return " for '" + plan_->options.file_name + "'";
}

Status VideoPath::open(const OutputPlan& plan, const Source& source, bool frame_hook) {
    plan_ = &plan;
    hook_ = frame_hook;
    const AVCodec* codec = plan.video_encoder;
    orientation_ = source.orientation;
    // DV is interlaced by nature; every other encoder here writes progressive pictures.
    deinterlace_ = source.interlaced && codec->id != AV_CODEC_ID_DVVIDEO;
    const PictureColour source_colour_in = source_colour(
        colour_of(source), source.format, source.width, source.height, source.frame_rate);
    const AVPixelFormat hdr_format =
        hdr_pixel_format(source_colour_in, {codec, plan.pixel_format, plan.options.video_profile});
    hdr_kept_ = hdr_format != AV_PIX_FMT_NONE;
    source_colour_ = source_colour_in;
    light_ = {};
    if (is_hdr_transfer(source_colour_in.transfer)) {
        light_ = source.light;
        if (!light_.has_mastering && !light_.has_content_light && !source.file.empty()) {
            // Phones often carry these only in the pictures' own messages.
            light_ = hdr_light_of_first_picture(source.file, source.stream_index);
        }
    }
    // Devices play 8-bit 4:2:0: the encoders that can write it do, unless the output
    // asks for another format; the others take what is closest to the source. HDR
    // kept as HDR is 10-bit.
    if (hdr_kept_) {
        preferred_format_ = hdr_format;
    } else if (plan.pixel_format != AV_PIX_FMT_NONE) {
        preferred_format_ = plan.pixel_format;
    } else if (format_listed(codec->pix_fmts, AV_PIX_FMT_YUV420P)) {
        preferred_format_ = AV_PIX_FMT_YUV420P;
    } else {
        preferred_format_ = source.format != AV_PIX_FMT_NONE ? source.format : AV_PIX_FMT_YUV420P;
    }

    const int upright_w = source.orientation.transpose ? source.height : source.width;
    const int upright_h = source.orientation.transpose ? source.width : source.height;
    int cropped_w = upright_w - plan.crop_left - plan.crop_right;
    int cropped_h = upright_h - plan.crop_top - plan.crop_bottom;
    if (cropped_w <= 0 || cropped_h <= 0) {
        return crop_leaves_nothing(upright_w, upright_h, for_output());
    }
    out_width_ = plan.frame_width > 0 ? plan.frame_width : cropped_w;
    out_height_ = plan.frame_height > 0 ? plan.frame_height : cropped_h;
    // Encoders refuse an odd size in a pixel format with halved colour planes
    // (x264: "width not divisible by 2"); one pixel less converts the file.
    AVPixelFormat likely =
        format_listed(codec->pix_fmts, preferred_format_) || codec->pix_fmts == nullptr
            ? preferred_format_
            : codec->pix_fmts[0];
    if (const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(likely)) {
        if (out_width_ > 1 && desc->log2_chroma_w > 0) {
            out_width_ &= ~1;
        }
        if (out_height_ > 1 && desc->log2_chroma_h > 0) {
            out_height_ &= ~1;
        }
    }

    out_rate_ = plan.frame_rate.num > 0 ? plan.frame_rate : source.frame_rate;
    if (out_rate_.num <= 0 || out_rate_.den <= 0) {
        out_rate_ = {25, 1};
    }
    bool thinned = false;
    if (plan.frame_rate.num <= 0 && plan.max_frame_rate.num > 0 &&
        av_cmp_q(out_rate_, plan.max_frame_rate) > 0) {
        // Every n-th picture: 59.94 under a limit of 30 gives 29.97, not a judder of
        // dropped pictures at 30.
        AVRational ratio = av_div_q(out_rate_, plan.max_frame_rate);
        int n = static_cast<int>((static_cast<int64_t>(ratio.num) + ratio.den - 1) / ratio.den);
        out_rate_ = av_div_q(out_rate_, AVRational{std::max(n, 1), 1});
        thinned = true;
    }
    if (codec->supported_framerates != nullptr) {
        out_rate_ = codec->supported_framerates[av_find_nearest_q_idx(out_rate_,
                                                                      codec->supported_framerates)];
    }
    if (codec->id == AV_CODEC_ID_MPEG4) {
        // The MPEG-4 time base holds at most 16 bits.
        av_reduce(&out_rate_.num, &out_rate_.den, out_rate_.num, out_rate_.den, 65535);
    }
    constant_rate_ = plan.frame_rate.num > 0 || thinned || !variable_rate_format(plan.format);
    AVRational in_rate = source.frame_rate.num > 0 && source.frame_rate.den > 0 ? source.frame_rate
                                                                                : AVRational{25, 1};
    input_frame_us_ = av_rescale_q(1, av_inv_q(in_rate), AV_TIME_BASE_Q);

    const int written_w = out_width_ + plan.pad_left + plan.pad_right;
    const int written_h = out_height_ + plan.pad_top + plan.pad_bottom;
    if (plan.aspect > 0) {
        out_sample_aspect_ = av_d2q(plan.aspect * written_h / written_w, 255);
    }
    target_colour_ =
        output_colour(source_colour_in, hdr_kept_, likely, written_w, written_h, out_rate_);

    Source first = source;
    set_colour(first, source_colour_in);
    if (hook_) {
        // The hook's RGB is made with the source's own matrix and range.
        first.color_space = AVCOL_SPC_RGB;
        first.color_range = AVCOL_RANGE_JPEG;
        // The hook sees the picture upright, as every view of it does.
        first.format = AV_PIX_FMT_RGB24;
        first.width = upright_w;
        first.height = upright_h;
        first.orientation = {};
        if (orientation_.transpose && source.sample_aspect.num > 0) {
            first.sample_aspect = av_inv_q(source.sample_aspect);
        }
    }
    filtered_ = ff::make_frame();
    packet_ = ff::make_packet();
    if (!filtered_ || !packet_) {
        return Failure{AVERROR(ENOMEM), "No memory left for the pictures" + for_output()};
    }

    // First the format closest to the source; when the encoder refuses it for this
    // size and rate (DV takes NTSC only as 4:1:1), the encoder's own first choices.
    std::vector<AVPixelFormat> fallbacks;
    for (const AVPixelFormat* f = codec->pix_fmts;
         f != nullptr && *f != AV_PIX_FMT_NONE && fallbacks.size() < kPixelFormatFallbacks; ++f) {
        fallbacks.push_back(*f);
    }
    Status first_failure;
    for (size_t attempt = 0; attempt <= fallbacks.size(); ++attempt) {
        forced_format_ = attempt == 0 ? AV_PIX_FMT_NONE : fallbacks[attempt - 1];
        if (attempt > 0 && forced_format_ == encoder_pix_fmt_) {
            continue;
        }
        if (Status built = build_graph(first); !built) {
            return built;
        }
        Status opened = open_encoder();
        if (opened) {
            return opened;
        }
        if (first_failure) {
            first_failure = opened;
        }
    }
    return first_failure;
}

Status VideoPath::open_encoder() {
    const OutputPlan& plan = *plan_;
    const AVCodec* codec = plan.video_encoder;
    encoder_.reset(avcodec_alloc_context3(codec));
    if (!encoder_) {
        return Failure{AVERROR(ENOMEM), "No memory left to open the video encoder '" +
                                            std::string(codec->name) + "'" + for_output()};
    }
    AVCodecContext* enc = encoder_.get();
    enc->width = av_buffersink_get_w(buffer_sink_);
    enc->height = av_buffersink_get_h(buffer_sink_);
    enc->pix_fmt = static_cast<AVPixelFormat>(av_buffersink_get_format(buffer_sink_));
    encoder_pix_fmt_ = enc->pix_fmt;
    enc->sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(buffer_sink_);
    enc->framerate = out_rate_;
    enc->time_base = av_inv_q(out_rate_);
    // The stream says what the graph made of the picture, never what the source was.
    enc->color_range = target_colour_.range;
    enc->colorspace = target_colour_.matrix;
    enc->color_primaries = target_colour_.primaries;
    enc->color_trc = target_colour_.transfer;
    enc->thread_count = 0;
    if ((plan.format->flags & AVFMT_GLOBALHEADER) != 0) {
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (plan.video_tag != 0) {
        enc->codec_tag = plan.video_tag;
    }
    ff::Dictionary options = plan.video_options;
    if (hdr_kept_) {
        // The light facts go into the stream itself where the encoder can write them.
        const char* key = std::strcmp(codec->name, "libx265") == 0     ? "x265-params"
                          : std::strcmp(codec->name, "libsvtav1") == 0 ? "svtav1-params"
                                                                       : nullptr;
        if (key != nullptr) {
            const AVDictionaryEntry* had = av_dict_get(options.get(), key, nullptr, 0);
            std::string params = hdr_encoder_params(codec, light_, target_colour_.transfer,
                                                    had != nullptr ? had->value : "");
            if (!params.empty()) {
                options.set(key, params);
            }
        }
    }
    ff::clear_logged_error();
    int ret = avcodec_open2(enc, codec, options.address());
    if (ret < 0) {
        encoder_.reset();
        return ff::failure(
            "Cannot open the video encoder '" + std::string(codec->name) + "'" + for_output(), ret);
    }
    return {};
}

Status VideoPath::build_graph(const Source& source) {
    const OutputPlan& plan = *plan_;
    graph_.reset(avfilter_graph_alloc());
    if (!graph_) {
        return Failure{AVERROR(ENOMEM), "No memory left for the picture filters" + for_output()};
    }
    graph_->scale_sws_opts = av_strdup(kScalerFlags);
    graph_source_ = source;

    AVRational sar = source.sample_aspect.num > 0 ? source.sample_aspect : AVRational{1, 1};
    std::string src_args = "video_size=" + std::to_string(source.width) + "x" +
                           std::to_string(source.height) +
                           ":pix_fmt=" + std::to_string(source.format) +
                           ":time_base=1/1000000:pixel_aspect=" + rational_text(sar);
    if (source.frame_rate.num > 0) {
        src_args += ":frame_rate=" + rational_text(source.frame_rate);
    }
    ff::clear_logged_error();
    int ret = avfilter_graph_create_filter(&buffer_src_, avfilter_get_by_name("buffer"), "in",
                                           src_args.c_str(), nullptr, graph_.get());
    if (ret >= 0) {
        ret = avfilter_graph_create_filter(&buffer_sink_, avfilter_get_by_name("buffersink"), "out",
                                           nullptr, nullptr, graph_.get());
    }
    if (ret < 0) {
        return ff::failure("Cannot set up the picture filters" + for_output(), ret);
    }

    std::string chain;
    auto add = [&chain](const std::string& filter) {
        if (!filter.empty()) {
            chain += (chain.empty() ? "" : ",") + filter;
        }
    };
    // Fields are woven in the stored rows: deinterlace before turning the picture.
    // Pictures not flagged as interlaced pass unchanged.
    if (deinterlace_) {
        add("bwdif=mode=send_frame:parity=auto:deint=interlaced");
    }
    add(orientation_filters(source.orientation));
    const int upright_w = source.orientation.transpose ? source.height : source.width;
    const int upright_h = source.orientation.transpose ? source.width : source.height;
    int cropped_w = upright_w - plan.crop_left - plan.crop_right;
    int cropped_h = upright_h - plan.crop_top - plan.crop_bottom;
    if (cropped_w <= 0 || cropped_h <= 0) {
        return crop_leaves_nothing(upright_w, upright_h, for_output());
    }
    if (plan.has_crop()) {
        add("crop=w=" + std::to_string(cropped_w) + ":h=" + std::to_string(cropped_h) +
            ":x=" + std::to_string(plan.crop_left) + ":y=" + std::to_string(plan.crop_top));
    }
    const bool resize = cropped_w != out_width_ || cropped_h != out_height_;
    // The colour is turned into the output's while scaling, and the encoder's format
    // comes straight after, so that one scaler makes the picture the encoder gets.
    add(colour_filters(colour_of(source), target_colour_, {source.format, cropped_w, cropped_h},
                       resize ? out_width_ : 0, resize ? out_height_ : 0, light_));
    add(format_filter());
    // Drawn after the scaler, at the output's size, so that the letters are sharp and
    // placed on the picture as it is written; the bands stay free.
    add(subtitle_filters(source, cropped_w, cropped_h));
    if (plan.has_pad()) {
        char color[16];
        std::snprintf(color, sizeof color, "0x%06X", plan.pad_rgb);
        add("pad=w=" + std::to_string(out_width_ + plan.pad_left + plan.pad_right) +
            ":h=" + std::to_string(out_height_ + plan.pad_top + plan.pad_bottom) +
            ":x=" + std::to_string(plan.pad_left) + ":y=" + std::to_string(plan.pad_top) +
            ":color=" + color);
    }
    if (out_sample_aspect_.num > 0) {
        add("setsar=sar=" + rational_text(out_sample_aspect_) + ":max=255");
    }
    if (constant_rate_) {
        // The pictures fill the output from its next free slot: the first of the task at
        // 0 even when the file's pictures start a little after its sound, as the ffmpeg
        // command does, and a graph built anew mid-task goes on where the last ended.
        char start[32];
        std::snprintf(start, sizeof start, "%.6f", static_cast<double>(end_us()) / AV_TIME_BASE);
        add("fps=fps=" + rational_text(out_rate_) + ":start_time=" + start);
    }
    if (chain.empty()) {
        chain = "null";
    }

    return link_filter_chain(graph_.get(), buffer_src_, buffer_sink_, chain,
                             "picture filters" + for_output());
}

std::string VideoPath::subtitle_filters(const Source& source, int picture_w, int picture_h) const {
    if (source.subtitle_track <= 0) {
        return {};
    }
    // libass finds its events on the file's clock, by the time of each picture.
    const std::string shift = std::to_string(source.clock_us);
    const AVRational sar = source.sample_aspect.num > 0 ? source.sample_aspect : AVRational{1, 1};
    // The picture as the source shows it: libass keeps the letters' shape when the
    // output's pixels are not square.
    const auto shown_w = static_cast<int>(std::lround(picture_w * av_q2d(sar)));
    std::string chain = "subtitles=filename=" + filter_value(source.file) +
                        ":si=" + std::to_string(source.subtitle_track - 1) +
                        ":original_size=" + std::to_string(std::max(shown_w, 1)) + "x" +
                        std::to_string(picture_h);
    if (source.clock_us != 0) {
        chain = "setpts=PTS+" + shift + "," + chain + ",setpts=PTS-" + shift;
    }
    return chain;
}

std::string VideoPath::format_filter() const {
    const AVPixelFormat* formats = plan_->video_encoder->pix_fmts;
    if (encoder_ && encoder_pix_fmt_ != AV_PIX_FMT_NONE) {
        // The encoder is open: a later graph gives exactly what it takes.
        return std::string("format=pix_fmts=") + av_get_pix_fmt_name(encoder_pix_fmt_);
    }
    if (forced_format_ != AV_PIX_FMT_NONE) {
        return std::string("format=pix_fmts=") + av_get_pix_fmt_name(forced_format_);
    }
    if (formats == nullptr) {
        return {};
    }
    if (format_listed(formats, preferred_format_)) {
        return std::string("format=pix_fmts=") + av_get_pix_fmt_name(preferred_format_);
    }
    std::string list;
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        list += (list.empty() ? "" : "|") + std::string(av_get_pix_fmt_name(*f));
    }
    return "format=pix_fmts=" + list;
}

Result<AVFrame*> VideoPath::to_rgb(AVFrame* frame) {
    if (!rgb_frame_) {
        rgb_frame_ = ff::make_frame();
    }
    AVFrame* rgb = rgb_frame_.get();
    av_frame_unref(rgb);
    rgb->format = AV_PIX_FMT_RGB24;
    rgb->width = frame->width;
    rgb->height = frame->height;
    int ret = av_frame_get_buffer(rgb, 0);
    if (ret >= 0) {
        ret = av_frame_copy_props(rgb, frame);
    }
    SwsContext* sws = nullptr;
    if (ret >= 0) {
        sws = sws_getCachedContext(hook_sws_.release(), frame->width, frame->height,
                                   static_cast<AVPixelFormat>(frame->format), frame->width,
                                   frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr,
                                   nullptr);
        hook_sws_.reset(sws);
        if (sws != nullptr) {
            set_sws_colour(sws, source_colour_, true);
        }
    }
    if (ret < 0 || sws == nullptr) {
        return Failure{ret < 0 ? ret : AVERROR(EINVAL),
                       "Cannot convert a picture for the frame hook" + for_output()};
    }
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, rgb->data, rgb->linesize);
    rgb->colorspace = AVCOL_SPC_RGB;
    rgb->color_range = AVCOL_RANGE_JPEG;
    if (orientation_.upright()) {
        return rgb;
    }
    turn_upright(rgb->data[0], rgb->width, rgb->height, rgb->linesize[0], orientation_, upright_);
    if (!upright_frame_) {
        upright_frame_ = ff::make_frame();
    }
    AVFrame* turned = upright_frame_.get();
    av_frame_unref(turned);
    turned->format = AV_PIX_FMT_RGB24;
    turned->width = upright_.width;
    turned->height = upright_.height;
    ret = av_frame_get_buffer(turned, 0);
    if (ret >= 0) {
        ret = av_frame_copy_props(turned, rgb);
    }
    if (ret < 0) {
        return ff::failure("Cannot turn a picture upright for the frame hook" + for_output(), ret);
    }
    if (orientation_.transpose && turned->sample_aspect_ratio.num > 0) {
        turned->sample_aspect_ratio = av_inv_q(turned->sample_aspect_ratio);
    }
    for (int y = 0; y < upright_.height; ++y) {
        std::memcpy(turned->data[0] + static_cast<ptrdiff_t>(y) * turned->linesize[0],
                    upright_.row(y), static_cast<size_t>(upright_.stride()));
    }
    return turned;
}

int64_t VideoPath::end_us() const {
    if (last_pts_ == AV_NOPTS_VALUE) {
        return 0;
    }
    return av_rescale_q(last_pts_ + 1, av_inv_q(out_rate_), AV_TIME_BASE_Q);
}

Status VideoPath::push(AVFrame* frame, StreamEvents& events) {
    AVFrame* input = frame;
    const int64_t lasts_us = ff::frame_duration(frame);
    if (hook_) {
        Result<AVFrame*> rgb = to_rgb(frame);
        if (!rgb) {
            return rgb.failure();
        }
        input = rgb.value();
        events.frame_hook(
            RgbPictureView{input->data[0], input->width, input->height, input->linesize[0]});
    }
    if (subtitle_pictures_ != nullptr) {
        // Drawn after the frame hook: the letters are not part of the picture its
        // effects change.
        if (Status drawn =
                subtitle_pictures_->draw(input, source_colour_.matrix == AVCOL_SPC_BT709);
            !drawn) {
            return drawn;
        }
    }
    if (input->width != graph_source_.width || input->height != graph_source_.height ||
        input->format != graph_source_.format) {
        if (Status drained = drain_graph(events); !drained) {
            return drained;
        }
        Source next = graph_source_;
        next.width = input->width;
        next.height = input->height;
        next.format = static_cast<AVPixelFormat>(input->format);
        next.sample_aspect = input->sample_aspect_ratio;
        if (Status built = build_graph(next); !built) {
            return built;
        }
    }
    last_input_pts_ = input->pts;
    last_input_us_ = lasts_us > 0 ? lasts_us : input_frame_us_;
    ff::clear_logged_error();
    int ret = av_buffersrc_add_frame_flags(buffer_src_, input, 0);
    if (ret < 0) {
        return ff::failure("Cannot filter a picture" + for_output(), ret);
    }
    while ((ret = av_buffersink_get_frame(buffer_sink_, filtered_.get())) >= 0) {
        Status encoded = encode(filtered_.get(), events);
        av_frame_unref(filtered_.get());
        if (!encoded) {
            return encoded;
        }
    }
    if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
        return ff::failure("Cannot filter a picture" + for_output(), ret);
    }
    return {};
}

Status VideoPath::drain_graph(StreamEvents& events) {
    // The last picture lasts its own time (or one frame time when the file does not say):
    // the frame rate conversion then keeps it for as long as it was shown.
    int ret = last_input_pts_ == AV_NOPTS_VALUE
                  ? av_buffersrc_add_frame_flags(buffer_src_, nullptr, 0)
                  : av_buffersrc_close(buffer_src_, last_input_pts_ + last_input_us_, 0);
    last_input_pts_ = AV_NOPTS_VALUE;
    while (ret >= 0 && (ret = av_buffersink_get_frame(buffer_sink_, filtered_.get())) >= 0) {
        Status encoded = encode(filtered_.get(), events);
        av_frame_unref(filtered_.get());
        if (!encoded) {
            return encoded;
        }
    }
    if (ret != AVERROR_EOF && ret != AVERROR(EAGAIN)) {
        return ff::failure("Cannot filter the last pictures" + for_output(), ret);
    }
    return {};
}

Status VideoPath::finish(StreamEvents& events) {
    if (Status drained = drain_graph(events); !drained) {
        return drained;
    }
    return encode(nullptr, events);
}

void VideoPath::send_preview(const AVFrame* frame, StreamEvents& events) {
    SwsContext* sws =
        sws_getCachedContext(preview_sws_.release(), frame->width, frame->height,
                             static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                             AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    preview_sws_.reset(sws);
    if (sws == nullptr) {
        return;
    }
    set_sws_colour(sws, target_colour_, true);
    RgbPicture picture;
    picture.width = frame->width;
    picture.height = frame->height;
    picture.pixels.resize(static_cast<size_t>(picture.stride()) * frame->height);
    uint8_t* dst[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
    int dst_stride[4] = {picture.stride(), 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dst_stride);
    events.preview(picture);
}

Status VideoPath::encode(AVFrame* frame, StreamEvents& events) {
    AVCodecContext* enc = encoder_.get();
    if (frame != nullptr) {
        int64_t pts =
            av_rescale_q_rnd(frame->pts, av_buffersink_get_time_base(buffer_sink_), enc->time_base,
                             static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        // Formats without a constant frame rate take each picture at its own time,
        // rounded to the encoder's frame slots. A picture rounded onto the slot of the
        // one before takes the next slot, unless it truly lies more than half a slot
        // behind it: only then is it dropped, as the ffmpeg command does. (Millisecond
        // time stamps of 23.976 film put every few pictures half a slot early.)
        if (last_pts_ != AV_NOPTS_VALUE && pts <= last_pts_) {
            const double exact = static_cast<double>(frame->pts) *
                                 av_q2d(av_buffersink_get_time_base(buffer_sink_)) /
                                 av_q2d(enc->time_base);
            if (exact <= static_cast<double>(last_pts_) - 0.6) {
                return {};
            }
            pts = last_pts_ + 1;
        }
        last_pts_ = pts;
        frame->pts = pts;
        // The decoder's picture types must not force the encoder's key frames.
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        frame->color_primaries = target_colour_.primaries;
        frame->color_trc = target_colour_.transfer;
        frame->colorspace = target_colour_.matrix;
        frame->color_range = target_colour_.range;
        if (events.preview_due()) {
            send_preview(frame, events);
        }
    }
    ff::clear_logged_error();
    int ret = avcodec_send_frame(enc, frame);
    if (ret < 0 && ret != AVERROR_EOF) {
        return ff::failure("Cannot encode a picture" + for_output(), ret);
    }
    AVPacket* pkt = packet_.get();
    while ((ret = avcodec_receive_packet(enc, pkt)) >= 0) {
        pkt->stream_index = stream_index_;
        if (pkt->duration == 0) {
            pkt->duration = 1; // one frame in the encoder's time base
        }
        Status written = events.write_packet(pkt, enc->time_base);
        av_packet_unref(pkt);
        if (!written) {
            return written;
        }
    }
    if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
        return ff::failure("Cannot encode a picture" + for_output(), ret);
    }
    return {};
}

} // namespace movara::media
