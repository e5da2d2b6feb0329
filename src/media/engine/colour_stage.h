#pragma once
// The colour of an output's pictures: what the source's pictures are (their own tags,
// or what players take an untagged picture for), what the output is written in
// (decided by the target, never copied from the source), and the filters that turn
// the one into the other while the picture is scaled. Plain functions; the picture
// path calls them on the worker thread when it builds its graph.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixfmt.h>
}

#include <string>

namespace movara::media {

// The four facts a player needs to show a picture's colours.
struct PictureColour {
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    bool operator==(const PictureColour&) const = default;
};

// How bright an HDR picture was mastered and how bright its content gets (SMPTE ST
// 2086 and CTA-861.3), carried beside the pictures.
struct HdrLight {
    bool has_mastering = false;
    AVMasteringDisplayMetadata mastering{};
    bool has_content_light = false;
    AVContentLightMetadata content_light{};
    // The brightest the pictures get in cd/m²: the content light level, else the
    // mastering display's peak, else the 1000 cd/m² that HDR video is usually made for.
    double peak_nits() const;
};

// Perceptual quantizer (HDR10) or hybrid log-gamma: pictures brighter than SDR's white.
bool is_hdr_transfer(AVColorTransferCharacteristic transfer);

// The family of a picture by its size and rate: standard definition of the 525-line
// (NTSC) or 625-line (PAL) world, or high definition.
enum class PictureSystem { Sd525, Sd625, Hd };
PictureSystem picture_system(int width, int height, AVRational rate);

// The colour of a source picture: its tags where it has them; for the rest what
// players assume: BT.601 for standard definition (SMPTE 170M for 525 lines, BT.470 BG
// for 625), BT.709 above, full range for the JPEG pixel formats, video range otherwise.
PictureColour source_colour(const PictureColour& tagged, AVPixelFormat format, int width,
                            int height, AVRational rate);

// What decides whether an output keeps an HDR source as HDR.
struct HdrTarget {
    const AVCodec* encoder = nullptr;
    AVPixelFormat asked_format = AV_PIX_FMT_NONE; // the output's "pix_fmt", if any
    std::string video_profile;                    // the encoder profile the output names
};

// The pixel format an HDR source is kept in for this target (10-bit 4:2:0), or none
// when the target shows it as SDR: only H.265, VP9 and AV1 keep HDR, and not when the
// output names an 8-bit pixel format or profile.
AVPixelFormat hdr_pixel_format(const PictureColour& source, const HdrTarget& target);

// The colour an output is written in. `hdr_kept`: the source's HDR stays (see
// hdr_pixel_format); otherwise SDR in 8-bit video range with the matrix and primaries
// of the written picture's size: BT.601 (525 or 625) for standard definition, BT.709
// for high definition. `format` is the pixel format the encoder gets: RGB formats
// carry no matrix and full range, the JPEG formats full range.
PictureColour output_colour(const PictureColour& source, bool hdr_kept, AVPixelFormat format,
                            int width, int height, AVRational rate);

// The filter text that scales the picture to out_w x out_h (0: as it is) and turns
// colour `from` into `to`: swscale when only matrix and range differ, zimg when the
// primaries differ, and zimg with tone mapping when an HDR picture becomes SDR.
// Empty when neither size nor colour changes. `in` describes the pictures coming in
// (format and size): zimg takes subsampled pictures only in even sizes, so odd ones
// first get their full colour planes.
struct PictureShape {
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int width = 0;
    int height = 0;
};
std::string colour_filters(const PictureColour& from, const PictureColour& to,
                           const PictureShape& in, int out_w, int out_h, const HdrLight& light);

// The HDR light facts of a stream as its container gives them.
HdrLight hdr_light_of(const AVStream* stream);

// The HDR light facts of the first picture of stream `stream_index` of `file`, for
// streams whose container does not repeat what their pictures carry; nothing when
// the file cannot be read. Reads at most a few hundred packets.
HdrLight hdr_light_of_first_picture(const std::string& file, int stream_index);

// The encoder options that write `light` into the stream itself (x265's and SVT-AV1's
// parameter lists), appended to `params` ("a=1:b=2"); as it is for other encoders.
std::string hdr_encoder_params(const AVCodec* encoder, const HdrLight& light,
                               AVColorTransferCharacteristic transfer, const std::string& params);

// Stream side data for the muxer (MP4 'mdcv'/'clli', Matroska's MasteringMetadata).
int add_hdr_side_data(AVStream* stream, const HdrLight& light);

} // namespace movara::media
