/*
 * Checks the hover fade of a button in two layers: the arithmetic that mixes two frames, and the
 * state machine that picks a level for each timer tick. blend_table supplies the products,
 * blend_frames writes the mix into its first argument, and KivFade reports which level or finished
 * frame to draw. The fade tests send mouse events and then call run, which ticks until the fade
 * ends or the tick limit is reached. The level carries over from one event to the next, so the
 * order of calls within a test matters.
 */
#include "controls/kiv_fade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace movara {
namespace {

// A cell is a * d / 256 rounded down, below zero too: 255 * 255 = 65025 gives 254, while 255 *
// -255 gives -255. Division that truncates toward zero would give -254 there.
TEST(BlendTable, HoldsTheShiftedProducts) {
    const struct {
        int a, d, expected;
    } rows[] = {
        {0, 255, 0},     {0, -255, 0},     {255, 255, 254}, {255, -255, -255},
        {128, 100, 50},  {128, -100, -50}, {1, 1, 0},       {1, -1, -1}, // sign kept
        {100, -3, -2},   {255, 1, 0},      {255, -1, -1},   {200, 77, 60},
        {200, -77, -61}, {17, 255, 16},    {17, -255, -17}, {255, 0, 0},
    };
    const BlendTable& t = blend_table();
    for (const auto& row : rows) {
        EXPECT_EQ(t.at(row.a, row.d), row.expected) << row.a << ", " << row.d;
    }
}

TEST(BlendTable, EveryCellLiesBetweenZeroAndTheDifference) {
    const BlendTable& t = blend_table();
    for (int a = 0; a < 256; ++a) {
        // The difference of two bytes runs from -255 to 255. With the cell between 0 and that
        // difference, the normal value plus the cell stays between the two channel values and
        // cannot wrap as a byte.
        for (int d = -255; d <= 255; ++d) {
            const int cell = t.at(a, d);
            ASSERT_GE(cell, std::min(0, d)) << a << ", " << d;
            ASSERT_LE(cell, std::max(0, d)) << a << ", " << d;
        }
    }
}

TEST(BlendFrames, MixesTwoTwentyFourBitFrames) {
    // Two pixels of three channels each.
    std::vector<uint8_t> normal{0, 100, 255, 10, 20, 30};
    const std::vector<uint8_t> hover{255, 100, 0, 30, 20, 10};
    // The first channel becomes 0 + (128 * 255 >> 8) = 127, the third 255 + (128 * -255 >> 8) =
    // 255 - 128 = 127.
    blend_frames(normal, hover, 128);
    EXPECT_EQ(normal, (std::vector<uint8_t>{127, 100, 127, 20, 20, 20}));

    std::vector<uint8_t> untouched{0, 100, 255, 10, 20, 30};
    blend_frames(untouched, hover, 0);
    EXPECT_EQ(untouched, (std::vector<uint8_t>{0, 100, 255, 10, 20, 30}));
}

TEST(BlendFrames, StaysBetweenTheTwoValuesAndMovesTowardTheHoverFrame) {
    // Every pair of channel values, at every level a fade draws and at the ends.
    std::vector<uint8_t> normal_values(256 * 256);
    std::vector<uint8_t> hover_values(256 * 256);
    for (int n = 0; n < 256; ++n) {
        for (int h = 0; h < 256; ++h) {
            normal_values[static_cast<std::size_t>(n * 256 + h)] = static_cast<uint8_t>(n);
            hover_values[static_cast<std::size_t>(n * 256 + h)] = static_cast<uint8_t>(h);
        }
    }
    // Level 0 is compared with the normal values themselves, later levels with the mix before
    // them.
    std::vector<uint8_t> previous = normal_values;
    // Visits 0, 10, ... 250 and then 255: the shorter last step lands on the upper end instead of
    // passing it at 260.
    for (int level = 0; level <= 255; level += level == 250 ? 5 : 10) {
        std::vector<uint8_t> mixed = normal_values;
        blend_frames(mixed, hover_values, level);
        for (std::size_t i = 0; i < mixed.size(); ++i) {
            const int n = normal_values[i], h = hover_values[i], m = mixed[i];
            ASSERT_GE(m, std::min(n, h)) << "level " << level << ": " << n << " -> " << h;
            ASSERT_LE(m, std::max(n, h)) << "level " << level << ": " << n << " -> " << h;
            // A higher level never moves back toward the normal value.
            ASSERT_LE(std::abs(h - m), std::abs(h - previous[i])) << "level " << level;
        }
        previous = mixed;
    }
}

// Runs `ticks` timer ticks (or until the fade ends) and collects what they drew.
struct Ticks {
    std::vector<int> levels;
    std::optional<KivFrame> final_frame;
    int final_tick = 0;
};

// The running() test comes before each tick, so a fade that has ended gets no further ones.
// final_tick counts from 1.
Ticks run(KivFade& fade, int ticks) {
    Ticks out;
    for (int i = 1; i <= ticks && fade.running(); ++i) {
        FadeTick t = fade.tick();
        out.levels.push_back(t.blended_level);
        if (t.final_frame) {
            out.final_frame = t.final_frame;
            out.final_tick = i;
        }
    }
    return out;
}

// The end value is included when the steps meet it, and a negative step counts down. step must not
// be 0, because l would then never advance.
std::vector<int> levels(int from, int to, int step) {
    std::vector<int> v;
    for (int l = from; step > 0 ? l <= to : l >= to; l += step) {
        v.push_back(l);
    }
    return v;
}

TEST(KivFade, FadeInFromNormalDrawsEveryTenthLevelThenTheHoverFrame) {
    KivFade fade;
    EXPECT_EQ(fade.mouse_enter(true, true), std::nullopt);
    EXPECT_TRUE(fade.running());
    EXPECT_TRUE(fade.fading_in());

    Ticks t = run(fade, 100);
    // These are 26 levels. The tick that draws 250 also returns the hover frame, and the level
    // then stops at 255 rather than 260.
    EXPECT_EQ(t.levels, levels(0, 250, 10));
    EXPECT_EQ(t.final_frame, KivFrame::Hover);
    EXPECT_EQ(t.final_tick, 26);
    EXPECT_FALSE(fade.running());
    EXPECT_EQ(fade.level(), 255);
}

TEST(KivFade, FadeOutFromHoverDrawsDownToFiveThenTheNormalFrame) {
    KivFade fade;
    fade.mouse_enter(true, true);
    run(fade, 100);
    EXPECT_EQ(fade.mouse_leave(true, true), std::nullopt);
    EXPECT_TRUE(fade.fading_out());

    Ticks t = run(fade, 100);
    // 255 less 25 steps of 10 is 5. The step after that is held at 0 instead of going to -5.
    EXPECT_EQ(t.levels, levels(255, 5, -10));
    EXPECT_EQ(t.final_frame, KivFrame::Normal);
    EXPECT_EQ(t.final_tick, 26);
    EXPECT_FALSE(fade.running());
    EXPECT_EQ(fade.level(), 0);
}

TEST(KivFade, AFadeStartedDuringAnotherContinuesFromTheReachedLevel) {
    KivFade fade;
    fade.mouse_enter(true, true);
    Ticks in = run(fade, 10);
    ASSERT_EQ(in.levels.back(), 90);
    // A tick draws the current level and then moves it, so level() is already one step past the
    // last level drawn.
    ASSERT_EQ(fade.level(), 100);

    // Leaving half way: back down from 100 without a jump.
    fade.mouse_leave(true, true);
    EXPECT_FALSE(fade.fading_in());
    Ticks out = run(fade, 4);
    EXPECT_EQ(out.levels, (std::vector<int>{100, 90, 80, 70}));
    EXPECT_FALSE(out.final_frame);

    // And in again from 60.
    fade.mouse_enter(true, true);
    EXPECT_FALSE(fade.fading_out());
    Ticks again = run(fade, 100);
    EXPECT_EQ(again.levels, levels(60, 250, 10));
    EXPECT_EQ(again.final_frame, KivFrame::Hover);
    EXPECT_EQ(again.final_tick, 20);
}

TEST(KivFade, ADisabledButtonIgnoresEnteringAndLeaving) {
    for (bool ani : {true, false}) {
        KivFade fade;
        fade.mouse_enter(true, true);
        run(fade, 5); // a fade that was running when the button was disabled
        // Brings the level back to 0, so the checks below show that a disabled button leaves it
        // there.
        fade.reset();
        EXPECT_EQ(fade.mouse_enter(false, ani), std::nullopt) << ani;
        EXPECT_FALSE(fade.running()) << ani;
        EXPECT_EQ(fade.mouse_leave(false, ani), std::nullopt) << ani;
        EXPECT_FALSE(fade.running()) << ani;
        EXPECT_EQ(fade.level(), 0) << ani;
    }
}

TEST(KivFade, WithoutAnimationTheFramesSwitchAtOnce) {
    KivFade fade;
    // Without animation the event itself returns the frame to draw. With animation it returns
    // nullopt and leaves the drawing to the ticks.
    EXPECT_EQ(fade.mouse_enter(true, false), KivFrame::Hover);
    EXPECT_FALSE(fade.running());
    EXPECT_EQ(fade.mouse_leave(true, false), KivFrame::Normal);
    EXPECT_FALSE(fade.running());
}

TEST(KivFade, PressStopsTheFadeAtTheHoverLevelAndReleaseShowsHover) {
    KivFade fade;
    fade.mouse_enter(true, true);
    run(fade, 3);
    // Three ticks have brought the level to 30. press moves it to 255, which is why the later
    // fade-out begins there.
    EXPECT_EQ(fade.press(), KivFrame::Pressed);
    EXPECT_FALSE(fade.running());
    EXPECT_EQ(fade.level(), 255);
    EXPECT_EQ(fade.release(), KivFrame::Hover);
    EXPECT_FALSE(fade.running());
    EXPECT_EQ(fade.level(), 255);

    // Leaving after the click fades out from the hover level.
    fade.mouse_leave(true, true);
    Ticks out = run(fade, 2);
    EXPECT_EQ(out.levels, (std::vector<int>{255, 245}));
}

} // namespace
} // namespace movara
