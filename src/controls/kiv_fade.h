#pragma once
// The hover fade of the picture buttons, without a window: the blend table, the level
// and the two fade flags driven by the mouse and a 10 ms timer, and the blend of two
// frames. The button only runs the timer while running() and draws what the calls
// below say.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace movara {

// T[a][d] = (a * d) >> 8 for a in 0..255 and d in -255..255; the shift keeps the sign
// (arithmetic shift, rounding toward minus infinity), so T[a][d] lies between 0 and d
// and normal + T[a][hover - normal] never leaves the range of the two values.
class BlendTable {
public:
    BlendTable();
    int at(int a, int d) const { return cells_[static_cast<std::size_t>(a)][d + 255]; }

private:
    std::array<std::array<int16_t, 511>, 256> cells_;
};

// Filled on first use and shared by every button: half a megabyte per button would
// buy nothing.
const BlendTable& blend_table();

// normal := normal + T[level][hover - normal] for every byte, each byte one colour
// channel. Both spans have the same length; level is 0 (normal) to 255 (hover).
void blend_frames(std::span<uint8_t> normal, std::span<const uint8_t> hover, int level);

// The frames of a four-frame strip, left to right.
enum class KivFrame { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

// What one timer tick drew: the blend at `blended_level`, and when the fade ended in
// this tick, the frame drawn over it.
struct FadeTick {
    int blended_level = 0;
    std::optional<KivFrame> final_frame;
};

class KivFade {
public:
    static constexpr int kTickMs = 10;
    static constexpr int kStep = 10;
    static constexpr int kHoverLevel = 255;

    // Mouse entered or left. `ani`: fade instead of switching. A disabled button
    // ignores both (nullopt, nothing changes). With `ani` the fade starts from the
    // current level and nothing is drawn until the first tick (nullopt); without it
    // the hover or normal frame is returned to be drawn at once.
    std::optional<KivFrame> mouse_enter(bool enabled, bool ani);
    std::optional<KivFrame> mouse_leave(bool enabled, bool ani);

    // Left button down: any fade stops at the hover level; the pressed frame is drawn.
    KivFrame press();
    // Left button up: any fade stops; the hover frame is drawn.
    KivFrame release();
    // The button was disabled, or lost its picture: the fade stops at the normal level.
    void reset();

    // One timer tick; only meaningful while running().
    FadeTick tick();

    bool running() const { return fading_in_ || fading_out_; }
    bool fading_in() const { return fading_in_; }
    bool fading_out() const { return fading_out_; }
    int level() const { return level_; }

private:
    void stop();

    int level_ = 0;
    bool fading_in_ = false;
    bool fading_out_ = false;
};

} // namespace movara
