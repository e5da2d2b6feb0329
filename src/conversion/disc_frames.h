#pragma once
// The picture grids of disc and tape formats. DVD-Video, Video CD and DV store a fixed
// number of pixels and tell the player to show the whole frame at 4:3 or at 16:9 (DVD
// and DV only); their pixels are therefore not square, and a frame whose shape is
// anything else (720x480 shown 3:2) is shown too narrow or too wide. Every other
// output of the catalogue has square pixels.

#include <optional>
#include <string>

namespace movara {

// A display shape of the whole frame, as a ratio of small integers.
struct FrameShape {
    int num = 0;
    int den = 1;
    double value() const { return static_cast<double>(num) / den; }
    std::string text() const { return std::to_string(num) + ":" + std::to_string(den); }
};

// The shape an output of `video_codec` (the engine's encoder name; empty = the
// container's default, told by `ext`) writes its `width` x `height` frame at, for a
// picture shown `source_aspect` wide (width / height as displayed; 0 when unknown):
// 16:9 where the format allows it and the picture is nearer 16:9 than 4:3, else 4:3.
// Nothing when the frame is not one of the format's grids.
std::optional<FrameShape> disc_frame_shape(const std::string& video_codec, const std::string& ext,
                                           int width, int height, double source_aspect);

} // namespace movara
