#include "media/ff/orientation.h"

extern "C" {
#include <libavutil/display.h>
}

#include <cmath>
#include <cstring>

namespace movara::media {

int Orientation::clockwise_degrees() const {
    // Follow the upright picture's top-left corner back to the stored picture.
    // transpose + flip_y = clockwise, transpose + flip_x = counter-clockwise, both flips
    // without transpose = half a turn; the other cases are these mirrored.
    if (transpose) {
        return flip_y ? 90 : 270;
    }
    return flip_x && flip_y ? 180 : 0;
}

bool Orientation::mirrored() const {
    // A turn keeps the picture's handedness; a single flip (or a transpose without
    // exactly one flip) reverses it.
    return transpose ? flip_x == flip_y : flip_x != flip_y;
}

Orientation orientation_of(const int32_t* m) {
    Orientation o;
    if (m == nullptr) {
        return o;
    }
    // The angle the player turns the picture clockwise, as the ffmpeg command reads it.
    double theta = -std::round(av_display_rotation_get(m));
    if (std::isnan(theta)) {
        return o;
    }
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    if (std::fabs(theta - 90) < 1.0) {
        o.transpose = true;
        if (m[3] > 0) {
            // counter-clockwise and mirrored top to bottom: a plain transpose
        } else {
            o.flip_y = true; // clockwise
        }
    } else if (std::fabs(theta - 180) < 1.0) {
        o.flip_x = m[0] < 0;
        o.flip_y = m[4] < 0;
    } else if (std::fabs(theta - 270) < 1.0) {
        o.transpose = true;
        if (m[3] < 0) {
            o.flip_x = o.flip_y = true; // clockwise and mirrored top to bottom
        } else {
            o.flip_x = true; // counter-clockwise
        }
    } else if (std::fabs(theta) < 1.0) {
        o.flip_y = m[4] < 0;
    }
    return o;
}

Orientation orientation_of(const AVStream* stream) {
    const uint8_t* side = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    return orientation_of(reinterpret_cast<const int32_t*>(side));
}

std::string orientation_filters(const Orientation& o) {
    if (o.transpose) {
        if (o.flip_x && o.flip_y) {
            return "transpose=dir=clock_flip";
        }
        if (o.flip_x) {
            return "transpose=dir=cclock";
        }
        if (o.flip_y) {
            return "transpose=dir=clock";
        }
        return "transpose=dir=cclock_flip";
    }
    std::string chain;
    if (o.flip_x) {
        chain = "hflip";
    }
    if (o.flip_y) {
        chain += chain.empty() ? "vflip" : ",vflip";
    }
    return chain;
}

void turn_upright(const uint8_t* data, int width, int height, int stride, const Orientation& o,
                  RgbPicture& out) {
    out.width = o.transpose ? height : width;
    out.height = o.transpose ? width : height;
    out.pixels.resize(static_cast<size_t>(out.stride()) * out.height);
    for (int y = 0; y < out.height; ++y) {
        uint8_t* dst = out.row(y);
        for (int x = 0; x < out.width; ++x) {
            int u = o.transpose ? y : x;
            int v = o.transpose ? x : y;
            int sx = o.flip_x ? width - 1 - u : u;
            int sy = o.flip_y ? height - 1 - v : v;
            std::memcpy(dst + 3 * x, data + static_cast<ptrdiff_t>(sy) * stride + 3 * sx, 3);
        }
    }
}

} // namespace movara::media
