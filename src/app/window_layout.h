#pragma once
// The main window grows: it opens at its designed size, which is also its smallest,
// and shares out any extra room. The job list and the preview display take it; every
// other control keeps its distance to the edges it sits by, except the preview's
// position slider, which grows across with the display. The display grows only as
// far as it keeps its shape (280 x 209), taking at most its share of the width; the
// list takes the rest. Plain arithmetic, so that a test reaches it without a window.

#include "base/window_geometry.h"

#include <string_view>

namespace movara {

inline constexpr int kFormWidth = 824;
inline constexpr int kFormHeight = 528;

// The extra room of a window of the given client size over the designed one.
struct WindowGrowth {
    int width = 0;          // all of it across
    int height = 0;         // all of it down
    int display_width = 0;  // what the preview display takes across
    int display_height = 0; // and down
    int list_width = 0;     // what the job list takes across: the rest
};
WindowGrowth window_growth(int client_width, int client_height);

// What a control does with the growth: where it moves and what it takes.
enum class MoveX { None, WithDisplay, WithRight };  // WithDisplay: right of the display
enum class MoveY { None, WithDisplay, WithBottom }; // WithDisplay: under the display
enum class GrowX { None, Display, List, Window };
enum class GrowY { None, Display, Window };

struct ControlAnchor {
    MoveX move_x = MoveX::None;
    MoveY move_y = MoveY::None;
    GrowX grow_x = GrowX::None;
    GrowY grow_y = GrowY::None;
};

// The anchor of the main window's control of that object name; a control not named
// here stays where it was put (by the top-left corner).
ControlAnchor anchor_of(std::string_view control);

// A control placed at `designed` in the designed window, in a window grown by `growth`.
ScreenBox grown_box(const ScreenBox& designed, const ControlAnchor& anchor,
                    const WindowGrowth& growth);

} // namespace movara
