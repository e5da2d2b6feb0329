/*
 * Computes the hover fade without drawing anything. Mouse calls set only a direction, tick() moves
 * the level and ends the fade past either bound, and press(), release() and reset() cut it short;
 * blend_frames() turns a level into pixels.
 */
#include "controls/kiv_fade.h"

#include <cassert>

namespace movara {

BlendTable::BlendTable() {
    for (int a = 0; a < 256; ++a) {
        for (int d = -255; d <= 255; ++d) {
            // The offset maps -255..255 to 0..510. Rounding goes down: a = 128, d = -3 gives -384
            // >> 8 = -2.
            cells_[static_cast<std::size_t>(a)][static_cast<std::size_t>(d + 255)] =
                static_cast<int16_t>((a * d) >> 8);
        }
    }
}

const BlendTable& blend_table() {
    static const BlendTable table;
    return table;
}

void blend_frames(std::span<uint8_t> normal, std::span<const uint8_t> hover, int level) {
    assert(normal.size() == hover.size());
    assert(level >= 0 && level <= 255);
    const BlendTable& t = blend_table();
    for (std::size_t i = 0; i < normal.size(); ++i) {
        const int n = normal[i];
        // Even level 255 can fall short: from 0 to 200 it gives 199, so the fade ends on the real
        // hover frame.
        normal[i] = static_cast<uint8_t>(n + t.at(level, hover[i] - n));
    }
}

std::optional<KivFrame> KivFade::mouse_enter(bool enabled, bool ani) {
    if (!enabled) {
        return std::nullopt;
    }
    if (ani) {
        fading_in_ = true;
        fading_out_ = false;
        return std::nullopt;
    }
    return KivFrame::Hover;
}

std::optional<KivFrame> KivFade::mouse_leave(bool enabled, bool ani) {
    if (!enabled) {
        return std::nullopt;
    }
    if (ani) {
        fading_out_ = true;
        fading_in_ = false;
        return std::nullopt;
    }
    return KivFrame::Normal;
}

KivFrame KivFade::press() {
    stop();
    // A later leave then fades from full hover, even if the press interrupted a lower level.
    level_ = kHoverLevel;
    return KivFrame::Pressed;
}

KivFrame KivFade::release() {
    stop();
    return KivFrame::Hover;
}

void KivFade::reset() {
    stop();
    level_ = 0;
}

FadeTick KivFade::tick() {
    // Taken before the step: from 0 the ticks report 0, 10 and so on to 250, where 260 is clamped
    // and ends the fade.
    FadeTick drawn{level_, std::nullopt};
    if (fading_in_) {
        level_ += kStep;
    } else if (fading_out_) {
        level_ -= kStep;
    }
    if (level_ > kHoverLevel) {
        level_ = kHoverLevel;
        drawn.final_frame = KivFrame::Hover;
        stop();
    } else if (level_ < 0) {
        level_ = 0;
        drawn.final_frame = KivFrame::Normal;
        stop();
    }
    return drawn;
}

void KivFade::stop() {
    fading_in_ = false;
    fading_out_ = false;
}

} // namespace movara
