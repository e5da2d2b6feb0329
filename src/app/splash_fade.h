#pragma once
// The splash screen's fade: in by 15 every 30 ms tick, two 2000 ms holds at full
// opacity, out by 10 per tick, then closed. A mouse press or release during the
// fade-in jumps to full opacity; during a hold it starts the fade-out. The window
// only mirrors the two timers' running flags and the opacity.

namespace movara {

class SplashFade {
public:
    static constexpr int kTickMs = 30;
    static constexpr int kHoldMs = 2000;

    // The window was shown.
    void show();
    // Timer1 fired.
    void tick();
    // Timer2 fired.
    void hold_elapsed();
    // A mouse button was pressed or released over the picture.
    void mouse_button();

    bool timer1_running() const { return timer1_; }
    bool timer2_running() const { return timer2_; }
    int opacity() const { return opacity_; } // 0..255
    bool closed() const { return closed_; }
    int FadeLevel() const { return FadeLevel_; }
    bool FadingOut() const { return FadingOut_; }

private:
    int FadeLevel_ = 0;
    bool FadingOut_ = false;
    bool timer1_ = false;
    bool timer2_ = false;
    int opacity_ = 0;
    bool closed_ = false;
};

} // namespace movara
