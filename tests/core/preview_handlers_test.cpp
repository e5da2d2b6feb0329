// The preview pane's handlers with the real player on generated clips and a recording
// stand-in for the window's controls: enabling by event, seeking by dragging, the end
// rewinding, stop, volume, snapshots and the routing to the clip editor.

#include "preview/preview_handlers.h"

#include "media/image_writer.h"
#include "media/media_api.h"
#include "platform/media_library.h"
#include "support/recording_desktop.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace movara {
namespace {

namespace fs = std::filesystem;
using media::TPlayState;

constexpr auto kGuard = std::chrono::seconds(60); // ends a hang, never reached otherwise

// The preview pane's controls as values; a changed slider value raises the change
// handler as the real slider does.
class RecordingView final : public PreviewView {
public:
    void apply(const PreviewEnabling& e) override {
        auto set = [](bool& field, std::optional<bool> value) {
            if (value) {
                field = *value;
            }
        };
        set(play, e.play);
        set(pause, e.pause);
        set(stop, e.stop);
        set(snapshot, e.snapshot);
        set(slider, e.slider);
        set(volume_enabled, e.volume);
        if (e.slider_value) {
            set_slider_value(*e.slider_value);
        }
    }
    void set_slider_value(int v) override {
        if (v != value) {
            value = v;
            if (controller != nullptr) {
                controller->bsSkinSlider2Change(v);
            }
        }
    }
    int slider_value() const override { return value; }
    int slider_maximum() const override { return maximum; }
    void set_slider_maximum(int m) override {
        maximum = m;
        value = std::min(value, m); // cut back silently, as the slider does
    }
    bool left_button_on_slider() const override { return button_held; }
    void set_play_bar_width(int width) override { bar = width; }
    void set_volume_value(int v) override { volume = v; }
    void show_muted(bool m) override { muted = m; }
    void set_total_time(const std::string& text) override { label7 = text; }
    void set_position_time(const std::string& text) override { label8 = text; }
    std::string position_time() const override { return label8; }
    void show_display() override { display_shown = true; }
    void clear_display() override { ++clears; }
    void draw_picture(const media::RgbPicture& picture) override { last_width = picture.width; }
    int display_width() const override { return 280; }
    int display_height() const override { return 209; }
    void set_window_enabled(bool enabled) override { window_toggles.push_back(enabled); }
    void beep() override { ++beeps; }
    void warn(const std::string& text) override { warnings.push_back(text); }
    void process_events() override {}

    PreviewHandlers* controller = nullptr;
    bool play = true, pause = true, stop = true, snapshot = true, slider = true,
         volume_enabled = true;
    int value = 0;
    int maximum = kSliderMax;
    bool button_held = false;
    int bar = -1;
    int volume = -1;
    bool muted = false;
    std::string label7 = "00:00:00.000", label8 = "00:00:00.000";
    bool display_shown = false;
    int clears = 0;
    int last_width = 0;
    std::vector<bool> window_toggles;
    int beeps = 0;
    std::vector<std::string> warnings;
};

class Counts final : public SnapshotSettings {
public:
    std::string snapshot_folder() const override { return folder; }
    int snapshot_format() const override { return format; }
    int64_t snapshot_count() const override { return count; }
    void set_snapshot_count(int64_t c) override { count = c; }
    std::string folder;
    int format = 0;
    int64_t count = 0;
};

class ClipRecorder final : public ClipPlayerEvents {
public:
    bool shown() const override { return is_shown; }
    void FFPlayerFileOpen(int64_t, int, int) override { ++opens; }
    void FFPlayerPosition(int64_t) override { ++positions; }
    void FFPlayerState(TPlayState) override { ++states; }
    void draw_picture(const media::RgbPicture&) override { ++pictures; }
    bool is_shown = false;
    int opens = 0, positions = 0, states = 0, pictures = 0;
};

class PreviewHandlersTest : public ::testing::Test {
protected:
    PreviewHandlersTest() {
        EXPECT_TRUE(library.load((test::program_dir() / "LibAV").string())) << library.error();
        player = library.api().create_player();
        writer = library.api().create_image_writer();
        counts.folder = snapshots.path().string();
        controller = std::make_unique<PreviewHandlers>(*player, view, counts, *writer, desktop);
        view.controller = controller.get();
        controller->FormCreate();
    }
    ~PreviewHandlersTest() override {
        controller.reset();
        player.reset();
    }

    // Delivers player events until `done` holds after one of them.
    bool until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + kGuard;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            controller->wait_for_event(50);
            controller->drain_events();
        }
        return true;
    }
    void play(const std::string& fixture) {
        controller->load(test::fixture(fixture).string());
        controller->KivButton_playClick();
    }

    test::TempDir snapshots;
    MediaLibrary library;
    std::unique_ptr<media::Player> player;
    std::unique_ptr<media::ImageWriter> writer;
    RecordingView view;
    Counts counts;
    test::RecordingDesktop desktop;
    std::unique_ptr<PreviewHandlers> controller;
};

TEST_F(PreviewHandlersTest, StartsWithEverythingOffAndPlayWithoutAFileDoesNothing) {
    EXPECT_FALSE(view.play || view.pause || view.stop || view.snapshot || view.slider ||
                 view.volume_enabled);
    controller->KivButton_playClick();
    EXPECT_FALSE(view.play || view.pause || view.display_shown);
    EXPECT_EQ(player->video_stream_index(), -1);
}

TEST_F(PreviewHandlersTest, SelectingOpensTheFilePausedAndPlayResumesIt) {
    controller->load(test::fixture("clip_640x360.mp4").string());
    // The file-open handler ran inside the load, with the window disabled meanwhile.
    EXPECT_EQ(view.label7.substr(0, 10), "00:00:02.0");
    EXPECT_NEAR(static_cast<double>(controller->PreviewDuration()), 2000000.0, 50000.0);
    EXPECT_EQ(view.window_toggles, (std::vector<bool>{false, true}));
    EXPECT_EQ(view.volume, 128);
    EXPECT_TRUE(view.volume_enabled);
    // Then the paused enabling: play goes on, stop and the snapshot take the picture.
    EXPECT_TRUE(view.play && view.stop && view.snapshot && view.slider);
    EXPECT_FALSE(view.pause);
    EXPECT_TRUE(view.display_shown);
    ASSERT_TRUE(until([&] { return view.last_width > 0; }));
    EXPECT_EQ(view.label8, "00:00:00.000");

    controller->KivButton_playClick();
    EXPECT_EQ(view.window_toggles, (std::vector<bool>{false, true})); // not opened again
    EXPECT_FALSE(view.play);
    EXPECT_TRUE(view.pause && view.stop && view.snapshot && view.slider);
    ASSERT_TRUE(until([&] { return view.value >= 60; }));
    EXPECT_NE(view.label8, "00:00:00.000");
    EXPECT_EQ(view.bar, PlayBarWidth(view.value, kSliderMax));
    EXPECT_GT(view.last_width, 0);
    EXPECT_LE(view.last_width, 280);
}

TEST_F(PreviewHandlersTest, TheEndRewindsAndPauses) {
    play("clip_640x360.mp4");
    ASSERT_TRUE(until([&] { return view.value >= 200; }));
    ASSERT_TRUE(until([&] { return view.play && view.label8 == "00:00:00.000"; }));
    EXPECT_TRUE(player->is_paused());
    EXPECT_FALSE(view.pause);
    EXPECT_TRUE(view.stop && view.snapshot);
    EXPECT_EQ(view.value, 0);
    // Play resumes the same open file.
    controller->KivButton_playClick();
    EXPECT_FALSE(player->is_paused());
    ASSERT_TRUE(until([&] { return view.value >= 30; }));
}

TEST_F(PreviewHandlersTest, DraggingWhilePlayingPausesThenResumesAtTheReleasedPlace) {
    play("clip_640x360.mp4");
    ASSERT_TRUE(until([&] { return view.value >= 20; }));
    view.button_held = true;
    view.set_slider_value(100);
    EXPECT_TRUE(player->is_paused());
    EXPECT_TRUE(controller->SeekDragging());
    EXPECT_TRUE(controller->ResumeAfterSeek());
    view.set_slider_value(200);
    // Reports while the button is held change the time only.
    ASSERT_TRUE(until([&] { return view.label8 == FormatPlayTime(1480000); }));
    EXPECT_EQ(view.value, 200);
    EXPECT_TRUE(view.play); // psPause arrived
    view.button_held = false;
    controller->bsSkinSlider2MouseUp();
    EXPECT_EQ(view.label8, FormatPlayTime(1480000)); // the frame at 200 * 2 s / 270 = 1.4815 s
    EXPECT_FALSE(player->is_paused());
    EXPECT_FALSE(view.play);
    EXPECT_TRUE(view.pause && view.stop && view.snapshot);
    EXPECT_FALSE(controller->SeekDragging());
    EXPECT_FALSE(controller->ResumeAfterSeek());
    ASSERT_TRUE(until([&] { return view.value > 200; }));
}

// In a larger window the slider is wider and its range with it: positions and seeks
// use its own scale.
TEST_F(PreviewHandlersTest, AWiderSliderMovesAndSeeksOnItsOwnScale) {
    controller->SliderResized(540);
    EXPECT_EQ(view.maximum, 540);
    play("clip_640x360.mp4");
    ASSERT_TRUE(until([&] { return view.value > 270; })); // past what 0..270 could show
    EXPECT_EQ(view.bar, PlayBarWidth(view.value, 540));
    controller->KivButton_pauseClick();
    ASSERT_TRUE(until([&] { return view.play; }));
    view.button_held = true;
    view.set_slider_value(400);
    view.button_held = false;
    controller->bsSkinSlider2MouseUp();
    EXPECT_EQ(view.label8, FormatPlayTime(1480000)); // the frame at 400 * 2 s / 540 = 1.4815 s
    EXPECT_TRUE(player->is_paused());
}

// Resizing the slider keeps the thumb at the same time, to the nearest step, and the
// bar on the new scale; an empty slider stays empty.
TEST_F(PreviewHandlersTest, ResizingTheSliderKeepsItsPlace) {
    const struct {
        int moved_to; // a position report moves the thumb here first; -1: none
        int width;
        int value, bar;
    } steps[] = {
        {-1, 270, 0, 1}, // as designed: nothing changes, the bar keeps its 1
        {-1, 540, 0, 1}, // empty stays empty
        {135, 1080, 270, PlayBarWidth(270, 1080)},
        {-1, 800, 200, PlayBarWidth(200, 800)},
        {-1, 270, 68, PlayBarWidth(68, 270)}, // 67.5 -> the nearest step
        {50, 271, 50, 45}, // the same value on a new scale: the bar follows (44 on 270)
    };
    view.bar = 1;
    for (const auto& step : steps) {
        if (step.moved_to >= 0) {
            view.set_slider_value(step.moved_to);
        }
        controller->SliderResized(step.width);
        EXPECT_EQ(view.maximum, step.width);
        EXPECT_EQ(view.value, step.value) << step.width;
        EXPECT_EQ(view.bar, step.bar) << step.width;
    }
    controller->SliderResized(0); // a slider without width keeps its range
    EXPECT_EQ(view.maximum, 271);
}

TEST_F(PreviewHandlersTest, DraggingWhilePausedStaysPaused) {
    play("clip_640x360.mp4");
    ASSERT_TRUE(until([&] { return view.value >= 10; }));
    controller->KivButton_pauseClick();
    ASSERT_TRUE(until([&] { return view.play; }));
    view.button_held = true;
    view.set_slider_value(135);
    EXPECT_FALSE(controller->ResumeAfterSeek());
    view.button_held = false;
    controller->bsSkinSlider2MouseUp();
    EXPECT_EQ(view.label8, "00:00:01.000");
    EXPECT_TRUE(player->is_paused());
    EXPECT_TRUE(view.play);
    EXPECT_FALSE(view.pause);
    EXPECT_FALSE(controller->SeekDragging());
}

TEST_F(PreviewHandlersTest, StopClearsThePaneAndPlayOpensTheFileAgainFromItsStart) {
    play("clip_640x360.mp4");
    ASSERT_TRUE(until([&] { return view.value >= 60; }));
    controller->KivButton_stopClick();
    // stop waits, so psStop has been handled when the click returns.
    EXPECT_TRUE(view.play);
    EXPECT_FALSE(view.pause || view.stop || view.snapshot || view.slider);
    EXPECT_EQ(view.value, 0);
    EXPECT_EQ(view.bar, 1);
    EXPECT_EQ(view.label8, "00:00:00.000");
    EXPECT_EQ(view.clears, 1);
    EXPECT_EQ(player->video_stream_index(), -1);

    controller->KivButton_playClick();
    EXPECT_GE(player->video_stream_index(), 0);
    EXPECT_EQ(view.value, 0);
    ASSERT_TRUE(until([&] { return view.label8 != "00:00:00.000"; }));
    EXPECT_LT(view.label8, "00:00:01.000");
}

TEST_F(PreviewHandlersTest, ANewJobShowsItsFirstPicturePausedAndPlayGoesOnFromThere) {
    play("clip_640x360.mp4");
    ASSERT_TRUE(until([&] { return view.value >= 10; }));
    view.last_width = 0;
    controller->load(test::fixture("clip_silent.mkv").string());
    EXPECT_EQ(controller->PreviewFile(), test::fixture("clip_silent.mkv").string());
    EXPECT_EQ(player->file_name(), controller->PreviewFile());
    EXPECT_GE(player->video_stream_index(), 0);
    EXPECT_TRUE(view.display_shown);
    // The first picture arrives and the player waits on it at 0.
    ASSERT_TRUE(until([&] { return view.last_width > 0 && player->is_paused(); }));
    EXPECT_EQ(view.label8, "00:00:00.000") << view.label8;
    EXPECT_TRUE(view.play && view.stop && view.snapshot && view.slider);
    EXPECT_FALSE(view.pause);

    // Play resumes the open file instead of opening it again.
    const std::size_t toggles = view.window_toggles.size();
    controller->KivButton_playClick();
    EXPECT_EQ(view.window_toggles.size(), toggles); // no second OnFileOpen
    ASSERT_TRUE(until([&] { return view.label8 != "00:00:00.000"; }));
    EXPECT_LT(view.label8, "00:00:01.000");

    controller->unload();
    controller->reset_controls();
    EXPECT_TRUE(controller->PreviewFile().empty());
    EXPECT_FALSE(view.play || view.pause || view.stop || view.snapshot || view.slider ||
                 view.volume_enabled);
    EXPECT_EQ(view.value, 0);
    EXPECT_EQ(view.bar, 1);
}

TEST_F(PreviewHandlersTest, VolumeAndMuteReachThePlayerAtOnce) {
    controller->SOUND_VOLChange(40);
    EXPECT_EQ(player->volume(), 40);
    controller->SOUND_ONClick();
    EXPECT_TRUE(player->mute());
    EXPECT_TRUE(view.muted);
    play("clip_640x360.mp4");
    EXPECT_EQ(view.volume, 40); // the bar takes the player's volume on open
    controller->KivButton_pauseClick();
    controller->SOUND_VOLChange(90);
    EXPECT_EQ(player->volume(), 90);
    controller->SOUND_OFFClick();
    EXPECT_FALSE(player->mute());
    EXPECT_FALSE(view.muted);
}

TEST_F(PreviewHandlersTest, SnapshotIsNumberedFromTheCountAndRaisesIt) {
    counts.count = 2;
    counts.format = 5;
    play("clip_640x360.mp4");
    ASSERT_TRUE(until([&] { return view.last_width > 0; }));
    controller->KivButton_shotClick();
    EXPECT_TRUE(view.warnings.empty());
    EXPECT_TRUE(fs::exists(snapshots / "clip_640x360_3.PNG"));
    EXPECT_EQ(counts.count, 3);
    // The format chosen in between applies to the next one.
    counts.format = 0;
    controller->KivButton_shotClick();
    EXPECT_TRUE(fs::exists(snapshots / "clip_640x360_4.JPG"));
    EXPECT_EQ(counts.count, 4);
}

TEST_F(PreviewHandlersTest, AfterZeroTheNumbersStartAgainAndReplaceTheEarlierPictures) {
    play("clip_640x360.mp4");
    ASSERT_TRUE(until([&] { return view.last_width > 0; }));
    const fs::path first = snapshots / "clip_640x360_1.JPG";
    test::write_file(first, "an earlier snapshot");
    counts.count = 0; // "Zero" in the preferences
    controller->KivButton_shotClick();
    EXPECT_TRUE(view.warnings.empty());
    EXPECT_EQ(counts.count, 1);
    const std::string written = test::read_file(first);
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written.substr(0, 2), std::string("\xFF\xD8")); // a JPEG in its place
}

TEST_F(PreviewHandlersTest, SnapshotIntoAMissingFolderWarnsAndKeepsTheCount) {
    counts.folder = (snapshots / "gone").string();
    play("clip_640x360.mp4");
    ASSERT_TRUE(until([&] { return view.last_width > 0; }));
    controller->KivButton_shotClick();
    EXPECT_EQ(view.warnings, (std::vector<std::string>{kSnapshotFailed}));
    EXPECT_EQ(counts.count, 0);
    EXPECT_FALSE(fs::exists(snapshots / "gone"));
}

TEST_F(PreviewHandlersTest, SnapshotWithoutAPictureDoesNothing) {
    controller->KivButton_shotClick(); // nothing open: width 0
    EXPECT_TRUE(view.warnings.empty());
    EXPECT_EQ(counts.count, 0);
    EXPECT_TRUE(fs::is_empty(snapshots.path()));
    controller->KivButton_openClick();
    EXPECT_EQ(desktop.locals, (std::vector<std::string>{counts.folder}));
}

TEST_F(PreviewHandlersTest, WhileTheClipEditorIsShownItsVariantsRunInstead) {
    ClipRecorder clip;
    clip.is_shown = true;
    controller->set_clip_editor(&clip);
    controller->load(test::fixture("clip_640x360.mp4").string());
    const std::string label7 = view.label7;
    controller->KivButton_playClick();
    ASSERT_TRUE(until([&] { return clip.positions >= 5 && clip.pictures >= 1; }));
    EXPECT_EQ(clip.opens, 1);
    EXPECT_GE(clip.states, 1); // psPlay
    EXPECT_EQ(view.label7, label7);
    EXPECT_EQ(view.label8, "00:00:00.000");
    EXPECT_EQ(view.value, 0);
    EXPECT_EQ(view.last_width, 0);
    // Hidden again: the main window's variants take the next events.
    clip.is_shown = false;
    const int clip_states = clip.states;
    controller->KivButton_stopClick();
    EXPECT_EQ(view.clears, 1);
    EXPECT_FALSE(view.stop);
    EXPECT_EQ(clip.states, clip_states);
}

TEST_F(PreviewHandlersTest, AFileThatCannotOpenLeavesThePlayerClosedAndPlayRetries) {
    test::TempDir dir;
    const fs::path bad = dir / "broken.mp4";
    test::write_file(bad, "not a video");
    controller->load(bad.string());
    EXPECT_EQ(player->video_stream_index(), -1);
    EXPECT_TRUE(view.play);
    EXPECT_FALSE(view.pause || view.stop || view.snapshot);
    controller->KivButton_playClick();
    EXPECT_EQ(player->video_stream_index(), -1);
    EXPECT_FALSE(view.play); // set as after a successful play
    EXPECT_TRUE(view.pause && view.stop);
    // The file is mended; play opens it this time.
    fs::copy_file(test::fixture("clip_silent.mkv"), bad, fs::copy_options::overwrite_existing);
    controller->KivButton_playClick();
    EXPECT_GE(player->video_stream_index(), 0);
}

} // namespace
} // namespace movara
