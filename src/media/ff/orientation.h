#pragma once
// How a stored picture is turned upright for display. Phones store portrait video as
// landscape pictures plus a display matrix (90 degrees, 180, 270, possibly mirrored);
// every view of the picture (conversion, frame reader, prober facts) turns it upright
// the same way, as the ffmpeg command's automatic rotation does.

#include "media/picture.h"

#include <cstdint>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace movara::media {

// The upright pixel (x, y) comes from the stored pixel (sx, sy) where, with
// (u, v) = transpose ? (y, x) : (x, y), sx = flip_x ? stored_w - 1 - u : u and
// sy = flip_y ? stored_h - 1 - v : v.
struct Orientation {
    bool transpose = false;
    bool flip_x = false;
    bool flip_y = false;

    bool upright() const { return !transpose && !flip_x && !flip_y; }
    // Quarter turns clockwise that the stored picture is turned (0..3), mirrored or not;
    // for reports.
    int clockwise_degrees() const;
    bool mirrored() const;
    bool operator==(const Orientation&) const = default;
};

// From a display matrix (nine 16.16 / 2.30 fixed-point numbers; null: none). Angles
// other than multiples of 90 degrees are left as stored.
Orientation orientation_of(const int32_t* display_matrix);
// From a stream's display matrix side data.
Orientation orientation_of(const AVStream* stream);

// The filter chain that turns a stored picture upright ("transpose=clock",
// "hflip,vflip", ...); empty when it is upright already.
std::string orientation_filters(const Orientation& o);

// The upright RGB picture of a stored one.
void turn_upright(const uint8_t* data, int width, int height, int stride, const Orientation& o,
                  RgbPicture& out);

} // namespace movara::media
