/*
 * Works out which colour a source picture has and which one its output gets, and writes the filter
 * text that leads from one to the other. source_colour fills gaps in the tags, hdr_pixel_format
 * decides whether HDR can stay, and output_colour names the target from that decision;
 * colour_filters compares both colours and picks swscale, zimg, tone mapping or no filter. The
 * light data runs beside this: read from the stream or from a first decoded picture, it sets the
 * tone mapping's peak or goes on to the encoder's parameters and the output stream. Nothing is
 * kept between calls.
 */
#include "media/engine/colour_stage.h"

#include "media/ff/ff_handles.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace movara::media {

namespace {

// Reference white of SDR video in cd/m²: linear light 1.0 between the tone mapping's
// two scalers.
constexpr double kSdrWhiteNits = 100;
// A little more than the packets of one long group of pictures at the start of a
// stream with its parameter sets.
constexpr int kPeekPackets = 300;

// Players take a picture for standard definition by the same rule (mpv's; VLC's too
// but for 1280-wide pictures of few lines, which are cropped HD).
bool is_sd(int width, int height) {
    // Both limits must hold: 720x576 is standard definition, while a wide film cropped to 1280x528
    // is not, despite its few lines.
    return width < 1280 && height <= 576;
}

// These formats state full range by themselves, so source_colour and output_colour let them
// override the range tag.
bool full_range_format(AVPixelFormat format) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return false;
    }
}

bool rgb_format(AVPixelFormat format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    return desc != nullptr && (desc->flags & AV_PIX_FMT_FLAG_RGB) != 0;
}

// The first component stands for the whole format. A format without a descriptor counts as 8 bits,
// which makes hdr_pixel_format refuse it for HDR.
int bit_depth(AVPixelFormat format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    return desc != nullptr ? desc->comp[0].depth : 8;
}

// Primaries whose chromaticities are the same under two names.
bool same_primaries(AVColorPrimaries a, AVColorPrimaries b) {
    // Folding one name into the other keeps colour_filters from sending a picture through zimg for
    // a mere change of label.
    auto canonical = [](AVColorPrimaries p) {
        return p == AVCOL_PRI_SMPTE240M ? AVCOL_PRI_SMPTE170M : p;
    };
    return canonical(a) == canonical(b);
}

// The primaries zimg knows, by FFmpeg's numbers; others are read as BT.709's.
int zimg_primaries(AVColorPrimaries p) {
    switch (p) {
    case AVCOL_PRI_BT709:
    case AVCOL_PRI_BT470M:
    case AVCOL_PRI_BT470BG:
    case AVCOL_PRI_SMPTE170M:
    case AVCOL_PRI_SMPTE240M:
    case AVCOL_PRI_FILM:
    case AVCOL_PRI_BT2020:
    case AVCOL_PRI_SMPTE428:
    case AVCOL_PRI_SMPTE431:
    case AVCOL_PRI_SMPTE432:
    case AVCOL_PRI_JEDEC_P22:
        return p;
    default:
        return AVCOL_PRI_BT709;
    }
}

// SDR pictures are all taken as having BT.709's curve: SMPTE 170M's is the same, and
// the other SDR names are, in files, mostly labels for it.
int zimg_transfer(AVColorTransferCharacteristic t) {
    return is_hdr_transfer(t) ? t : AVCOL_TRC_BT709;
}

int zimg_matrix(AVColorSpace m) {
    return m == AVCOL_SPC_UNSPECIFIED ? AVCOL_SPC_BT709 : m;
}

// FFmpeg's own numbers (1 for video range, 2 for full) cannot be passed on as the primaries' are:
// zscale counts 0 and 1. An unspecified range is read as video range.
int zimg_range(AVColorRange r) {
    return r == AVCOL_RANGE_JPEG ? 1 : 0;
}

// The scale filter's names of the YCbCr matrices.
const char* sws_matrix(AVColorSpace m) {
    // Both BT.2020 matrices share one name, so colour_filters, which compares these names, sees no
    // difference between them. RGB and unspecified matrices fall to the default.
    switch (m) {
    case AVCOL_SPC_BT709:
        return "bt709";
    case AVCOL_SPC_FCC:
        return "fcc";
    case AVCOL_SPC_SMPTE240M:
        return "smpte240m";
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return "bt2020";
    case AVCOL_SPC_BT470BG:
        return "bt470";
    default:
        return "smpte170m";
    }
}

const char* sws_range(AVColorRange r) {
    return r == AVCOL_RANGE_JPEG ? "pc" : "tv";
}

// The trailing colon lets further options follow directly, as in "w=1280:h=720:". If either side
// is 0 the text is empty, which colour_filters also reads as "no resize".
std::string size_args(int w, int h) {
    return w > 0 && h > 0 ? "w=" + std::to_string(w) + ":h=" + std::to_string(h) + ":" : "";
}

// Describes the incoming picture to zscale. BT.2020 with PQ in video range gives
// "pin=9:tin=16:min=9:rin=0"; zimg_out writes the same four facts under the output's option names.
std::string zimg_in(const PictureColour& c) {
    return "pin=" + std::to_string(zimg_primaries(c.primaries)) +
           ":tin=" + std::to_string(zimg_transfer(c.transfer)) +
           ":min=" + std::to_string(zimg_matrix(c.matrix)) +
           ":rin=" + std::to_string(zimg_range(c.range));
}

std::string zimg_out(const PictureColour& c) {
    return "p=" + std::to_string(zimg_primaries(c.primaries)) +
           ":t=" + std::to_string(zimg_transfer(c.transfer)) +
           ":m=" + std::to_string(zimg_matrix(c.matrix)) +
           ":r=" + std::to_string(zimg_range(c.range));
}

// What comes before zimg: subsampled pictures of an odd size get full colour planes
// (same matrix and range, so nothing else changes).
std::string zimg_entry(const PictureShape& in) {
    // Only subsampled YCbCr with an odd side needs the step: 853x480 in yuv420p gives
    // "format=yuv444p,", 854x480 gives nothing. The trailing comma chains it to the zscale filter
    // that follows.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(in.format);
    if (desc == nullptr || (desc->flags & AV_PIX_FMT_FLAG_RGB) != 0 ||
        (desc->log2_chroma_w == 0 && desc->log2_chroma_h == 0) ||
        (in.width % 2 == 0 && in.height % 2 == 0)) {
        return {};
    }
    // The plain yuv444p would lose the full range that the JPEG formats carry in their name.
    if (full_range_format(in.format)) {
        return "format=yuvj444p,";
    }
    // The depth is rounded up to the next format listed, so no bits are lost: 9-bit pictures go to
    // 10 bits, 14-bit ones to 16.
    const int depth = desc->comp[0].depth;
    return depth <= 8    ? "format=yuv444p,"
           : depth <= 10 ? "format=yuv444p10le,"
           : depth <= 12 ? "format=yuv444p12le,"
                         : "format=yuv444p16le,";
}

// Decides only by the exact profile name, so "main10" is not taken for "main". AV1 falls to the
// default, since its main profile holds 8 and 10 bits alike.
bool profile_names_8_bit(const AVCodec* encoder, const std::string& profile) {
    if (profile.empty()) {
        return false;
    }
    switch (encoder->id) {
    case AV_CODEC_ID_HEVC:
        return profile == "main" || profile == "main-intra" || profile == "mainstillpicture";
    case AV_CODEC_ID_VP9:
        return profile == "0" || profile == "1";
    default:
        return false;
    }
}

// "x,y" chromaticities in the units of x265's master-display (1/50000).
std::string x265_point(const AVRational* xy) {
    // BT.2020's red point (0.708, 0.292) becomes "(35400,14600)". av_rescale works in 64-bit
    // integers and rounds to the nearest unit. A zero denominator must not get here.
    return "(" + std::to_string(av_rescale(xy[0].num, 50000, xy[0].den)) + "," +
           std::to_string(av_rescale(xy[1].num, 50000, xy[1].den)) + ")";
}

// SVT-AV1 takes the chromaticities as decimals instead: the same red point is written
// "(0.7080,0.2920)".
std::string svt_point(const AVRational* xy) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.4f,%.4f)", av_q2d(xy[0]), av_q2d(xy[1]));
    return text;
}

std::string append_param(const std::string& params, const std::string& more) {
    return params.empty() ? more : params + ":" + more;
}

// Overwrites only the parts the frame carries, and checks each block's size before copying it. A
// mastering block with neither primaries nor luminance does not count as present, nor does a
// content light block whose MaxCLL is 0.
void take_frame_light(const AVFrame* frame, HdrLight& light) {
    if (const AVFrameSideData* sd =
            av_frame_get_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
        sd != nullptr && sd->size >= sizeof(AVMasteringDisplayMetadata)) {
        std::memcpy(&light.mastering, sd->data, sizeof light.mastering);
        light.has_mastering = light.mastering.has_primaries || light.mastering.has_luminance;
    }
    if (const AVFrameSideData* sd =
            av_frame_get_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL);
        sd != nullptr && sd->size >= sizeof(AVContentLightMetadata)) {
        std::memcpy(&light.content_light, sd->data, sizeof light.content_light);
        light.has_content_light = light.content_light.MaxCLL > 0;
    }
}

} // namespace

double HdrLight::peak_nits() const {
    if (has_content_light && content_light.MaxCLL > 0) {
        return content_light.MaxCLL;
    }
    // The denominator is tested before av_q2d divides by it. A peak stored as 10000000/10000 gives
    // 1000 cd/m²; a zero peak falls through to the default.
    if (has_mastering && mastering.has_luminance && mastering.max_luminance.den > 0 &&
        av_q2d(mastering.max_luminance) > 0) {
        return av_q2d(mastering.max_luminance);
    }
    return 1000;
}

bool is_hdr_transfer(AVColorTransferCharacteristic transfer) {
    return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67;
}

// The size decides first and the rate only where the number of lines names no system. 720x576 is
// thus Sd625 even at 30 frames per second.
PictureSystem picture_system(int width, int height, AVRational rate) {
    if (!is_sd(width, height)) {
        return PictureSystem::Hd;
    }
    if (height == 576 || height == 288 || height == 144) {
        return PictureSystem::Sd625;
    }
    if (height == 480 || height == 486 || height == 240) {
        return PictureSystem::Sd525;
    }
    // Other small pictures belong to the world of their frame rate.
    const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    // The windows admit 25, 50 and 12.5 frames per second with some slack. A 640x360 picture at 25
    // is Sd625; at 24000/1001 (23.976), or with an unknown rate taken as 0, it is Sd525.
    const bool pal_rate =
        (fps > 24.5 && fps < 25.5) || (fps > 49.5 && fps < 50.5) || (fps > 12.4 && fps < 12.6);
    return pal_rate ? PictureSystem::Sd625 : PictureSystem::Sd525;
}

// An untagged 720x576 yuv420p picture comes out with BT.470 BG primaries, BT.709 transfer, SMPTE
// 170M matrix and video range. Tags that are present stay, except where the pixel format itself
// fixes the matrix or range.
PictureColour source_colour(const PictureColour& tagged, AVPixelFormat format, int width,
                            int height, AVRational rate) {
    PictureColour c = tagged;
    const PictureSystem system = picture_system(width, height, rate);
    const AVColorPrimaries guess_primaries = system == PictureSystem::Hd      ? AVCOL_PRI_BT709
                                             : system == PictureSystem::Sd625 ? AVCOL_PRI_BT470BG
                                                                              : AVCOL_PRI_SMPTE170M;
    // Overrides even a tagged matrix, and comes first so that the guesses below find the matrix
    // and range of RGB pictures already set.
    if (rgb_format(format)) {
        c.matrix = AVCOL_SPC_RGB;
        c.range = AVCOL_RANGE_JPEG;
    } else if (full_range_format(format)) {
        c.range = AVCOL_RANGE_JPEG;
    }
    // The matrix is settled before the primaries because each can be guessed from the other:
    // tagged primaries name a missing matrix here, and below a BT.2020 matrix names missing
    // primaries.
    if (c.matrix == AVCOL_SPC_UNSPECIFIED || c.matrix == AVCOL_SPC_RESERVED) {
        // Primaries name the matrix that normally goes with them.
        if (c.primaries == AVCOL_PRI_BT2020) {
            c.matrix = AVCOL_SPC_BT2020_NCL;
        } else if (c.primaries == AVCOL_PRI_BT709) {
            c.matrix = AVCOL_SPC_BT709;
        } else if (c.primaries == AVCOL_PRI_SMPTE170M || c.primaries == AVCOL_PRI_BT470BG) {
            // The BT.601 matrix is the same for 525 and 625 lines, so one name serves both kinds
            // of primaries.
            c.matrix = AVCOL_SPC_SMPTE170M;
        } else {
            c.matrix = system == PictureSystem::Hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
        }
    }
    if (c.primaries == AVCOL_PRI_UNSPECIFIED || c.primaries == AVCOL_PRI_RESERVED ||
        c.primaries == AVCOL_PRI_RESERVED0) {
        c.primaries = c.matrix == AVCOL_SPC_BT2020_NCL || c.matrix == AVCOL_SPC_BT2020_CL
                          ? AVCOL_PRI_BT2020
                          : guess_primaries;
    }
    // A missing transfer is taken as SDR, so a picture is treated as HDR only when its tag says
    // so.
    if (c.transfer == AVCOL_TRC_UNSPECIFIED || c.transfer == AVCOL_TRC_RESERVED ||
        c.transfer == AVCOL_TRC_RESERVED0) {
        c.transfer = AVCOL_TRC_BT709;
    }
    if (c.range == AVCOL_RANGE_UNSPECIFIED) {
        c.range = AVCOL_RANGE_MPEG;
    }
    return c;
}

// A chain of refusals in which AV_PIX_FMT_NONE means "show it as SDR". The source's transfer must
// be HDR and the encoder known and of a codec listed below before formats are considered.
AVPixelFormat hdr_pixel_format(const PictureColour& source, const HdrTarget& target) {
    if (!is_hdr_transfer(source.transfer) || target.encoder == nullptr) {
        return AV_PIX_FMT_NONE;
    }
    const AVCodecID id = target.encoder->id;
    if (id != AV_CODEC_ID_HEVC && id != AV_CODEC_ID_VP9 && id != AV_CODEC_ID_AV1) {
        return AV_PIX_FMT_NONE;
    }
    // A format the output names settles the matter alone, without a look at the profile:
    // yuv422p10le is returned as it is, yuv420p gives none.
    if (target.asked_format != AV_PIX_FMT_NONE) {
        return bit_depth(target.asked_format) >= 10 ? target.asked_format : AV_PIX_FMT_NONE;
    }
    if (profile_names_8_bit(target.encoder, target.video_profile)) {
        return AV_PIX_FMT_NONE;
    }
    // The list ends with AV_PIX_FMT_NONE and may be absent altogether. An encoder that does not
    // offer yuv420p10le in it gets no HDR.
    for (const AVPixelFormat* f = target.encoder->pix_fmts; f != nullptr && *f != AV_PIX_FMT_NONE;
         ++f) {
        if (*f == AV_PIX_FMT_YUV420P10LE) {
            return *f;
        }
    }
    return AV_PIX_FMT_NONE;
}

PictureColour output_colour(const PictureColour& source, bool hdr_kept, AVPixelFormat format,
                            int width, int height, AVRational rate) {
    PictureColour c;
    // Primaries and transfer stay the source's, since the light values are not remapped. Full
    // range becomes video range, and a matrix other than the two of BT.2020 becomes the
    // non-constant one, which also covers RGB sources.
    if (hdr_kept) {
        c = source;
        c.range = AVCOL_RANGE_MPEG;
        if (c.matrix != AVCOL_SPC_BT2020_CL) {
            c.matrix = AVCOL_SPC_BT2020_NCL;
        }
        return c;
    }
    // The size is that of the written picture, not the source's: a 1920x1080 film scaled down to
    // 720x576 gets the 625-line colours.
    switch (picture_system(width, height, rate)) {
    case PictureSystem::Hd:
        c = {AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG};
        break;
    case PictureSystem::Sd625:
        c = {AVCOL_PRI_BT470BG, AVCOL_TRC_BT709, AVCOL_SPC_BT470BG, AVCOL_RANGE_MPEG};
        break;
    case PictureSystem::Sd525:
        c = {AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG};
        break;
    }
    if (rgb_format(format)) {
        c.matrix = AVCOL_SPC_RGB;
        c.range = AVCOL_RANGE_JPEG;
    } else if (full_range_format(format)) {
        c.range = AVCOL_RANGE_JPEG;
    }
    return c;
}

std::string colour_filters(const PictureColour& from, const PictureColour& to,
                           const PictureShape& in, int out_w, int out_h, const HdrLight& light) {
    const std::string size = size_args(out_w, out_h);
    const std::string zscale = zimg_entry(in) + "zscale=";
    // Tested before the primaries, because HDR sources mostly differ in those too and would
    // otherwise be converted without tone mapping.
    if (is_hdr_transfer(from.transfer) && !is_hdr_transfer(to.transfer)) {
        // Tone mapping works on linear light: zimg scales and linearises (1.0 = SDR
        // white) in the output's primaries, the Möbius curve keeps everything up to
        // skin and diffuse white as it is and rolls the highlights off towards the
        // source's peak without bleaching them (no desaturation), and zimg applies the
        // SDR curve and matrix.
        char peak[32];
        // The peak is given in multiples of SDR white: 1000 cd/m² becomes "10.000". The clamp
        // keeps it from falling below SDR white or passing 10000 cd/m².
        std::snprintf(peak, sizeof peak, "%.3f",
                      std::clamp(light.peak_nits() / kSdrWhiteNits, 1.0, 100.0));
        // The float format between the scalers keeps values above 1.0, which integer planes would
        // clip before the curve sees them. The second zscale takes the output's primaries as its
        // input because the first has already converted to them. The resize happens only in the
        // first.
        return zscale + size + "f=bicubic:npl=100:" + zimg_in(from) +
               ":p=" + std::to_string(zimg_primaries(to.primaries)) +
               ":t=" + std::to_string(AVCOL_TRC_LINEAR) + ":m=" + std::to_string(AVCOL_SPC_RGB) +
               ":r=1,format=gbrpf32le,tonemap=tonemap=mobius:desat=0:peak=" + peak +
               ",zscale=npl=100:pin=" + std::to_string(zimg_primaries(to.primaries)) +
               ":tin=" + std::to_string(AVCOL_TRC_LINEAR) +
               ":min=" + std::to_string(AVCOL_SPC_RGB) + ":rin=1:" + zimg_out(to);
    }
    if (!same_primaries(from.primaries, to.primaries) && from.primaries != AVCOL_PRI_UNSPECIFIED &&
        to.primaries != AVCOL_PRI_UNSPECIFIED) {
        // Other primaries are a change in linear light, which only zimg makes.
        return zscale + size + "f=bicubic:" + zimg_in(from) + ":" + zimg_out(to);
    }
    // An RGB side has no YCbCr matrix to compare, so it counts as equal. Differing matrix values
    // that share a swscale name are equal as well.
    const bool same_matrix = from.matrix == to.matrix || from.matrix == AVCOL_SPC_RGB ||
                             to.matrix == AVCOL_SPC_RGB ||
                             std::strcmp(sws_matrix(from.matrix), sws_matrix(to.matrix)) == 0;
    // A resize alone is enough to need the filter, so the text stays empty only without a size.
    if (same_matrix && from.range == to.range && size.empty()) {
        return {};
    }
    // Scaling BT.709 video from 1080 to 720 lines gives
    // "scale=w=1280:h=720:in_color_matrix=bt709:out_color_matrix=bt709:in_range=tv:out_range=tv".
    return "scale=" + size + "in_color_matrix=" + sws_matrix(from.matrix) +
           ":out_color_matrix=" + sws_matrix(to.matrix) + ":in_range=" + sws_range(from.range) +
           ":out_range=" + sws_range(to.range);
}

// Applies the same size and content tests as take_frame_light, but to the stream's side data. What
// is missing leaves its flag false, so peak_nits falls back to its next choice.
HdrLight hdr_light_of(const AVStream* stream) {
    HdrLight light;
    size_t size = 0;
    if (const uint8_t* data =
            av_stream_get_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size);
        data != nullptr && size >= sizeof(AVMasteringDisplayMetadata)) {
        std::memcpy(&light.mastering, data, sizeof light.mastering);
        light.has_mastering = light.mastering.has_primaries || light.mastering.has_luminance;
    }
    if (const uint8_t* data =
            av_stream_get_side_data(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &size);
        data != nullptr && size >= sizeof(AVContentLightMetadata)) {
        std::memcpy(&light.content_light, data, sizeof light.content_light);
        light.has_content_light = light.content_light.MaxCLL > 0;
    }
    return light;
}

HdrLight hdr_light_of_first_picture(const std::string& file, int stream_index) {
    HdrLight light;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0) {
        return light;
    }
    ff::InputContext input(raw);
    // The index is checked against this newly opened context before it is used on the stream
    // array.
    if (stream_index < 0 || static_cast<unsigned>(stream_index) >= raw->nb_streams) {
        return light;
    }
    const AVStream* stream = raw->streams[stream_index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    ff::CodecContext decoder(codec != nullptr ? avcodec_alloc_context3(codec) : nullptr);
    ff::Packet packet = ff::make_packet();
    ff::Frame frame = ff::make_frame();
    // A codec without a decoder ends here too: its context is null, and the test comes before
    // avcodec_open2 could be reached.
    if (!decoder || !packet || !frame ||
        avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        return light;
    }
    // Packets of all streams count towards the limit, so a file with many audio packets in front
    // uses it up sooner.
    for (int read = 0; read < kPeekPackets && av_read_frame(raw, packet.get()) >= 0; ++read) {
        const bool ours = packet->stream_index == stream_index;
        // The -1 sends packets of other streams down the same path as those the decoder refuses.
        // Either way the packet is released before the loop goes on.
        const int sent = ours ? avcodec_send_packet(decoder.get(), packet.get()) : -1;
        av_packet_unref(packet.get());
        if (sent < 0) {
            continue;
        }
        // A decoder may need several packets before its first picture, so no frame yet just means
        // reading on. The first picture ends the search even when it carries no light data.
        if (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            take_frame_light(frame.get(), light);
            break;
        }
    }
    return light;
}

std::string hdr_encoder_params(const AVCodec* encoder, const HdrLight& light,
                               AVColorTransferCharacteristic transfer, const std::string& params) {
    std::string out = params;
    const AVMasteringDisplayMetadata& m = light.mastering;
    // Both encoders' mastering texts hold the primaries and the luminance together, so half of the
    // data is not enough to write one.
    const bool primaries = light.has_mastering && m.has_primaries && m.has_luminance;
    if (std::strcmp(encoder->name, "libx265") == 0) {
        // HLG pictures do not get this option, since HDR10 means the PQ curve.
        if (transfer == AVCOL_TRC_SMPTE2084) {
            out = append_param(out, "hdr10=1");
        }
        // Luminance is counted in units of 0.0001 cd/m²: a display of 1000 and 0.005 cd/m² gives
        // "L(10000000,50)".
        if (primaries) {
            // x265 lists green, blue, red: FFmpeg keeps them as red, green, blue.
            out = append_param(
                out,
                "master-display=G" + x265_point(m.display_primaries[1]) + "B" +
                    x265_point(m.display_primaries[2]) + "R" + x265_point(m.display_primaries[0]) +
                    "WP" + x265_point(m.white_point) + "L(" +
                    std::to_string(av_rescale(m.max_luminance.num, 10000, m.max_luminance.den)) +
                    "," +
                    std::to_string(av_rescale(m.min_luminance.num, 10000, m.min_luminance.den)) +
                    ")");
        }
        if (light.has_content_light) {
            out = append_param(out, "max-cll=" + std::to_string(light.content_light.MaxCLL) + "," +
                                        std::to_string(light.content_light.MaxFALL));
        }
    } else if (std::strcmp(encoder->name, "libsvtav1") == 0) {
        // The order is green, blue, red here as well, but luminance is written in plain cd/m², as
        // in "L(1000.0000,0.0050)".
        if (primaries) {
            char lum[64];
            std::snprintf(lum, sizeof lum, "L(%.4f,%.4f)", av_q2d(m.max_luminance),
                          av_q2d(m.min_luminance));
            out = append_param(out, "mastering-display=G" + svt_point(m.display_primaries[1]) +
                                        "B" + svt_point(m.display_primaries[2]) + "R" +
                                        svt_point(m.display_primaries[0]) + "WP" +
                                        svt_point(m.white_point) + lum);
        }
        if (light.has_content_light) {
            out = append_param(out, "content-light=" + std::to_string(light.content_light.MaxCLL) +
                                        "," + std::to_string(light.content_light.MaxFALL));
        }
    }
    return out;
}

// The stream owns each block it hands out, so nothing is freed here. If the second allocation
// fails, the first block stays on the stream.
int add_hdr_side_data(AVStream* stream, const HdrLight& light) {
    if (light.has_mastering) {
        uint8_t* data = av_stream_new_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA,
                                                sizeof(AVMasteringDisplayMetadata));
        if (data == nullptr) {
            return AVERROR(ENOMEM);
        }
        std::memcpy(data, &light.mastering, sizeof light.mastering);
    }
    if (light.has_content_light) {
        uint8_t* data = av_stream_new_side_data(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL,
                                                sizeof(AVContentLightMetadata));
        if (data == nullptr) {
            return AVERROR(ENOMEM);
        }
        std::memcpy(data, &light.content_light, sizeof light.content_light);
    }
    return 0;
}

} // namespace movara::media
