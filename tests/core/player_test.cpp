// The player of the media layer on generated clips, its events drained through the
// same queue the window drains, with the dummy sound driver. Every wait is for an
// event; the guard only ends a hang.

#include "media/frame_reader.h"
#include "media/media_api.h"
#include "media/player.h"
#include "platform/media_library.h"
#include "preview/player_events.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

namespace movara {
namespace {

namespace fs = std::filesystem;
using media::TPlayState;

// Long enough for any event of a two-second clip on a busy machine; only a hang
// reaches it.
constexpr auto kGuard = std::chrono::seconds(60);

// Each test gets its own library, queue and player. The tests look at the record that the helpers
// fill, so an event counts in a check once some helper has drained it.
class PlayerTest : public ::testing::Test {
protected:
    // The library has to be loaded before it can make a player, and the listener is set before any
    // test opens a file. A constructor cannot use the ASSERT_ macros, because they return from the
    // function.
    PlayerTest() {
        EXPECT_TRUE(library.load((test::program_dir() / "LibAV").string())) << library.error();
        player = library.api().create_player();
        player->set_listener(&events);
    }
    // The player goes first, while the queue it reports to and the library that made it still
    // exist.
    ~PlayerTest() override { player.reset(); }

    // Drains events into the record until `done` holds for one of them. False when
    // the guard ran out.
    bool wait_for(const std::function<bool(const PlayerEvent&)>& done) {
        const auto until = std::chrono::steady_clock::now() + kGuard;
        bool found = false;
        while (!found && std::chrono::steady_clock::now() < until) {
            // Waits a little at a time, so that the guard is looked at again even when no event
            // comes.
            events.wait(50);
            events.drain([&](PlayerEvent& e) {
                if (std::holds_alternative<PlayerPictureEvent>(e)) {
                    events.picture_drawn();
                    last_picture = std::get<PlayerPictureEvent>(e).picture;
                }
                record.push_back(e);
                // The event is recorded first, then tested. Once one matches, the rest of the same
                // drain is still recorded but no longer shown to `done`; otherwise
                // wait_for_position would let a later report overwrite the one it found.
                if (!found && done(e)) {
                    found = true;
                }
            });
        }
        return found;
    }
    // Looks at newly drained events, not at the record. A state that an earlier helper has already
    // drained is not found again, and waiting for it would run to the guard.
    bool wait_for_state(TPlayState state) {
        return wait_for([state](const PlayerEvent& e) {
            auto* s = std::get_if<PlayerStateEvent>(&e);
            return s != nullptr && s->state == state;
        });
    }
    // The next position report at or past `at_least_us`.
    std::optional<int64_t> wait_for_position(int64_t at_least_us = 0) {
        std::optional<int64_t> seen;
        wait_for([&](const PlayerEvent& e) {
            auto* p = std::get_if<PlayerPositionEvent>(&e);
            if (p != nullptr && p->pts_us >= at_least_us) {
                seen = p->pts_us;
            }
            return seen.has_value();
        });
        return seen;
    }
    std::vector<int64_t> positions() const {
        std::vector<int64_t> out;
        for (const PlayerEvent& e : record) {
            if (auto* p = std::get_if<PlayerPositionEvent>(&e)) {
                out.push_back(p->pts_us);
            }
        }
        return out;
    }
    int count_states(TPlayState state) const {
        return static_cast<int>(
            std::count_if(record.begin(), record.end(), [&](const PlayerEvent& e) {
                auto* s = std::get_if<PlayerStateEvent>(&e);
                return s != nullptr && s->state == state;
            }));
    }
    // Takes what is queued now without waiting. Unlike wait_for it leaves last_picture as it was,
    // so a test that checks that picture must get it through wait_for.
    void drain_now() {
        events.drain([&](PlayerEvent& e) {
            if (std::holds_alternative<PlayerPictureEvent>(e)) {
                events.picture_drawn();
            }
            record.push_back(e);
        });
    }

    MediaLibrary library;
    PlayerEvents events;
    std::unique_ptr<media::Player> player;
    std::vector<PlayerEvent> record;
    media::RgbPicture last_picture;
};

TEST_F(PlayerTest, NothingOpenAtFirst) {
    EXPECT_EQ(player->video_stream_index(), -1);
    EXPECT_EQ(player->audio_stream_index(), -1);
    EXPECT_TRUE(player->is_paused());
    EXPECT_EQ(player->current_picture().width, 0);
    EXPECT_EQ(player->volume(), 128);
    EXPECT_FALSE(player->mute());
    // None of these calls has media to work on, and none may queue an event, which the empty queue
    // at the end shows.
    player->pause();
    player->resume();
    player->seek(1000000);
    player->stop(true);
    EXPECT_FALSE(events.wait(0)) << "no event without media";
}

TEST_F(PlayerTest, OpenTellsFileOpenFirstThenPlaysWithRisingPositionsToTheEnd) {
    const std::string clip = test::fixture("clip_640x360.mp4").string();
    ASSERT_TRUE(player->open(clip, false)) << player->last_error();
    // The first event queued when open returns is the file's.
    ASSERT_TRUE(events.wait(0));
    drain_now();
    ASSERT_FALSE(record.empty());
    // This points into the record, which may move in memory when more events are added. The file's
    // values are therefore checked before the next wait, and the pointer must not be used after
    // it.
    auto* open = std::get_if<PlayerFileOpenEvent>(&record.front());
    ASSERT_NE(open, nullptr);
    EXPECT_NEAR(static_cast<double>(open->duration_us), 2000000.0, 50000.0);
    EXPECT_EQ(open->frame_width, 640);
    EXPECT_EQ(open->frame_height, 360);
    EXPECT_GE(player->video_stream_index(), 0);
    EXPECT_GE(player->audio_stream_index(), 0);
    EXPECT_EQ(player->file_name(), clip);
    EXPECT_FALSE(player->is_paused());

    ASSERT_TRUE(wait_for_state(TPlayState::psEnd));
    EXPECT_EQ(count_states(TPlayState::psPlay), 1);
    EXPECT_EQ(count_states(TPlayState::psStop), 0);
    const std::vector<int64_t> seen = positions();
    ASSERT_GE(seen.size(), 10u);
    EXPECT_LE(seen.front(), 40000);
    // Pictures come every 40 ms at 25 a second. Asking for more than 10 ms between neighbours
    // catches a repeated or backward report without demanding that each picture was reported.
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GT(seen[i] - seen[i - 1], 10000) << "report " << i;
    }
    // At 25 pictures a second the last one of a two-second clip starts at 1.96 s, so the bound
    // lies a little below that and not at the duration.
    EXPECT_GE(seen.back(), 1900000);
    // Pictures came at the frame's shape (no display box set: the frame size).
    EXPECT_EQ(last_picture.width, 640);
    EXPECT_EQ(last_picture.height, 360);
    const media::RgbPicture current = player->current_picture();
    EXPECT_EQ(current.width, 640);
    EXPECT_EQ(current.height, 360);
    EXPECT_TRUE(std::any_of(current.pixels.begin(), current.pixels.end(),
                            [](uint8_t v) { return v != 0; }));
    EXPECT_EQ(player->current_position(), seen.back());
}

TEST_F(PlayerTest, PicturesFitTheDisplayBoxKeepingTheirAspect) {
    // The box is set before opening, so that the first picture already fits it. It is too tall for
    // a 16:9 picture, so the width decides and the height is rounded up from 157.5.
    player->set_display_size(280, 209);
    ASSERT_TRUE(player->open(test::fixture("clip_640x360.mp4").string(), true));
    ASSERT_TRUE(wait_for(
        [](const PlayerEvent& e) { return std::holds_alternative<PlayerPictureEvent>(e); }));
    EXPECT_EQ(last_picture.width, 280);
    EXPECT_EQ(last_picture.height, 158); // 280 * 360 / 640 = 157.5
    // The kept picture stays at the frame size.
    EXPECT_EQ(player->current_picture().width, 640);
}

TEST_F(PlayerTest, PauseAndResumeRaiseTheirStatesAndPlaybackGoesOn) {
    ASSERT_TRUE(player->open(test::fixture("clip_640x360.mp4").string(), false));
    ASSERT_TRUE(wait_for_position(300000));
    player->pause();
    EXPECT_TRUE(player->is_paused());
    ASSERT_TRUE(wait_for_state(TPlayState::psPause));
    drain_now();
    // Read after the pause has been reported and the queue drained, so that it is the position of
    // the halted player.
    const int64_t paused_at = player->current_position();
    player->pause(); // already paused: nothing
    player->resume();
    EXPECT_FALSE(player->is_paused());
    player->resume(); // already playing: nothing
    ASSERT_TRUE(wait_for_state(TPlayState::psResume));
    // The state event alone would not show that pictures move again; a report 200 ms past the
    // pause does.
    const auto later = wait_for_position(paused_at + 200000);
    ASSERT_TRUE(later);
    EXPECT_EQ(count_states(TPlayState::psPause), 1);
    EXPECT_EQ(count_states(TPlayState::psResume), 1);
}

TEST_F(PlayerTest, SeekWhilePausedStaysPausedAndReportsTheNewPlace) {
    ASSERT_TRUE(player->open(test::fixture("clip_640x360.mp4").string(), true));
    ASSERT_TRUE(wait_for(
        [](const PlayerEvent& e) { return std::holds_alternative<PlayerPictureEvent>(e); }));
    const media::RgbPicture first = player->current_picture();
    EXPECT_TRUE(player->is_paused());
    record.clear();
    player->seek(1200000);
    // Asks for at least 1, so that a report at 0 for the opening picture, if still queued, is
    // passed over.
    const auto reported = wait_for_position(1);
    ASSERT_TRUE(reported);
    // The picture at the target itself (25 frames a second), not the key picture before it.
    EXPECT_EQ(*reported, 1200000);
    EXPECT_EQ(player->current_position(), 1200000);
    EXPECT_TRUE(player->is_paused());
    EXPECT_EQ(count_states(TPlayState::psResume), 0);
    // The picture has to change along with the number, so a seek that merely moved the position
    // would fail here.
    EXPECT_NE(player->current_picture().pixels, first.pixels);

    // Beyond the end: clamped to the duration, still paused.
    player->seek(60000000);
    player->resume();
    ASSERT_TRUE(wait_for_state(TPlayState::psEnd));
}

TEST_F(PlayerTest, SeekWhilePausedAmongBFramesShowsExactlyThePictureAtTheTarget) {
    // Every picture of the clip decoded in order from its start, for comparison: the
    // player skips what it need not decode on the way to a target, and the picture it
    // shows must be the same as decoding everything gives.
    const std::string clip = test::fixture("clip_bframes.mp4").string();
    auto reader = library.api().create_frame_reader();
    ASSERT_TRUE(reader->open(clip)) << reader->last_error();
    std::vector<media::RgbPicture> decoded;
    while (reader->decode_next_frame()) {
        decoded.push_back(reader->picture());
    }
    ASSERT_EQ(decoded.size(), 25u);

    ASSERT_TRUE(player->open(clip, true));
    ASSERT_TRUE(wait_for(
        [](const PlayerEvent& e) { return std::holds_alternative<PlayerPictureEvent>(e); }));
    struct Case {
        int64_t target_us;
        size_t picture; // 25 pictures a second
    };
    // Forwards, backwards, on a picture's start and inside one.
    for (const Case c : {Case{520000, 13}, Case{300000, 7}, Case{910000, 22}, Case{40000, 1}}) {
        SCOPED_TRACE(c.target_us);
        record.clear();
        player->seek(c.target_us);
        const auto reported = wait_for_position(1);
        ASSERT_TRUE(reported);
        // The report is the start of the picture that covers the target: 300000 / 40000 is 7.5, so
        // picture 7 and 280000; 910000 gives 22.75, so picture 22 and 880000.
        EXPECT_EQ(*reported, static_cast<int64_t>(c.picture) * 40000);
        EXPECT_TRUE(player->current_picture().pixels == decoded[c.picture].pixels)
            << "not picture " << c.picture << " as decoded from the start";
    }
    EXPECT_TRUE(player->is_paused());
}

TEST_F(PlayerTest, SeekWhilePlayingGoesOnFromTheNewPlace) {
    ASSERT_TRUE(player->open(test::fixture("clip_640x360.mp4").string(), false));
    ASSERT_TRUE(wait_for_position(100000));
    player->seek(1500000);
    // The bound passes over reports from about 0.1 s that were queued before the seek, and still
    // lets in a picture a little too early, which the exact check then catches.
    const auto reported = wait_for_position(1400000);
    ASSERT_TRUE(reported);
    // The picture showing at 1.5 s is the one from 1.48 s (25 frames a second).
    EXPECT_EQ(*reported, 1480000);
    EXPECT_FALSE(player->is_paused());
    ASSERT_TRUE(wait_for_state(TPlayState::psEnd));
}

TEST_F(PlayerTest, StopWithWaitReturnsClosedAndReopenStartsAtZero) {
    const std::string clip = test::fixture("clip_640x360.mp4").string();
    ASSERT_TRUE(player->open(clip, false));
    ASSERT_TRUE(wait_for_position(500000));
    player->stop(true);
    // psStop was queued before stop returned.
    drain_now();
    EXPECT_EQ(count_states(TPlayState::psStop), 1);
    // A closed player has no streams, counts as paused and gives an empty picture, but still knows
    // the name of its last file.
    EXPECT_EQ(player->video_stream_index(), -1);
    EXPECT_EQ(player->audio_stream_index(), -1);
    EXPECT_TRUE(player->is_paused());
    EXPECT_EQ(player->current_picture().width, 0);
    EXPECT_EQ(player->file_name(), clip);
    player->stop(true); // again: nothing
    drain_now();
    EXPECT_EQ(count_states(TPlayState::psStop), 1);

    // The old positions go, and the first report after reopening must be near zero rather than
    // near the 0.5 s where playback was stopped.
    record.clear();
    ASSERT_TRUE(player->open(clip, false));
    const auto first = wait_for_position(0);
    ASSERT_TRUE(first);
    EXPECT_LE(*first, 40000);
}

TEST_F(PlayerTest, StopWithoutWaitEndsSoonAndOpenAfterItWaits) {
    const std::string clip = test::fixture("clip_640x360.mp4").string();
    ASSERT_TRUE(player->open(clip, false));
    ASSERT_TRUE(wait_for_position(100000));
    player->stop(false);
    EXPECT_EQ(player->video_stream_index(), -1);
    ASSERT_TRUE(wait_for_state(TPlayState::psStop));
    // A second stop on the closed player adds no psStop; the count at the end shows it.
    player->stop(false);
    ASSERT_TRUE(player->open(clip, true));
    ASSERT_TRUE(wait_for_state(TPlayState::psPlay));
    EXPECT_EQ(count_states(TPlayState::psStop), 1);
}

TEST_F(PlayerTest, SoundOnlyPlaysWithPositionsAndNoPicture) {
    ASSERT_TRUE(player->open(test::fixture("tone.mp3").string(), false)) << player->last_error();
    EXPECT_EQ(player->video_stream_index(), -1);
    EXPECT_GE(player->audio_stream_index(), 0);
    EXPECT_EQ(player->current_picture().width, 0);
    ASSERT_TRUE(wait_for_position(300000));
    player->pause();
    player->seek(1000000);
    // Reports from before the seek lie near 0.3 s and are passed over. Sound has no picture grid,
    // so the report is the target itself and not the start of a picture.
    const auto reported = wait_for_position(900000);
    ASSERT_TRUE(reported);
    EXPECT_EQ(*reported, 1000000);
    player->resume();
    ASSERT_TRUE(wait_for_state(TPlayState::psEnd));
    EXPECT_GE(positions().back(), 1500000);
}

// While a file plays with sound, ending the session (SIGTERM) or Ctrl+C still ends
// Movara: the sound output must not take these signals over for itself.
TEST_F(PlayerTest, PlayingSoundLeavesTheEndSignalsToTheProgram) {
    ASSERT_TRUE(player->open(test::fixture("tone.mp3").string(), false)) << player->last_error();
    ASSERT_GE(player->audio_stream_index(), 0) << "the sound device is open";
    ASSERT_TRUE(wait_for_state(TPlayState::psPlay));
    // Checked while the device plays and again after the stop, because opening or closing the
    // sound could each leave the signal handling changed.
    EXPECT_TRUE(test::end_signals_are_default());
    player->stop(true);
    EXPECT_TRUE(test::end_signals_are_default());
}

TEST_F(PlayerTest, VolumeIsKeptInItsRange) {
    player->set_volume(200);
    EXPECT_EQ(player->volume(), 128);
    player->set_volume(-5);
    EXPECT_EQ(player->volume(), 0);
    // Values outside 0 to 128 are cut to the nearer end. Volume and mute are then set with nothing
    // open, and opening a file must not put them back.
    player->set_volume(64);
    player->set_mute(true);
    ASSERT_TRUE(player->open(test::fixture("clip_640x360.mp4").string(), false));
    EXPECT_EQ(player->volume(), 64);
    EXPECT_TRUE(player->mute());
    ASSERT_TRUE(wait_for_position(200000));
}

struct BadFile {
    const char* name;
    std::string bytes; // written as the file; empty name: no file at all
};

// Runs the test below once for each bad file, on the same fixture as the other player tests.
class PlayerBadFiles : public PlayerTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(PlayerBadFiles, OpenFailsLeavesItClosedAndAGoodFileStillOpens) {
    test::TempDir dir;
    const fs::path file = dir / GetParam().name;
    // Empty bytes mean that nothing is written, so the player is given a path that does not exist.
    if (!GetParam().bytes.empty()) {
        test::write_file(file, GetParam().bytes);
    }
    EXPECT_FALSE(player->open(file.string(), false));
    EXPECT_NE(player->last_error().find(file.string()), std::string::npos) << player->last_error();
    EXPECT_EQ(player->video_stream_index(), -1);
    EXPECT_EQ(player->audio_stream_index(), -1);
    EXPECT_TRUE(player->is_paused());
    EXPECT_FALSE(events.wait(0)) << "no event for a file that did not open";
    player->stop(true);
    ASSERT_TRUE(player->open(test::fixture("clip_silent.mkv").string(), false));
    ASSERT_TRUE(wait_for_position(100000));
}

INSTANTIATE_TEST_SUITE_P(Player, PlayerBadFiles,
                         ::testing::Values(BadFile{"missing.mp4", ""},
                                           BadFile{"notes.mp4", "just some words\n"},
                                           BadFile{"cover_only.mp3", "ID3"}),
                         [](const ::testing::TestParamInfo<BadFile>& param) {
                             // GoogleTest takes letters, digits and underscores in a parameter's
                             // name, so the dot has to go: missing.mp4 becomes missing_mp4.
                             std::string name = param.param.name;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST_F(PlayerTest, DamagedFilePlaysWhatItCanToTheEnd) {
    test::TempDir dir;
    const std::string whole = test::read_file(test::fixture("clip_ntsc.avi"));
    const fs::path cut = dir / "cut.avi";
    // Keeps the first six tenths of the bytes. The multiplication comes first, since 6 / 10 in
    // whole numbers would be 0.
    test::write_file(cut, whole.substr(0, whole.size() * 6 / 10));
    ASSERT_TRUE(player->open(cut.string(), false)) << player->last_error();
    // The cut file must still open and run out in psEnd instead of failing or hanging, and a stop
    // after the end raises psStop once as usual.
    ASSERT_TRUE(wait_for_state(TPlayState::psEnd));
    EXPECT_GE(positions().size(), 5u);
    player->stop(true);
    drain_now();
    EXPECT_EQ(count_states(TPlayState::psStop), 1);
}

} // namespace
} // namespace movara
