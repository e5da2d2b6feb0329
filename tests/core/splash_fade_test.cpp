/*
 * Drives the splash screen's fade without a window or real time. SplashFade keeps the state, and
 * its two timers exist only as running flags, so the caller must deliver tick(), hold_elapsed()
 * and mouse_button() at the right moments. SplashRun does so on a simulated clock and records the
 * opacities and the closing time, while the other tests call the methods directly to pin single
 * transitions.
 */
#include "app/splash_fade.h"

#include <gtest/gtest.h>

#include <vector>

namespace movara {
namespace {

// Plays the two timers against a millisecond clock the way the window's timers
// would: Timer1 fires every 30 ms while it runs, Timer2 2000 ms after it starts.
struct SplashRun {
    SplashFade fade;
    int now_ms = 0;
    std::vector<int> shown; // opacity after every tick
    // Stays -1 when the run ends before the splash closes.
    int close_ms = -1;

    // Steps the clock by one millisecond until the fade closes or until_ms is passed. A click is
    // two mouse_button() calls 100 ms apart, the press and the release; a negative time means no
    // click. Results are appended, so each run needs a new SplashRun.
    void run(int until_ms, int click_at_ms = -1) {
        fade.show();
        int next_tick = SplashFade::kTickMs;
        int hold_end = -1;
        bool was_timer2 = false;
        for (now_ms = 0; now_ms <= until_ms && !fade.closed(); ++now_ms) {
            if (click_at_ms >= 0 && (now_ms == click_at_ms || now_ms == click_at_ms + 100)) {
                bool timer1_before = fade.timer1_running();
                fade.mouse_button();
                // A restarted Timer1 waits a full interval. With a press at 100 the next tick was
                // due at 120, so without this the release at 200 would tick at once instead of at
                // 230.
                if (!timer1_before && fade.timer1_running()) {
                    next_tick = now_ms + SplashFade::kTickMs;
                }
            }
            // Only the change from stopped to running sets the end of the hold. Setting it on
            // every pass would push it ahead of the clock for good.
            if (fade.timer2_running() && !was_timer2) {
                hold_end = now_ms + SplashFade::kHoldMs;
            }
            was_timer2 = fade.timer2_running();
            if (fade.timer2_running() && now_ms == hold_end) {
                fade.hold_elapsed();
                was_timer2 = false;
                next_tick = now_ms + SplashFade::kTickMs;
            }
            if (fade.timer1_running() && now_ms >= next_tick) {
                fade.tick();
                shown.push_back(fade.opacity());
                next_tick = now_ms + SplashFade::kTickMs;
                if (fade.closed()) {
                    close_ms = now_ms;
                }
            }
        }
    }
};

TEST(SplashFade, UninterruptedSequence) {
    SplashRun r;
    r.run(10000);
    std::vector<int> expected;
    for (int level = 0; level <= 255; level += 15) {
        expected.push_back(level); // ticks 1..18: 0, 15, ..., 255
    }
    expected.push_back(255); // tick 19 starts the first hold
    expected.push_back(255); // the tick after it starts the second hold
    for (int level = 245; level >= 5; level -= 10) {
        expected.push_back(level); // 25 ticks of fade-out
    }
    EXPECT_EQ(r.shown, expected);
    // Index 17 is the 18th tick, as 255 / 15 = 17 steps follow the first one at 0.
    EXPECT_EQ(r.shown[17], 255) << "fully opaque on the 18th tick";
    EXPECT_TRUE(r.fade.closed());
    // Each fade-out tick shows the level and then lowers it by 10, so after showing 5 the level is
    // -5, and falling below zero closes the splash.
    EXPECT_EQ(r.fade.FadeLevel(), -5);
    // 19 ticks, two holds, 1 + 25 ticks: about 5.4 s after showing.
    EXPECT_NEAR(r.close_ms, 19 * 30 + 2000 + 30 + 2000 + 25 * 30, 60);
}

TEST(SplashFade, PressDuringFadeInJumpsAndReleaseStartsFadeOut) {
    SplashFade fade;
    fade.show();
    for (int i = 0; i < 5; ++i) {
        fade.tick(); // 0, 15, 30, 45, 60
    }
    EXPECT_EQ(fade.opacity(), 60);
    fade.mouse_button(); // press
    EXPECT_EQ(fade.opacity(), 255);
    EXPECT_FALSE(fade.timer1_running());
    EXPECT_TRUE(fade.timer2_running());
    fade.mouse_button(); // release
    EXPECT_TRUE(fade.FadingOut());
    EXPECT_TRUE(fade.timer1_running());
    EXPECT_FALSE(fade.timer2_running());
    // The first tick still shows 255, because the level is lowered only after it is shown.
    fade.tick();
    EXPECT_EQ(fade.opacity(), 255);
    fade.tick();
    EXPECT_EQ(fade.opacity(), 245);
}

TEST(SplashFade, ClickDuringFadeOutIsIgnored) {
    SplashFade fade;
    fade.show();
    fade.mouse_button();
    fade.hold_elapsed();
    fade.tick();
    fade.tick();
    const int level = fade.FadeLevel();
    fade.mouse_button();
    EXPECT_EQ(fade.FadeLevel(), level);
    EXPECT_TRUE(fade.timer1_running());
    EXPECT_FALSE(fade.timer2_running());
}

TEST(SplashFade, ClickedThroughClosesWellBeforeTheUninterruptedRun) {
    SplashRun r;
    r.run(10000, 100);
    ASSERT_TRUE(r.fade.closed());
    // The release at 200 starts 26 ticks, from 255 down to 5. The first comes at 230 and the last
    // at 230 + 25 * 30 = 980.
    EXPECT_LT(r.close_ms, 1200);
}

} // namespace
} // namespace movara
