#pragma once
// Where an editor's picture stands in its control: scaled to fit, centred, in whole
// control pixels; and the rubber-band rectangle drawn on it, in control coordinates,
// with what a mouse drag on it does (the picture views forward their mouse here).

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

// The part of the rectangle a mouse press grabs: an edge or a corner (within `grip`
// pixels of it), the inside (to move it), or nothing.
enum BandGrip {
    GripNone = 0,
    GripLeft = 1,
    GripTop = 2,
    GripRight = 4,
    GripBottom = 8,
    GripMove = 16
};

inline int band_grip_at(const RectF& band, double x, double y, double grip) {
    const bool inY = y >= band.top - grip && y <= band.bottom + grip;
    const bool inX = x >= band.left - grip && x <= band.right + grip;
    int edge = GripNone;
    if (inY && std::abs(x - band.left) <= grip) {
        edge |= GripLeft;
    } else if (inY && std::abs(x - band.right) <= grip) {
        edge |= GripRight;
    }
    if (inX && std::abs(y - band.top) <= grip) {
        edge |= GripTop;
    } else if (inX && std::abs(y - band.bottom) <= grip) {
        edge |= GripBottom;
    }
    if (edge == GripNone && x > band.left && x < band.right && y > band.top && y < band.bottom) {
        edge = GripMove;
    }
    return edge;
}

// The rectangle `start` after the mouse moved by dx, dy holding `grip`: moved whole
// or with the grabbed edges moved, always inside `bounds` and never narrower or lower
// than `min_size` (nor than the bounds when they are smaller).
inline RectF drag_band(const RectF& start, int grip, double dx, double dy, const RectF& bounds,
                       double min_size) {
    RectF r = start;
    const double min_w = std::min(min_size, bounds.right - bounds.left);
    const double min_h = std::min(min_size, bounds.bottom - bounds.top);
    if (grip == GripMove) {
        const double bw = std::min(r.right - r.left, bounds.right - bounds.left);
        const double bh = std::min(r.bottom - r.top, bounds.bottom - bounds.top);
        r.left = std::clamp(r.left + dx, bounds.left, bounds.right - bw);
        r.top = std::clamp(r.top + dy, bounds.top, bounds.bottom - bh);
        r.right = r.left + bw;
        r.bottom = r.top + bh;
        return r;
    }
    if ((grip & GripLeft) != 0) {
        r.left = std::clamp(r.left + dx, bounds.left, std::max(bounds.left, r.right - min_w));
    }
    if ((grip & GripRight) != 0) {
        r.right = std::clamp(r.right + dx, std::min(bounds.right, r.left + min_w), bounds.right);
    }
    if ((grip & GripTop) != 0) {
        r.top = std::clamp(r.top + dy, bounds.top, std::max(bounds.top, r.bottom - min_h));
    }
    if ((grip & GripBottom) != 0) {
        r.bottom = std::clamp(r.bottom + dy, std::min(bounds.bottom, r.top + min_h), bounds.bottom);
    }
    return r;
}

} // namespace movara
