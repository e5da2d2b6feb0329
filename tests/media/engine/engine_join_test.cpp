// Join: the inputs of a task read one after another into one output, each going on
// in time where the one before ended, copied or converted.

#include "media/engine_harness.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace movara::media {
namespace {

// Gives one engine task several inputs and checks that the written file plays as a single clip,
// whether streams are copied or converted. The calls follow a fixed order: set the listener,
// AddTask with the first input, AddInputFile for the others, SetOutputFile, StartTask, then wait
// for the end before reading the listener or the file. Whether the added inputs are used depends
// on the join option. ffprobe's packet times show the seams, where a gap or overlap would appear
// as an odd step between neighbours.
struct JoinCase {
    std::string name;
    std::string file;
    std::string vcodec, acodec;
    std::string want_video, want_audio;
};

void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(EngineJoin, ThreePartsFollowEachOtherWithoutGaps) {
    const JoinCase& c = GetParam();
    test::TempDir dir;
    auto out_path = dir / c.file;
    auto engine = test::make_engine();
    test::RecordingListener listener;
    engine->set_listener(&listener);
    int task = engine->AddTask(test::fixture("part1.mp4").string(), {});
    // The first task of a new engine has number 0, and the later calls use that number to reach
    // it.
    ASSERT_EQ(task, 0) << engine->last_error();
    ASSERT_TRUE(engine->AddInputFile(task, test::fixture("part2.mp4").string(), {}));
    ASSERT_TRUE(engine->AddInputFile(task, test::fixture("part3.mp4").string(), {}));
    OutputOptions out;
    out.video_codec = c.vcodec;
    out.audio_codec = c.acodec;
    out.join = true;
    ASSERT_TRUE(engine->SetOutputFile(task, out_path.string(), out)) << engine->last_error();
    ASSERT_TRUE(engine->StartTask());
    ASSERT_TRUE(listener.wait_all_ended());
    auto ends = listener.ends();
    // One task brings two end reports; the first carries the task's own result.
    ASSERT_EQ(ends.size(), 2u);
    ASSERT_TRUE(ends[0].finished) << ends[0].error_text;

    auto probed = test::ffprobe(out_path);
    EXPECT_NEAR(probed.duration, 3.0, 0.15);
    ASSERT_NE(probed.stream("video"), nullptr);
    ASSERT_NE(probed.stream("audio"), nullptr);
    EXPECT_EQ(probed.stream("video")->codec_name, c.want_video);
    EXPECT_EQ(probed.stream("audio")->codec_name, c.want_audio);

    // 75 pictures, each 1/25 s after the one before: no gap, no overlap at the seams.
    auto times = test::ffprobe_packet_times(out_path, "v");
    // Packets are stored in decoding order, which can differ from display order, so the steps mean
    // something only after sorting.
    std::sort(times.begin(), times.end());
    ASSERT_EQ(times.size(), 75u);
    for (size_t i = 1; i < times.size(); ++i) {
        // A picture lost at a seam would make a step of 0.08, a doubled time one of 0.
        EXPECT_NEAR(times[i] - times[i - 1], 0.04, 0.002)
            << "between pictures " << i - 1 << " and " << i;
    }
    // Even steps alone would not show a clip that starts late as a whole.
    EXPECT_NEAR(times.front(), 0.0, 0.05);
    // The sound runs on as well: its packets cover the three seconds.
    auto audio = test::ffprobe_packet_times(out_path, "a");
    ASSERT_FALSE(audio.empty());
    // A packet's time is its start, so the last one lies a little before the end of the sound.
    EXPECT_NEAR(audio.back(), 3.0, 0.1);
    for (size_t i = 1; i < audio.size(); ++i) {
        EXPECT_LT(audio[i] - audio[i - 1], 0.05) << "gap in the sound at " << audio[i - 1];
    }
    // Progress counts the three parts together.
    auto calls = listener.progress_calls();
    ASSERT_FALSE(calls.empty());
    // Times are in microseconds: 3,000,000 give or take 150,000. A total for the first part alone
    // would be near 1,000,000.
    EXPECT_NEAR(static_cast<double>(calls.back().total_us), 3e6, 1.5e5);
    // The last report must lie well inside the third part, which starts at about 2,000,000.
    EXPECT_GT(calls.back().current_us, 2800000);
}

// The codecs asked for are encoder names, those expected are the names ffprobe reports: libx264
// gives h264, libfaac gives aac. Copying keeps the parts' own mpeg4 and aac.
INSTANTIATE_TEST_SUITE_P(
    Join, EngineJoin,
    ::testing::Values(JoinCase{"CopiedMp4", "joined.mp4", "copy", "copy", "mpeg4", "aac"},
                      JoinCase{"ConvertedMkv", "joined.mkv", "mpeg4", "libmp3lame", "mpeg4", "mp3"},
                      JoinCase{"ConvertedMp4", "joined.mp4", "libx264", "libfaac", "h264", "aac"}),
    [](const auto& row) { return row.param.name; });

TEST(EngineJoin, WithoutTheJoinOptionOnlyTheFirstInputIsRead) {
    test::TempDir dir;
    auto out_path = dir / "first.mp4";
    auto engine = test::make_engine();
    test::RecordingListener listener;
    engine->set_listener(&listener);
    int task = engine->AddTask(test::fixture("part1.mp4").string(), {});
    // The second input is accepted here even though it will not be read.
    ASSERT_TRUE(engine->AddInputFile(task, test::fixture("part2.mp4").string(), {}));
    OutputOptions out;
    out.video_codec = "copy";
    out.audio_codec = "copy";
    ASSERT_TRUE(engine->SetOutputFile(task, out_path.string(), out));
    ASSERT_TRUE(engine->StartTask());
    ASSERT_TRUE(listener.wait_all_ended());
    ASSERT_TRUE(listener.ends()[0].finished) << listener.ends()[0].error_text;
    // Both parts together would last about 2 seconds.
    EXPECT_NEAR(test::ffprobe(out_path).duration, 1.0, 0.1);
}

// Parts of different picture sizes and sound formats, one without sound and one
// without picture: one picture size throughout, and the sound runs on through the
// part that has none.
TEST(EngineJoin, PartsOfDifferentShapesBecomeOneStream) {
    test::TempDir dir;
    auto out_path = dir / "mixed.mp4";
    auto engine = test::make_engine();
    test::RecordingListener listener;
    engine->set_listener(&listener);
    int task = engine->AddTask(test::fixture("part1.mp4").string(), {});
    ASSERT_TRUE(engine->AddInputFile(task, test::fixture("clip_silent.mkv").string(), {}));
    ASSERT_TRUE(engine->AddInputFile(task, test::fixture("tone.wav").string(), {}));
    OutputOptions out;
    out.video_codec = "libx264";
    out.audio_codec = "libfaac";
    out.join = true;
    ASSERT_TRUE(engine->SetOutputFile(task, out_path.string(), out));
    ASSERT_TRUE(engine->StartTask());
    ASSERT_TRUE(listener.wait_all_ended());
    ASSERT_TRUE(listener.ends()[0].finished) << listener.ends()[0].error_text;

    auto probed = test::ffprobe(out_path);
    EXPECT_NEAR(probed.duration, 4.0, 0.15);
    ASSERT_NE(probed.stream("video"), nullptr);
    // No frame_size is set, so 320x240 has to come from the inputs, and pictures of another size
    // must be fitted to it.
    EXPECT_EQ(probed.stream("video")->width, 320);
    EXPECT_EQ(probed.stream("video")->height, 240);
    // At 25 pictures a second, 75 fill three of the four seconds; tone.wav adds sound but no
    // pictures.
    EXPECT_EQ(test::ffprobe_frame_count(out_path), 75);
    auto audio = test::ffprobe_packet_times(out_path, "a");
    ASSERT_FALSE(audio.empty());
    EXPECT_NEAR(audio.back(), 4.0, 0.1);
    for (size_t i = 1; i < audio.size(); ++i) {
        // Were the silent part not filled with sound, the step across it would be as long as that
        // part, far above 0.05.
        ASSERT_LT(audio[i] - audio[i - 1], 0.05) << "gap in the sound at " << audio[i - 1];
    }
}

} // namespace
} // namespace movara::media
