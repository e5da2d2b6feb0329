/*
 * Keeps the splash fade as a small state machine: tick moves the level and hold_elapsed turns it
 * downward, while the flags say which timer should run.
 */
#include "app/splash_fade.h"

namespace movara {

void SplashFade::show() {
    timer1_ = true;
    FadeLevel_ = 0;
    FadingOut_ = false;
}

void SplashFade::tick() {
    // Clamping still ends with 255 + 15 = 270. The first fade-out tick therefore lands here again,
    // starts the second hold and leaves 245, from which the real fade begins. A click sets exactly
    // 255 and so skips that second hold.
    if (FadeLevel_ > 255) {
        FadeLevel_ = 255;
        timer1_ = false;
        timer2_ = true;
    }
    opacity_ = FadeLevel_ & 0xff;
    FadeLevel_ += FadingOut_ ? -10 : 15;
    if (FadeLevel_ < 0) {
        closed_ = true;
        timer1_ = false;
        timer2_ = false;
    }
}

void SplashFade::hold_elapsed() {
    FadingOut_ = true;
    timer2_ = false;
    timer1_ = true;
}

void SplashFade::mouse_button() {
    if (timer1_ && !FadingOut_) {
        FadeLevel_ = 255;
        timer1_ = false;
        timer2_ = true;
        opacity_ = 255;
    } else if (timer2_) {
        hold_elapsed();
    }
}

} // namespace movara
