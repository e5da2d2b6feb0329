// What a film carries besides one picture and one sound: its chapters and tags,
// kept through a conversion into the containers that hold them, moved and cut with a
// clip, and one chapter per part of a join.

#include "media/engine_harness.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace movara::media {
namespace {

struct WantChapter {
    std::string title;
    double start, end;
};

struct TracksCase {
    std::string name;
    std::string file, format, vcodec, acodec;
    int64_t start_us = kNoTime; // exact skip
    int64_t recording_us = kNoTime;
    std::vector<WantChapter> chapters;
    bool tags = true;
    std::string max_rate;                 // the limit of the source's rate
    std::string want_rate = "24000/1001"; // the source's own
};

void PrintTo(const TracksCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineTracks : public ::testing::TestWithParam<TracksCase> {};

TEST_P(EngineTracks, KeepsWhatTheFilmCarries) {
    const TracksCase& c = GetParam();
    test::TempDir dir;
    OutputOptions out;
    out.format = c.format;
    out.video_codec = c.vcodec;
    out.audio_codec = c.acodec;
    out.frame_size = "160x120";
    out.start_offset_us = c.start_us;
    out.recording_time_us = c.recording_us;
    out.max_frame_rate = c.max_rate;
    auto info = test::convert(test::fixture("film_tracks.mkv"), {}, dir / c.file, out);
    ASSERT_TRUE(info.finished) << info.error_text;
    auto marks = test::ffprobe_marks(dir / c.file);
    ASSERT_EQ(marks.of_type("video").size(), 1u);
    EXPECT_EQ(marks.of_type("video")[0]->avg_frame_rate, c.want_rate);

    ASSERT_EQ(marks.chapters.size(), c.chapters.size());
    for (size_t i = 0; i < c.chapters.size(); ++i) {
        EXPECT_EQ(marks.chapters[i].title, c.chapters[i].title) << "chapter " << i;
        EXPECT_NEAR(marks.chapters[i].start, c.chapters[i].start, 0.01) << "chapter " << i;
        EXPECT_NEAR(marks.chapters[i].end, c.chapters[i].end, 0.01) << "chapter " << i;
    }
    if (c.tags) {
        EXPECT_EQ(marks.tags["title"], "The Test Film");
        EXPECT_EQ(marks.tags["artist"], "Movara Tests");
        EXPECT_EQ(marks.tags["comment"], "Two languages");
        EXPECT_EQ(marks.tags["creation_time"].substr(0, 19), "2024-05-06T07:08:09");
    }
}

const std::vector<WantChapter> kBoth = {{"Opening", 0, 1.2}, {"Ending", 1.2, 3.0}};

INSTANTIATE_TEST_SUITE_P(
    Films, EngineTracks,
    ::testing::Values(
        TracksCase{"Matroska", "a.mkv", "", "libx264", "aac", kNoTime, kNoTime, kBoth, true, "60",
                   "24000/1001"},
        // Over the limit: every second picture, the cadence kept.
        TracksCase{"Mp4", "a.mp4", "", "libx264", "aac", kNoTime, kNoTime, kBoth, true, "20",
                   "12000/1001"},
        TracksCase{"WebM", "a.webm", "", "libvpx", "libvorbis", kNoTime, kNoTime, kBoth, true, "",
                   "24000/1001"},
        TracksCase{"Mov", "a.mov", "", "mpeg4", "aac", kNoTime, kNoTime, kBoth, true, "",
                   "24000/1001"},
        // A clip from 1.0 s for 1.5 s: the first chapter keeps its last 0.2 s, the
        // second is cut at the clip's end.
        TracksCase{"Clip", "a.mkv", "", "libx264", "aac", 1000000, 1500000,
                   std::vector<WantChapter>{{"Opening", 0, 0.2}, {"Ending", 0.2, 1.5}}, true, "",
                   "24000/1001"},
        // A clip after the first chapter leaves it out.
        TracksCase{"ClipLeavesOut", "a.mkv", "", "libx264", "aac", 1500000, kNoTime,
                   std::vector<WantChapter>{{"Ending", 0, 1.5}}, true, "", "24000/1001"},
        // AVI has no chapters.
        TracksCase{"Avi",
                   "a.avi",
                   "",
                   "mpeg4",
                   "libmp3lame",
                   kNoTime,
                   kNoTime,
                   {},
                   false,
                   "",
                   "24000/1001"}),
    [](const auto& row) { return row.param.name; });

TEST(EngineTracksTags, TheOldContainersOwnFactsStayBehind) {
    test::TempDir dir;
    OutputOptions out;
    out.video_codec = "libx264";
    out.audio_codec = "aac";
    auto info = test::convert(test::fixture("clip_640x360.mp4"), {}, dir / "a.mkv", out);
    ASSERT_TRUE(info.finished) << info.error_text;
    auto marks = test::ffprobe_marks(dir / "a.mkv");
    EXPECT_EQ(marks.tags.count("major_brand"), 0u);
    EXPECT_EQ(marks.tags.count("compatible_brands"), 0u);
    // The muxer names itself, not the program that wrote the source.
    EXPECT_EQ(marks.tags["encoder"].rfind("Lavf", 0), 0u);
}

TEST(EngineTracksJoin, OneChapterPerPartNamedAfterIt) {
    test::TempDir dir;
    auto out_path = dir / "joined.mkv";
    auto engine = test::make_engine();
    test::RecordingListener listener;
    engine->set_listener(&listener);
    int task = engine->AddTask(test::fixture("part1.mp4").string(), {});
    ASSERT_EQ(task, 0) << engine->last_error();
    ASSERT_TRUE(engine->AddInputFile(task, test::fixture("part2.mp4").string(), {}));
    ASSERT_TRUE(engine->AddInputFile(task, test::fixture("part3.mp4").string(), {}));
    OutputOptions out;
    out.video_codec = "libx264";
    out.audio_codec = "aac";
    out.join = true;
    ASSERT_TRUE(engine->SetOutputFile(task, out_path.string(), out)) << engine->last_error();
    ASSERT_TRUE(engine->StartTask());
    ASSERT_TRUE(listener.wait_all_ended());
    ASSERT_FALSE(listener.ends().empty());
    ASSERT_TRUE(listener.ends()[0].finished) << listener.ends()[0].error_text;

    auto marks = test::ffprobe_marks(out_path);
    ASSERT_EQ(marks.chapters.size(), 3u);
    const char* names[] = {"part1", "part2", "part3"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(marks.chapters[i].title, names[i]);
        EXPECT_NEAR(marks.chapters[i].start, static_cast<double>(i), 0.05) << names[i];
        EXPECT_NEAR(marks.chapters[i].end, static_cast<double>(i + 1), 0.05) << names[i];
    }
}

} // namespace
} // namespace movara::media
