// What a film carries besides one picture and one sound: its sound tracks with their
// languages and flags, its chapters, tags and subtitle tracks, kept through a
// conversion into the containers that hold them,
// moved and cut with a clip, and one chapter per part of a join; a subtitle track
// drawn into the picture at its times.

#include "media/engine_harness.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace movara::media {
namespace {

struct WantChapter {
    std::string title;
    double start, end;
};

struct WantSubtitle {
    std::string codec, language;
    bool forced;
};

struct WantSound {
    std::string language;
    bool is_default;
    bool operator==(const WantSound&) const = default;
};

void PrintTo(const WantSound& w, std::ostream* os) {
    *os << (w.language.empty() ? "untagged" : w.language) << (w.is_default ? " (default)" : "");
}

// The fixture's English sound, flagged default, alone, and with the German one.
const std::vector<WantSound> kEnglishSound = {{"eng", true}};
const std::vector<WantSound> kEnglishGermanSound = {{"eng", true}, {"deu", false}};

struct TracksCase {
    std::string name;
    std::string file, format, vcodec, acodec;
    int64_t start_us = kNoTime; // exact skip
    int64_t recording_us = kNoTime;
    std::vector<WantChapter> chapters;
    bool tags = true;
    std::string max_rate;                 // the limit of the source's rate
    std::string want_rate = "24000/1001"; // the source's own
    int want_frames = 0;                  // pictures written; 0 = not counted
    std::vector<WantSubtitle> subtitles;  // the tracks written, in order
    // The events of the first track written, on the output's time.
    std::vector<test::SubtitleEvent> events;
    bool no_subtitles = false; // -sn
    bool all_audio = false;
    // The sound tracks written, in order; nothing where the container keeps neither
    // languages nor flags.
    std::optional<std::vector<WantSound>> sound = kEnglishSound;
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
    out.subtitles_disabled = c.no_subtitles;
    out.all_audio_tracks = c.all_audio;
    auto info = test::convert(test::fixture("film_tracks.mkv"), {}, dir / c.file, out);
    ASSERT_TRUE(info.finished) << info.error_text;
    auto marks = test::ffprobe_marks(dir / c.file);
    ASSERT_EQ(marks.of_type("video").size(), 1u);
    EXPECT_EQ(marks.of_type("video")[0]->avg_frame_rate, c.want_rate);
    if (c.want_frames > 0) {
        EXPECT_EQ(test::ffprobe_frame_count(dir / c.file), c.want_frames);
    }
    if (c.sound) {
        std::vector<WantSound> written;
        for (const test::ProbedTrack* t : marks.of_type("audio")) {
            written.push_back({t->language, t->is_default});
        }
        EXPECT_EQ(written, *c.sound);
        // Each track is its own source track converted: English plays the fixture's
        // 440 Hz, German its 660 Hz.
        for (size_t i = 0; i < written.size(); ++i) {
            const double want = written[i].language == "eng" ? 440 : 660;
            EXPECT_NEAR(test::ffprobe_tone_hz(dir / c.file, static_cast<int>(i)), want, 20)
                << "track " << i;
        }
    }

    ASSERT_EQ(marks.chapters.size(), c.chapters.size());
    for (size_t i = 0; i < c.chapters.size(); ++i) {
        EXPECT_EQ(marks.chapters[i].title, c.chapters[i].title) << "chapter " << i;
        EXPECT_NEAR(marks.chapters[i].start, c.chapters[i].start, 0.01) << "chapter " << i;
        EXPECT_NEAR(marks.chapters[i].end, c.chapters[i].end, 0.01) << "chapter " << i;
    }
    const auto subtitles = marks.of_type("subtitle");
    ASSERT_EQ(subtitles.size(), c.subtitles.size());
    for (size_t i = 0; i < c.subtitles.size(); ++i) {
        EXPECT_EQ(subtitles[i]->codec_name, c.subtitles[i].codec) << "track " << i;
        EXPECT_EQ(subtitles[i]->language, c.subtitles[i].language) << "track " << i;
        EXPECT_EQ(subtitles[i]->forced, c.subtitles[i].forced) << "track " << i;
    }
    if (!c.subtitles.empty()) {
        const auto events = test::subtitle_events(dir / c.file, 0);
        ASSERT_EQ(events.size(), c.events.size());
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].text, c.events[i].text) << "event " << i;
            // Within a picture (0.042 s): Matroska moves the whole file by the sound
            // encoder's delay.
            EXPECT_NEAR(events[i].start, c.events[i].start, 0.03) << "event " << i;
            EXPECT_NEAR(events[i].end, c.events[i].end, 0.03) << "event " << i;
        }
    }
    if (c.tags) {
        EXPECT_EQ(marks.tags["title"], "The Test Film");
        EXPECT_EQ(marks.tags["artist"], "Movara Tests");
        EXPECT_EQ(marks.tags["comment"], "Two languages");
        EXPECT_EQ(marks.tags["creation_time"].substr(0, 19), "2024-05-06T07:08:09");
    }
}

const std::vector<WantChapter> kBoth = {{"Opening", 0, 1.2}, {"Ending", 1.2, 3.0}};

// The fixture's SRT track (eng) and its ASS track (deu, forced), as each container
// stores them.
std::vector<WantSubtitle> both_as(const std::string& srt, const std::string& ass) {
    return {{srt, "eng", false}, {ass, "deu", true}};
}
const std::vector<test::SubtitleEvent> kEnglish = {{0.521, 1.521, "Hello there"},
                                                   {2.021, 2.821, "Second line"}};

TracksCase row(std::string name, std::string file, std::string vcodec, std::string acodec) {
    TracksCase c;
    c.name = std::move(name);
    c.file = std::move(file);
    c.vcodec = std::move(vcodec);
    c.acodec = std::move(acodec);
    c.chapters = kBoth;
    c.events = kEnglish;
    return c;
}

template <typename Change> TracksCase with(TracksCase c, Change change) {
    change(c);
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Films, EngineTracks,
    ::testing::Values(
        with(row("Matroska", "a.mkv", "libx264", "aac"),
             [](TracksCase& c) {
                 c.max_rate = "60";
                 c.want_frames = 72; // every picture of the 3 s
                 c.subtitles = both_as("subrip", "ass");
             }),
        // Over the limit: every second picture, the cadence kept.
        with(row("Mp4", "a.mp4", "libx264", "aac"),
             [](TracksCase& c) {
                 c.max_rate = "20";
                 c.want_rate = "12000/1001";
                 c.want_frames = 36;
                 c.subtitles = both_as("mov_text", "mov_text");
             }),
        with(row("WebM", "a.webm", "libvpx", "libvorbis"),
             [](TracksCase& c) {
                 c.max_rate = "60";
                 c.want_frames = 72;
                 c.subtitles = both_as("webvtt", "webvtt");
             }),
        // MOV knows German only by its other code, and has no forced flag.
        with(row("Mov", "a.mov", "mpeg4", "aac"),
             [](TracksCase& c) {
                 c.subtitles = {{"mov_text", "eng", false}, {"mov_text", "ger", false}};
             }),
        // A clip from 1.0 s for 1.5 s: the first chapter keeps its last 0.2 s, the
        // second is cut at the clip's end; so are the subtitles.
        with(row("Clip", "a.mkv", "libx264", "aac"),
             [](TracksCase& c) {
                 c.start_us = 1000000;
                 c.recording_us = 1500000;
                 c.chapters = {{"Opening", 0, 0.2}, {"Ending", 0.2, 1.5}};
                 c.subtitles = both_as("subrip", "ass");
                 c.events = {{0, 0.521, "Hello there"}, {1.021, 1.5, "Second line"}};
             }),
        // A clip after the first chapter leaves it out.
        with(row("ClipLeavesOut", "a.mkv", "libx264", "aac"),
             [](TracksCase& c) {
                 c.start_us = 1500000;
                 c.chapters = {{"Ending", 0, 1.5}};
                 c.subtitles = both_as("subrip", "ass");
                 c.events = {{0, 0.021, "Hello there"}, {0.521, 1.321, "Second line"}};
             }),
        with(row("MatroskaWithoutSubtitles", "a.mkv", "libx264", "aac"),
             [](TracksCase& c) { c.no_subtitles = true; }),
        // AVI has no chapters, no subtitles and no languages; the PSP's MP4 has no
        // chapters and no subtitles, and takes the default sound track alone, as the
        // option builder asks for it.
        with(row("Avi", "a.avi", "mpeg4", "libmp3lame"),
             [](TracksCase& c) {
                 c.chapters = {};
                 c.tags = false;
                 c.sound = std::nullopt;
             }),
        with(row("Psp", "a.mp4", "libx264", "aac"),
             [](TracksCase& c) {
                 c.format = "psp";
                 c.chapters = {};
                 c.tags = false;
             }),
        // Every sound track, each in its language, the default one flagged.
        with(row("MatroskaEverySound", "a.mkv", "libx264", "aac"),
             [](TracksCase& c) {
                 c.subtitles = both_as("subrip", "ass");
                 c.all_audio = true;
                 c.sound = kEnglishGermanSound;
             }),
        with(row("Mp4EverySound", "a.mp4", "libx264", "aac"),
             [](TracksCase& c) {
                 c.subtitles = both_as("mov_text", "mov_text");
                 c.all_audio = true;
                 c.sound = kEnglishGermanSound;
             }),
        with(row("WebMEverySound", "a.webm", "libvpx", "libopus"),
             [](TracksCase& c) {
                 c.subtitles = both_as("webvtt", "webvtt");
                 c.all_audio = true;
                 c.sound = kEnglishGermanSound;
             }),
        with(row("MovEverySound", "a.mov", "mpeg4", "aac"),
             [](TracksCase& c) {
                 c.subtitles = {{"mov_text", "eng", false}, {"mov_text", "ger", false}};
                 c.all_audio = true;
                 c.sound = {{{"eng", true}, {"ger", false}}};
             }),
        // A transport stream keeps languages but no default flag, and no chapters.
        with(row("TsEverySound", "a.ts", "libx264", "aac"),
             [](TracksCase& c) {
                 c.chapters = {};
                 c.tags = false;
                 c.no_subtitles = true;
                 c.all_audio = true;
                 c.sound = {{{"eng", false}, {"deu", false}}};
             }),
        // A clip cuts every track alike.
        with(row("ClipEverySound", "a.mkv", "libx264", "aac"),
             [](TracksCase& c) {
                 c.start_us = 1000000;
                 c.recording_us = 1500000;
                 c.chapters = {{"Opening", 0, 0.2}, {"Ending", 0.2, 1.5}};
                 c.no_subtitles = true;
                 c.all_audio = true;
                 c.sound = kEnglishGermanSound;
             })),
    [](const auto& row) { return row.param.name; });

// A subtitle track drawn into the picture: the lower part of each picture against the
// same conversion without it, both stored losslessly so that only the letters differ.
struct BurnCase {
    std::string name;
    int track = 1;
    int64_t start_us = kNoTime; // exact skip
    std::string frame_size;
    // Where the track shows on the output's time line.
    std::vector<std::pair<double, double>> shown;
};

void PrintTo(const BurnCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineSubtitlesBurnt : public ::testing::TestWithParam<BurnCase> {};

TEST_P(EngineSubtitlesBurnt, DrawsTheTrackAtItsTimes) {
    const BurnCase& c = GetParam();
    test::TempDir dir;
    OutputOptions out;
    out.video_codec = "libx264";
    out.extended_options = "qp=0"; // lossless
    out.audio_codec = "flac";
    out.frame_size = c.frame_size;
    out.max_frame_rate = "60"; // as the program asks for "Same as source"
    out.start_offset_us = c.start_us;
    out.recording_time_us = 2500000;
    out.subtitles_disabled = true;
    auto plain = test::convert(test::fixture("film_tracks.mkv"), {}, dir / "plain.mkv", out);
    ASSERT_TRUE(plain.finished) << plain.error_text;
    out.burn_subtitles = c.track;
    auto burnt = test::convert(test::fixture("film_tracks.mkv"), {}, dir / "burnt.mkv", out);
    ASSERT_TRUE(burnt.finished) << burnt.error_text;

    const auto change = test::ffprobe_changed_most(dir / "burnt.mkv", dir / "plain.mkv");
    ASSERT_GT(change.size(), 40u);
    const double frame = 1001.0 / 24000;
    int shown_frames = 0;
    for (size_t i = 0; i < change.size(); ++i) {
        const double t = static_cast<double>(i) * frame;
        bool inside = false, near_edge = false;
        for (const auto& [begin, end] : c.shown) {
            inside = inside || (t >= begin && t < end);
            near_edge =
                near_edge || std::abs(t - begin) < 1.5 * frame || std::abs(t - end) < 1.5 * frame;
        }
        if (near_edge) {
            continue;
        }
        if (inside) {
            EXPECT_GT(change[i], 100) << "no letters in picture " << i << " at " << t << " s";
            ++shown_frames;
        } else {
            EXPECT_EQ(change[i], 0) << "letters in picture " << i << " at " << t << " s";
        }
    }
    EXPECT_GT(shown_frames, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Films, EngineSubtitlesBurnt,
    ::testing::Values(BurnCase{"Srt", 1, kNoTime, "", {{0.521, 1.521}, {2.021, 2.821}}},
                      // The ASS track, drawn on the scaled picture.
                      BurnCase{"AssScaled", 2, kNoTime, "640x480", {{1.021, 2.521}}},
                      // From 1.0 s on: the track's times move with the picture.
                      BurnCase{"Clip", 1, 1000000, "", {{0, 0.521}, {1.021, 1.821}}}),
    [](const auto& row) { return row.param.name; });

TEST(EngineSubtitlesBurnt, AFileWithoutTheTrackKeepsItsPicture) {
    test::TempDir dir;
    OutputOptions out;
    out.video_codec = "libx264";
    out.audio_codec = "aac";
    out.burn_subtitles = 3;
    auto info = test::convert(test::fixture("film_tracks.mkv"), {}, dir / "a.mp4", out);
    ASSERT_TRUE(info.finished) << info.error_text;
    // The tracks it has are kept all the same.
    const auto marks = test::ffprobe_marks(dir / "a.mp4");
    EXPECT_EQ(marks.of_type("subtitle").size(), 2u);
}

TEST(EngineSubtitlesBurnt, TheDrawnTrackIsNotKeptAsATrackToo) {
    test::TempDir dir;
    OutputOptions out;
    out.video_codec = "libx264";
    out.audio_codec = "aac";
    out.burn_subtitles = 1;
    auto info = test::convert(test::fixture("film_tracks.mkv"), {}, dir / "a.mkv", out);
    ASSERT_TRUE(info.finished) << info.error_text;
    const auto marks = test::ffprobe_marks(dir / "a.mkv");
    const auto tracks = marks.of_type("subtitle");
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0]->language, "deu");
}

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
