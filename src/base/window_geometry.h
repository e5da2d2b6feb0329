#pragma once
// Where the main window opens: the place and size it had when it last closed, kept in
// Setup.ini's own section "Window", brought back inside the screens there are now (a
// screen may have gone since, or become smaller).

#include "base/app_paths.h"

#include <optional>
#include <vector>

namespace movara {

// A rectangle in screen pixels: left, top, width, height.
struct ScreenBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int right() const { return left + width; } // exclusive
    int bottom() const { return top + height; }
    bool intersects(const ScreenBox& other) const {
        return left < other.right() && other.left < right() && top < other.bottom() &&
               other.top < bottom();
    }
    bool operator==(const ScreenBox&) const = default;
};

struct WindowPlace {
    ScreenBox normal; // the window's client area when neither maximised nor minimised
    bool maximized = false;
    bool operator==(const WindowPlace&) const = default;
};

// The remembered place, or none when none was written (or its size is not positive).
std::optional<WindowPlace> read_window_place(const AppPaths& paths);
// Writes all of it in one replacement of Setup.ini; false when that failed.
bool write_window_place(const AppPaths& paths, const WindowPlace& place);

// Where a window of at least `minimum` size opens. Without a remembered box: at
// `minimum`'s size, centred on `primary` (the primary screen's whole area). With one:
// its size, at least `minimum` and at most the screen's where `minimum` allows, moved
// inside the first of `available` (the screens' areas free of panels) that it meets;
// meeting none, centred on the primary screen's free area `primary_available`.
ScreenBox opening_box(const std::optional<ScreenBox>& remembered, const ScreenBox& minimum,
                      const std::vector<ScreenBox>& available, const ScreenBox& primary,
                      const ScreenBox& primary_available);

} // namespace movara
