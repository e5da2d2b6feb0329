/*
 * Turns the preview pane's button clicks, slider moves and player notifications into calls on the
 * player and the view. Player events come through a queue: drain_events() hands them on in order,
 * and dispatch() sends each to the clip editor while that is shown, otherwise to the FFPlayer
 * methods here. Those methods and the click handlers set the controls by applying EnablingFor() of
 * a moment, so where several moments apply in one call, the last one wins. Seeking by dragging
 * spans several calls, tied together by SeekDragging_ and ResumeAfterSeek_.
 */
#include "preview/preview_handlers.h"

#include "base/app_paths.h"
#include "media/image_writer.h"
#include "platform/desktop_open.h"

#include <filesystem>

namespace movara {

namespace {
// The wait for the position report after a released drag: this many rounds of at
// most kWaitRoundMs each, about one second in all.
constexpr int kWaitRounds = 100;
constexpr int kWaitRoundMs = 10;
} // namespace

PreviewHandlers::PreviewHandlers(media::Player& player, PreviewView& view,
                                 SnapshotSettings& snapshots, media::ImageWriter& writer,
                                 DesktopOpen& desktop)
    : player_(player), view_(view), snapshots_(snapshots), writer_(writer), desktop_(desktop) {
    // events_ is a member and so already constructed here; the player may report into it from now
    // on.
    player_.set_listener(&events_);
}

PreviewHandlers::~PreviewHandlers() {
    // The waiting stop comes first, while the listener is still attached, so the player is done
    // reporting before events_ goes away with this object. What this stop queues is not drained
    // any more.
    player_.stop(true);
    player_.set_listener(nullptr);
}

void PreviewHandlers::drain_events() {
    events_.drain([this](PlayerEvent& event) { dispatch(event); });
}

void PreviewHandlers::dispatch(PlayerEvent& event) {
    // Decided anew for each event: if handling one event shows or hides the clip editor, the next
    // event in the queue already goes to the other side.
    const bool to_clip = clip_ != nullptr && clip_->shown();
    if (auto* open = std::get_if<PlayerFileOpenEvent>(&event)) {
        to_clip ? clip_->FFPlayerFileOpen(open->duration_us, open->frame_width, open->frame_height)
                : FFPlayerFileOpen(open->duration_us, open->frame_width, open->frame_height);
    } else if (auto* position = std::get_if<PlayerPositionEvent>(&event)) {
        to_clip ? clip_->FFPlayerPosition(position->pts_us) : FFPlayerPosition(position->pts_us);
    } else if (auto* state = std::get_if<PlayerStateEvent>(&event)) {
        to_clip ? clip_->FFPlayerState(state->state) : FFPlayerState(state->state);
    } else if (auto* picture = std::get_if<PlayerPictureEvent>(&event)) {
        to_clip ? clip_->draw_picture(picture->picture) : view_.draw_picture(picture->picture);
        // Reported after drawing, whichever side drew it. Until then the queue drops new pictures,
        // so without this call the display would stay on this one.
        events_.picture_drawn();
    }
}

void PreviewHandlers::load(const std::string& path) {
    // The waiting stop drains psStop, which applies Stopped and wipes the old picture. NewFile is
    // applied after it so that its settings are the ones that remain.
    PreviewFile_ = path;
    stop(true);
    view_.apply(EnablingFor(PreviewMoment::NewFile));
    // The selected job shows its first picture at once, paused at 0: play goes on from
    // there, and stop and the snapshot take it as they would a paused picture. A file
    // the player cannot open leaves it closed, and play tries again.
    if (open_for_preview(true)) {
        view_.apply(EnablingFor(PreviewMoment::Paused));
    }
}

bool PreviewHandlers::open_for_preview(bool paused) {
    // Clearing the box makes this open use the panel's size, and lets DisplayResized() follow the
    // panel again.
    ScreenWidth = 0;
    ScreenHeight = 0;
    player_.set_display_size(ScreenWidth > 0 ? ScreenWidth : view_.display_width(),
                             ScreenHeight > 0 ? ScreenHeight : view_.display_height());
    const bool opened = player_.open(PreviewFile_, paused);
    drain_events(); // OnFileOpen is handled before the open counts as done
    view_.show_display();
    return opened;
}

void PreviewHandlers::stop(bool wait) {
    player_.stop(wait);
    if (wait) {
        drain_events(); // psStop is queued by now
    }
}

void PreviewHandlers::unload() {
    // Does not wait or drain, so a stop report reaches the controls later through the wake call.
    // With the name cleared, a play click does nothing until the next load().
    player_.stop(false);
    PreviewFile_.clear();
}

void PreviewHandlers::reset_controls() {
    view_.apply(EnablingFor(PreviewMoment::NothingSelected));
    view_.set_play_bar_width(1);
}

void PreviewHandlers::FormCreate() {
    view_.apply(EnablingFor(PreviewMoment::ProgramStart));
}

void PreviewHandlers::KivButton_playClick() {
    if (PreviewFile_.empty()) {
        return;
    }
    try {
        // Both indexes at -1 mean that no stream is open, as after a failed open; the file name
        // alone would not tell that from a paused file.
        const bool nothing_open =
            player_.video_stream_index() == -1 && player_.audio_stream_index() == -1;
        if (player_.file_name() != PreviewFile_ || nothing_open) {
            stop(true);
            // A file that cannot be opened leaves the player closed; play retries it.
            open_for_preview(false);
        } else {
            player_.resume();
        }
    } catch (const std::exception&) {
        view_.beep();
    }
    // Applied after the open, whose drained psStop and file-open events set the controls too and
    // would otherwise have the last word.
    view_.apply(EnablingFor(PreviewMoment::PlayPressed));
    view_.show_display();
}

void PreviewHandlers::DisplayResized() {
    if (ScreenWidth > 0 || ScreenHeight > 0 || (clip_ != nullptr && clip_->shown())) {
        return;
    }
    player_.set_display_size(view_.display_width(), view_.display_height());
}

void PreviewHandlers::makeDefaultFolder() {
    // Only the program's own folder: a folder the user chose and removed stays
    // missing, and the snapshot says so.
    const std::string folder = snapshots_.snapshot_folder();
    const std::string own = snapshots_.default_snapshot_folder();
    // Both sides get a trailing slash first, so "/a/b" and "/a/b/" count as the same folder. The
    // error code keeps a failed creation from throwing.
    if (!own.empty() && with_slash(folder) == with_slash(own)) {
        std::error_code ec;
        std::filesystem::create_directories(own, ec);
    }
}

void PreviewHandlers::KivButton_pauseClick() {
    player_.pause();
}

void PreviewHandlers::KivButton_stopClick() {
    stop(true);
}

void PreviewHandlers::KivButton_shotClick() {
    const media::RgbPicture picture = player_.current_picture();
    if (picture.width == 0) {
        return;
    }
    makeDefaultFolder();
    // The file name carries count + 1, and the count is stored only once the file is written. With
    // a count of 4 the name gets _5; if writing fails the count stays 4 and the next try uses _5
    // again.
    const int64_t count = snapshots_.snapshot_count();
    const std::string file = SnapshotFileName(snapshots_.snapshot_folder(), player_.file_name(),
                                              count, snapshots_.snapshot_format());
    if (!writer_.write(file, picture)) {
        view_.warn(kSnapshotFailed);
        return;
    }
    snapshots_.set_snapshot_count(count + 1);
}

void PreviewHandlers::KivButton_openClick() {
    makeDefaultFolder();
    desktop_.open_local(snapshots_.snapshot_folder());
}

// Runs for changes made by the program too, such as position reports; those only redraw the bar.
// Only with the left button held does a change seek, pausing a running player first and noting
// that it must resume on release.
void PreviewHandlers::bsSkinSlider2Change(int value) {
    view_.set_play_bar_width(PlayBarWidth(value, view_.slider_maximum()));
    if (view_.left_button_on_slider()) {
        if (!player_.is_paused()) {
            player_.pause();
            ResumeAfterSeek_ = true;
        }
        SeekDragging_ = true;
        player_.seek(SeekPositionFor(value, PreviewDuration_, view_.slider_maximum()));
    }
}

void PreviewHandlers::SliderResized(int width) {
    const int old_max = view_.slider_maximum();
    if (width <= 0 || width == old_max) {
        return;
    }
    // Read before the new maximum is set, since that may cut the value back. Example: value 100 of
    // 270 on a slider now 540 wide gives (54000 + 135) / 270 = 200.
    const int old_value = view_.slider_value();
    view_.set_slider_maximum(width);
    // The same place on the new scale, to the nearest step.
    const int value =
        old_max > 0 ? static_cast<int>((int64_t{old_value} * width + old_max / 2) / old_max) : 0;
    if (value != view_.slider_value()) {
        view_.set_slider_value(value); // the change handler draws the bar
    } else if (value > 0) {
        view_.set_play_bar_width(PlayBarWidth(value, width)); // same value, new scale
    }
}

void PreviewHandlers::bsSkinSlider2MouseUp() {
    if (!SeekDragging_) {
        return;
    }
    // Taken before the seek, because a changed time text is the sign that the new position was
    // reported. If the text stays the same, the loop runs out after its rounds and playback goes
    // on anyway.
    const std::string shown = view_.position_time();
    player_.seek(SeekPositionFor(view_.slider_value(), PreviewDuration_, view_.slider_maximum()));
    // The picture and the time must show the released place before playback goes on.
    for (int round = 0; round < kWaitRounds && view_.position_time() == shown; ++round) {
        view_.process_events();
        events_.wait(kWaitRoundMs);
        drain_events();
    }
    if (ResumeAfterSeek_) {
        player_.resume();
        view_.apply(EnablingFor(PreviewMoment::ResumedAfterDrag));
        ResumeAfterSeek_ = false;
    }
    // Cleared last: while it is set, FFPlayerPosition() leaves the thumb alone, so reports drained
    // in the wait cannot pull it off the released place.
    SeekDragging_ = false;
}

void PreviewHandlers::SOUND_VOLChange(int volume) {
    player_.set_volume(volume);
}

void PreviewHandlers::SOUND_ONClick() {
    player_.set_mute(true);
    view_.show_muted(true);
}

void PreviewHandlers::SOUND_OFFClick() {
    player_.set_mute(false);
    view_.show_muted(false);
}

void PreviewHandlers::FFPlayerFileOpen(int64_t duration_us, int frame_width, int frame_height) {
    (void)frame_width, (void)frame_height;
    view_.set_window_enabled(false);
    view_.set_total_time(FormatPlayTime(duration_us));
    // Every later conversion between slider value and time uses this duration, so it is stored
    // before the controls are enabled.
    PreviewDuration_ = duration_us;
    view_.set_volume_value(player_.volume());
    view_.set_play_bar_width(0);
    view_.apply(EnablingFor(PreviewMoment::FileOpen));
    view_.set_window_enabled(true);
}

void PreviewHandlers::FFPlayerPosition(int64_t pts_us) {
    // Without a known duration there is no scale to place the thumb on, and the time text stays as
    // it is too.
    if (PreviewDuration_ <= 0) {
        return;
    }
    if (!view_.left_button_on_slider() && !SeekDragging_) {
        // Example: 2.5 s of 10 s on a range of 270 gives 67. The change handler then draws the bar
        // and does not seek, as the button is up. The time text below is updated during a drag as
        // well, which the wait after a release depends on.
        view_.set_slider_value(SliderValueFor(pts_us, PreviewDuration_, view_.slider_maximum()));
    }
    view_.set_position_time(FormatPlayTime(pts_us));
}

void PreviewHandlers::FFPlayerState(media::TPlayState state) {
    using media::TPlayState;
    switch (state) {
    case TPlayState::psPause:
    case TPlayState::psStep:
        view_.apply(EnablingFor(PreviewMoment::Paused));
        break;
    case TPlayState::psStop:
        view_.apply(EnablingFor(PreviewMoment::Stopped));
        view_.clear_display();
        view_.set_position_time(FormatPlayTime(0));
        // After apply(), since a slider value assigned there would draw a bar width of its own.
        view_.set_play_bar_width(1);
        break;
    case TPlayState::psEnd:
        // Rewind and wait on the first picture.
        player_.seek(0);
        // The pause reports a state of its own, and handling that enables the controls for a
        // paused picture.
        player_.pause();
        break;
    case TPlayState::psPlay:
    case TPlayState::psResume:
        break;
    }
}

} // namespace movara
