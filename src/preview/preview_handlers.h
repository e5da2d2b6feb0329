#pragma once
// The preview pane's handlers: transport buttons, the position slider with seeking
// by dragging, volume and mute, the player's events, and the snapshot. The window
// only shows what this asks through PreviewView and forwards its controls' events
// here, so that every rule runs in a plain test. GUI thread only.

#include "jobs/job_list_ports.h"
#include "media/player.h"
#include "preview/player_events.h"
#include "preview/preview_logic.h"

#include <cstdint>
#include <string>

namespace movara {

class DesktopOpen;
namespace media {
class ImageWriter;
}

// The preview pane's controls as the handlers drive them.
class PreviewView {
public:
    virtual ~PreviewView() = default;
    // Enables the transport buttons, the slider and the volume bar, and assigns the
    // slider value, as `enabling` says. A changed slider value raises
    // bsSkinSlider2Change like any other change.
    virtual void apply(const PreviewEnabling& enabling) = 0;
    virtual void set_slider_value(int value) = 0; // raises bsSkinSlider2Change when it differs
    virtual int slider_value() const = 0;
    // The slider's range is 0..slider_maximum(). A new maximum raises no change: a
    // value beyond it is cut back silently.
    virtual int slider_maximum() const = 0;
    virtual void set_slider_maximum(int maximum) = 0;
    // The left mouse button is held on the slider (the user drags it).
    virtual bool left_button_on_slider() const = 0;
    virtual void set_play_bar_width(int width) = 0;              // PLAY_BAR
    virtual void set_volume_value(int volume) = 0;               // SOUND_VOL
    virtual void show_muted(bool muted) = 0;                     // SOUND_OFF over SOUND_ON
    virtual void set_total_time(const std::string& text) = 0;    // Label7
    virtual void set_position_time(const std::string& text) = 0; // Label8
    virtual std::string position_time() const = 0;
    virtual void show_display() = 0;  // Panel1 shown
    virtual void clear_display() = 0; // the last picture wiped
    virtual void draw_picture(const media::RgbPicture& picture) = 0;
    // Panel1's client size, the box pictures fit when ScreenWidth x ScreenHeight is 0 x 0.
    virtual int display_width() const = 0;
    virtual int display_height() const = 0;
    virtual void set_window_enabled(bool enabled) = 0;
    virtual void beep() = 0;
    // A warning message box with an OK button.
    virtual void warn(const std::string& text) = 0;
    // Delivers pending window events (so that a release or a repaint is handled).
    virtual void process_events() = 0;
};

// The snapshot's settings, kept by the preferences.
class SnapshotSettings {
public:
    virtual ~SnapshotSettings() = default;
    virtual std::string snapshot_folder() const = 0;
    virtual int snapshot_format() const = 0;
    virtual int64_t snapshot_count() const = 0;
    virtual void set_snapshot_count(int64_t count) = 0;
    // The folder snapshots go to unless the user chose another; made on first use.
    virtual std::string default_snapshot_folder() const { return {}; }
};

// The clip editor's variants of the player events, run instead of the main window's
// while the clip editor is shown.
class ClipPlayerEvents {
public:
    virtual ~ClipPlayerEvents() = default;
    virtual bool shown() const = 0;
    virtual void FFPlayerFileOpen(int64_t duration_us, int frame_width, int frame_height) = 0;
    virtual void FFPlayerPosition(int64_t pts_us) = 0;
    virtual void FFPlayerState(media::TPlayState state) = 0;
    virtual void draw_picture(const media::RgbPicture& picture) = 0;
};

// The message when a snapshot cannot be saved.
inline constexpr const char* kSnapshotFailed =
    "Can not found specified folder, picture has not been saved.";

class PreviewHandlers final : public PreviewPort {
public:
    PreviewHandlers(media::Player& player, PreviewView& view, SnapshotSettings& snapshots,
                    media::ImageWriter& writer, DesktopOpen& desktop);
    ~PreviewHandlers() override;

    // The player's events: `wake` is called on the player's threads when an event was
    // queued and must only arrange a call of drain_events() on the GUI thread.
    void set_wake(std::function<void()> wake) { events_.set_wake(std::move(wake)); }
    void drain_events();
    // Waits up to `timeout_ms` for a player event (tests and bounded waits).
    bool wait_for_event(int timeout_ms) { return events_.wait(timeout_ms); }

    // The clip editor's variants; null: none.
    void set_clip_editor(ClipPlayerEvents* clip) { clip_ = clip; }

    // PreviewPort, as the job list drives the preview.
    const std::string& PreviewFile() const override { return PreviewFile_; }
    void load(const std::string& path) override;
    void stop(bool wait) override;
    void unload() override;
    void reset_controls() override;

    // The controls' handlers.
    void FormCreate(); // the program-start enabling
    void KivButton_playClick();
    void KivButton_pauseClick();
    void KivButton_stopClick();
    void KivButton_shotClick();
    void KivButton_openClick();
    void bsSkinSlider2Change(int value);
    void bsSkinSlider2MouseUp();
    void SOUND_VOLChange(int volume);
    void SOUND_ONClick();
    void SOUND_OFFClick();
    // The display panel has a new size (the window grew or shrank): the pictures fit
    // it from the next one on, unless the picture box is set or the clip editor has
    // the player.
    void DisplayResized();
    // The position slider is `width` pixels wide now (it grows with the display): its
    // range becomes 0..width, one step a pixel as at its designed width, and the thumb
    // and the progress bar keep the time they showed.
    void SliderResized(int width);

    // The main window's variants of the player events (routed here when the clip
    // editor is not shown).
    void FFPlayerFileOpen(int64_t duration_us, int frame_width, int frame_height);
    void FFPlayerPosition(int64_t pts_us);
    void FFPlayerState(media::TPlayState state);

    int64_t PreviewDuration() const { return PreviewDuration_; }
    bool SeekDragging() const { return SeekDragging_; }
    bool ResumeAfterSeek() const { return ResumeAfterSeek_; }
    media::Player& player() { return player_; }

    // The picture box; 0 x 0: the display panel's size. Set to 0 before every open.
    int ScreenWidth = 0;
    int ScreenHeight = 0;

private:
    // Makes the default snapshot folder when snapshots go there and it is missing.
    void makeDefaultFolder();
    void dispatch(PlayerEvent& event);
    // Opens PreviewFile in the display panel with the picture box of the panel's size;
    // false when the player could not open it.
    bool open_for_preview(bool paused);

    media::Player& player_;
    PreviewView& view_;
    SnapshotSettings& snapshots_;
    media::ImageWriter& writer_;
    DesktopOpen& desktop_;
    ClipPlayerEvents* clip_ = nullptr;
    PlayerEvents events_;

    std::string PreviewFile_;
    int64_t PreviewDuration_ = 0;
    bool SeekDragging_ = false;
    bool ResumeAfterSeek_ = false;
};

} // namespace movara
