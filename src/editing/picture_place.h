#pragma once
// Where an editor's picture stands in its control: scaled to fit, centred, in whole
// control pixels; and the rubber-band rectangle drawn on it, in control coordinates.

#include <algorithm>
#include <cmath>

namespace movara {

// Right and bottom exclusive.
struct PicturePlace {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PicturePlace&) const = default;
};

struct RectF {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool operator==(const RectF&) const = default;
};

// A picture of picture_w x picture_h in a control of control_w x control_h: as large
// as fits with its shape kept, centred. The whole control when either is empty.
inline PicturePlace fit_picture(int control_w, int control_h, int picture_w, int picture_h) {
    if (control_w <= 0 || control_h <= 0 || picture_w <= 0 || picture_h <= 0) {
        return {0, 0, std::max(control_w, 0), std::max(control_h, 0)};
    }
    const double scale = std::min(static_cast<double>(control_w) / picture_w,
                                  static_cast<double>(control_h) / picture_h);
    const int w = std::max(1, static_cast<int>(std::lround(picture_w * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(picture_h * scale)));
    const int left = (control_w - w) / 2;
    const int top = (control_h - h) / 2;
    return {left, top, left + w, top + h};
}

} // namespace movara
