/*
 * Decodes bitmap subtitles into ARGB images with start and end times in microseconds, and blends
 * the entry that is due into video frames. add() appends entries under the mutex, while draw()
 * removes expired ones from the front, so the times given to draw() must not run backwards. open()
 * has to succeed before add() uses the decoder. Decoding and palette lookup happen outside the
 * lock, blending inside it.
 */
#include "media/engine/subtitle_pictures.h"

#include "media/ff/ff_log.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>

namespace movara::media {

namespace {

// An image's colour in the picture's YUV at 8 bits, video range.
struct Yuv {
    // Kept as fractions so that scaling to a higher bit depth happens before the only rounding.
    double y, u, v;
};

// Dividing by 2 * (1 - kb) or 2 * (1 - kr) bounds each colour difference to -0.5..0.5, so chroma
// stays within 16..240. White gives y 235, u 128, v 128; pure red under the 0.299 weights gives v
// = 128 + 224 * 0.701 / 1.402 = 240.
Yuv to_yuv(uint32_t argb, bool bt709) {
    const double kr = bt709 ? 0.2126 : 0.299;
    const double kb = bt709 ? 0.0722 : 0.114;
    const double r = ((argb >> 16) & 0xFF) / 255.0;
    const double g = ((argb >> 8) & 0xFF) / 255.0;
    const double b = (argb & 0xFF) / 255.0;
    const double ey = kr * r + (1 - kr - kb) * g + kb * b;
    return {16 + 219 * ey, 128 + 224 * (b - ey) / (2 * (1 - kb)),
            128 + 224 * (r - ey) / (2 * (1 - kr))};
}

double alpha_of(uint32_t argb) {
    return (argb >> 24) / 255.0;
}

// Blends one component into its plane. The loop walks the plane's samples, not the image's pixels,
// so with subsampled chroma each sample takes the colour and alpha of a single image pixel,
// without averaging.
template <typename Sample>
void blend_plane(AVFrame* frame, int plane, int shift_x, int shift_y, int scale, int component,
                 const std::vector<Yuv>& colours, const std::vector<uint32_t>& argb, int x0, int y0,
                 int w, int h) {
    // Rounded up, because an odd size still has a last chroma sample: width 5 with shift 1 gives
    // 3.
    const int plane_w = AV_CEIL_RSHIFT(frame->width, shift_x);
    const int plane_h = AV_CEIL_RSHIFT(frame->height, shift_y);
    const int first_x = std::max(0, x0 >> shift_x);
    const int first_y = std::max(0, y0 >> shift_y);
    // The last positions are inclusive. With x0 = 5, w = 4 and shift 1 the samples run from 2 to
    // 4; an image wholly outside the picture gives a last below the first, and the loops do
    // nothing.
    const int last_x = std::min(plane_w - 1, (x0 + w - 1) >> shift_x);
    const int last_y = std::min(plane_h - 1, (y0 + h - 1) >> shift_y);
    for (int py = first_y; py <= last_y; ++py) {
        auto* row = reinterpret_cast<Sample*>(frame->data[plane] + py * frame->linesize[plane]);
        const int iy = std::clamp((py << shift_y) - y0, 0, h - 1);
        for (int px = first_x; px <= last_x; ++px) {
            // A chroma sample can start left of the image: sample 2 stands at pixel 4, which for
            // x0 = 5 would be column -1, so it takes column 0.
            const int ix = std::clamp((px << shift_x) - x0, 0, w - 1);
            const size_t at = static_cast<size_t>(iy) * static_cast<size_t>(w) + ix;
            const double a = alpha_of(argb[at]);
            if (a <= 0) {
                continue;
            }
            const Yuv& c = colours[at];
            const double value = (component == 0 ? c.y : component == 1 ? c.u : c.v) * scale;
            // A weighted mean of two values cannot leave their range, so no clamp is needed. For
            // example, 100 under 235 at alpha 128/255 becomes 168.
            row[px] = static_cast<Sample>(std::lround(row[px] * (1 - a) + value * a));
        }
    }
}

// Here the loop bounds are the overlap of image and picture, so the image index needs no clamp.
// The colours are blended as they are, without a matrix.
void blend_rgb24(AVFrame* frame, const std::vector<uint32_t>& argb, int x0, int y0, int w, int h) {
    for (int y = std::max(0, y0); y < std::min(frame->height, y0 + h); ++y) {
        uint8_t* row = frame->data[0] + y * frame->linesize[0];
        for (int x = std::max(0, x0); x < std::min(frame->width, x0 + w); ++x) {
            const uint32_t p =
                argb[static_cast<size_t>(y - y0) * static_cast<size_t>(w) + (x - x0)];
            const double a = alpha_of(p);
            for (int k = 0; k < 3; ++k) {
                // The shifts 16, 8 and 0 pick red, green and blue, the byte order of RGB24.
                const double value = (p >> (16 - 8 * k)) & 0xFF;
                uint8_t& s = row[x * 3 + k];
                s = static_cast<uint8_t>(std::lround(s * (1 - a) + value * a));
            }
        }
    }
}

} // namespace

Status SubtitlePictures::open(const AVStream* stream, const std::string& file) {
    file_ = file;
    const std::string what = "Cannot read the subtitle pictures of '" + file + "'";
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) {
        return Failure{AVERROR_DECODER_NOT_FOUND,
                       what + ": no decoder for " + avcodec_get_name(stream->codecpar->codec_id)};
    }
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_) {
        return Failure{AVERROR(ENOMEM), what + ": no memory left"};
    }
    int ret = avcodec_parameters_to_context(decoder_.get(), stream->codecpar);
    if (ret >= 0) {
        // The decoder needs the packets' time base to give sub.pts in microseconds, and add() uses
        // it for its own fallback.
        decoder_->pkt_timebase = stream->time_base;
        ff::clear_logged_error();
        ret = avcodec_open2(decoder_.get(), codec, nullptr);
    }
    if (ret < 0) {
        return ff::failure(what, ret);
    }
    return {};
}

Status SubtitlePictures::add(AVPacket* pkt, int64_t begin_us) {
    AVSubtitle sub{};
    int got = 0;
    ff::clear_logged_error();
    if (avcodec_decode_subtitle2(decoder_.get(), &sub, &got, pkt) < 0 || got == 0) {
        return {}; // a damaged image is left out, as a player would
    }
    // A subtitle without its own time takes the packet's; with neither it cannot be placed and is
    // dropped.
    const int64_t pts = sub.pts != AV_NOPTS_VALUE ? sub.pts
                        : pkt->pts != AV_NOPTS_VALUE
                            ? av_rescale_q(pkt->pts, decoder_->pkt_timebase, AV_TIME_BASE_Q)
                            : AV_NOPTS_VALUE;
    if (pts == AV_NOPTS_VALUE) {
        avsubtitle_free(&sub);
        return {};
    }
    Shown shown;
    // Display times are milliseconds relative to pts. With pts 10000000, a start of 500 and
    // begin_us -2000000 the image starts at 8500000.
    shown.start_us = pts + int64_t{sub.start_display_time} * 1000 + begin_us;
    // Blu-ray's images say no end: the next one (often an empty one) ends them.
    if (sub.end_display_time > sub.start_display_time && sub.end_display_time != UINT32_MAX) {
        // Otherwise end_us stays INT64_MAX until a later add() cuts it.
        shown.end_us = pts + int64_t{sub.end_display_time} * 1000 + begin_us;
    }
    for (unsigned i = 0; i < sub.num_rects; ++i) {
        const AVSubtitleRect* rect = sub.rects[i];
        if (rect->type != SUBTITLE_BITMAP || rect->w <= 0 || rect->h <= 0 ||
            rect->data[0] == nullptr || rect->data[1] == nullptr) {
            continue;
        }
        Image image{rect->x, rect->y, rect->w, rect->h, {}};
        image.argb.resize(static_cast<size_t>(rect->w) * static_cast<size_t>(rect->h));
        const auto* palette = reinterpret_cast<const uint32_t*>(rect->data[1]);
        for (int y = 0; y < rect->h; ++y) {
            for (int x = 0; x < rect->w; ++x) {
                // Rows are linesize apart, which may be more than w. An index past the palette
                // becomes 0, fully transparent, instead of a read beyond its end.
                const int index = rect->data[0][y * rect->linesize[0] + x];
                image.argb[static_cast<size_t>(y) * static_cast<size_t>(rect->w) + x] =
                    index < rect->nb_colors ? palette[index] : 0;
            }
        }
        shown.images.push_back(std::move(image));
    }
    // The pixels have been copied into `shown`, so the decoder's rectangles can go before the lock
    // is taken.
    avsubtitle_free(&sub);
    std::lock_guard lock(mutex_);
    // Cuts the previous entry where this one starts, so that draw() needs to look at the front
    // alone. This must come before the empty check: a subtitle without images is not stored, but
    // still ends the one before it.
    if (!shown_.empty() && shown_.back().end_us > shown.start_us) {
        shown_.back().end_us = shown.start_us;
    }
    if (!shown.images.empty()) {
        shown_.push_back(std::move(shown));
    }
    return {};
}

Status SubtitlePictures::draw(AVFrame* frame, bool bt709) {
    const int64_t t = frame->pts;
    if (t == AV_NOPTS_VALUE) {
        return {};
    }
    std::lock_guard lock(mutex_);
    // The end is exclusive: an image ending at exactly t is no longer drawn.
    while (!shown_.empty() && shown_.front().end_us <= t) {
        shown_.pop_front();
    }
    if (shown_.empty() || shown_.front().start_us > t) {
        return {};
    }
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    const bool rgb24 = frame->format == AV_PIX_FMT_RGB24;
    const bool planar_yuv = desc != nullptr && (desc->flags & AV_PIX_FMT_FLAG_PLANAR) != 0 &&
                            (desc->flags & AV_PIX_FMT_FLAG_RGB) == 0 && desc->nb_components >= 3 &&
                            desc->comp[0].depth >= 8 && desc->comp[0].depth <= 16;
    if (!rgb24 && !planar_yuv) {
        return {};
    }
    // The frame's buffers may be shared with other references, which would otherwise get the
    // subtitles too.
    if (int ret = av_frame_make_writable(frame); ret < 0) {
        return ff::failure("Cannot draw the subtitles into the pictures of '" + file_ + "'", ret);
    }
    for (const Image& image : shown_.front().images) {
        if (rgb24) {
            blend_rgb24(frame, image.argb, image.x, image.y, image.width, image.height);
            continue;
        }
        // Converted once per image and then shared by the three component passes.
        std::vector<Yuv> colours(image.argb.size());
        std::transform(image.argb.begin(), image.argb.end(), colours.begin(),
                       [bt709](uint32_t p) { return to_yuv(p, bt709); });
        const int depth = desc->comp[0].depth;
        // Video-range values grow by powers of two: at 10 bits the factor is 4, and white's 235
        // becomes 940.
        const int scale = 1 << (depth - 8);
        // Stops at three components, so an alpha component is left as it is.
        for (int c = 0; c < 3; ++c) {
            const int sx = c == 0 ? 0 : desc->log2_chroma_w;
            const int sy = c == 0 ? 0 : desc->log2_chroma_h;
            const int plane = desc->comp[c].plane;
            if (depth > 8) {
                blend_plane<uint16_t>(frame, plane, sx, sy, scale, c, colours, image.argb, image.x,
                                      image.y, image.width, image.height);
            } else {
                blend_plane<uint8_t>(frame, plane, sx, sy, scale, c, colours, image.argb, image.x,
                                     image.y, image.width, image.height);
            }
        }
    }
    return {};
}

} // namespace movara::media
