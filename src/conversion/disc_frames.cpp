#include "conversion/disc_frames.h"

#include <array>
#include <cmath>
#include <string_view>

namespace movara {

namespace {

struct DiscGrid {
    std::string_view codec;
    int width;
    int height;
    bool wide; // 16:9 is allowed besides 4:3
};

// DVD-Video's MPEG-2 frames (full and 704-pixel D1 take 16:9, the half and quarter
// frames 4:3 only), its and Video CD's MPEG-1 frames, and DV's SD frames, NTSC and PAL.
constexpr std::array<DiscGrid, 12> kGrids = {{
    {"mpeg2video", 720, 480, true},
    {"mpeg2video", 704, 480, true},
    {"mpeg2video", 720, 576, true},
    {"mpeg2video", 704, 576, true},
    {"mpeg2video", 352, 480, false},
    {"mpeg2video", 352, 576, false},
    {"mpeg2video", 352, 240, false},
    {"mpeg2video", 352, 288, false},
    {"mpeg1video", 352, 240, false},
    {"mpeg1video", 352, 288, false},
    {"dvvideo", 720, 480, true},
    {"dvvideo", 720, 576, true},
}};

// What the container writes when the output names no encoder.
std::string_view default_codec_of(const std::string& ext) {
    if (ext == ".vob") {
        return "mpeg2video";
    }
    if (ext == ".dv") {
        return "dvvideo";
    }
    if (ext == ".mpg" || ext == ".mpeg") {
        return "mpeg1video";
    }
    return {};
}

} // namespace

std::optional<FrameShape> disc_frame_shape(const std::string& video_codec, const std::string& ext,
                                           int width, int height, double source_aspect) {
    const std::string_view codec =
        video_codec.empty() ? default_codec_of(ext) : std::string_view(video_codec);
    if (codec.empty()) {
        return std::nullopt;
    }
    for (const DiscGrid& grid : kGrids) {
        if (grid.codec != codec || grid.width != width || grid.height != height) {
            continue;
        }
        // The bands take the same share of the frame on either side of the geometric
        // middle of 4:3 and 16:9 (about 1.54): a 3:2 picture goes into 4:3, 5:3 into 16:9.
        const double middle = std::sqrt(4.0 / 3.0 * 16.0 / 9.0);
        if (grid.wide && source_aspect > middle) {
            return FrameShape{16, 9};
        }
        return FrameShape{4, 3};
    }
    return std::nullopt;
}

} // namespace movara
