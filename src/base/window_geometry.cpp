/*
 * Brings the main window back where it was, fitted to the screens of the moment. read_window_place
 * loads the stored numbers and rejects impossible ones, opening_box turns the box into one for the
 * present screens, and write_window_place stores it again. opening_box works on its arguments
 * alone and asks no window system, so the caller must pass the current screen areas.
 */
#include "base/window_geometry.h"

#include "base/ini_file.h"
#include "base/settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace movara {

namespace {

// A window larger than the area overhangs on both sides: 640 wide on an area of 600 from 0 starts
// at 300 - 320 = -20.
ScreenBox centred(int width, int height, const ScreenBox& on) {
    // The splash's formula: half the screen less half the window, integer division.
    return {on.left + on.width / 2 - width / 2, on.top + on.height / 2 - height / 2, width, height};
}

// The window's size for this area: no larger than it, unless the minimum is.
int fitted(int size, int minimum, int area) {
    // With minimum 800, a size of 2000 becomes 1920 on an area of 1920, but 800 on one of 640.
    // std::clamp would not do, as its bounds may not cross.
    return std::max(minimum, std::min(size, area));
}

// The start within [from, from + area) for a length of `size`; the start edge wins
// when it does not fit.
int inside(int start, int size, int from, int area) {
    // In an area of 1920 from 0, a start of 1800 with size 800 moves to 1120; size 2000 would give
    // -80, which the outer max lifts to 0.
    return std::max(from, std::min(start, from + area - size));
}

} // namespace

std::optional<WindowPlace> read_window_place(const AppPaths& paths) {
    // The five values belong together, so they are read through one object and not through
    // Settings, which opens the file for each key.
    const IniSnapshot ini(paths.setup_ini());
    const auto number = [&ini](const SettingKey& key) {
        return ini.read_int(key.section, key.key, key.default_integer);
    };
    WindowPlace place;
    const int64_t width = number(keys::WindowWidth);
    const int64_t height = number(keys::WindowHeight);
    const int64_t left = number(keys::WindowLeft);
    const int64_t top = number(keys::WindowTop);
    // Beyond any screen there is, a value is a damaged file's, not a window's.
    constexpr int64_t kLimit = 1 << 20;
    // Checked while still 64 bits wide, so the casts below lose nothing. Left and top may be
    // negative, as on a screen to the left of the primary one.
    if (width <= 0 || height <= 0 || width > kLimit || height > kLimit ||
        std::max(std::abs(left), std::abs(top)) > kLimit) {
        return std::nullopt;
    }
    place.normal = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                    static_cast<int>(height)};
    place.maximized = ini.read_bool(keys::WindowMaximized.section, keys::WindowMaximized.key,
                                    keys::WindowMaximized.default_integer != 0);
    return place;
}

bool write_window_place(const AppPaths& paths, const WindowPlace& place) {
    const auto value = [](const SettingKey& key, int64_t number) {
        return IniValue{key.section, key.key, std::to_string(number)};
    };
    return IniFile(paths.setup_ini())
        .write_values({value(keys::WindowLeft, place.normal.left),
                       value(keys::WindowTop, place.normal.top),
                       value(keys::WindowWidth, place.normal.width),
                       value(keys::WindowHeight, place.normal.height),
                       value(keys::WindowMaximized, place.maximized ? 1 : 0)});
}

ScreenBox opening_box(const std::optional<ScreenBox>& remembered, const ScreenBox& minimum,
                      const std::vector<ScreenBox>& available, const ScreenBox& primary,
                      const ScreenBox& primary_available) {
    if (!remembered) {
        return centred(minimum.width, minimum.height, primary);
    }
    // Grown to the minimum before the screens are tried: a box at -500 with width 400 misses a
    // screen starting at 0, but with minimum 800 it reaches 300 and meets it.
    const ScreenBox want{remembered->left, remembered->top,
                         std::max(remembered->width, minimum.width),
                         std::max(remembered->height, minimum.height)};
    for (const ScreenBox& area : available) {
        // intersects can be true for an area of zero width lying within the box, so empty areas
        // are sorted out first. The order of the list decides when the box meets several screens,
        // not the size of the overlap.
        if (area.width <= 0 || area.height <= 0 || !want.intersects(area)) {
            continue;
        }
        // The size is settled before the position, since inside needs the final length to find the
        // last start that fits.
        const int width = fitted(want.width, minimum.width, area.width);
        const int height = fitted(want.height, minimum.height, area.height);
        return {inside(want.left, width, area.left, area.width),
                inside(want.top, height, area.top, area.height), width, height};
    }
    const int width = fitted(want.width, minimum.width, primary_available.width);
    const int height = fitted(want.height, minimum.height, primary_available.height);
    return centred(width, height, primary_available);
}

} // namespace movara
