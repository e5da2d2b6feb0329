// Inputs that are missing, empty, not media or damaged: the task fails with a reason
// naming the file and leaves no output behind, or converts what can be read; the
// next task runs all the same.

#include "media/engine_harness.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <functional>

namespace movara::media {
namespace {

namespace fs = std::filesystem;

// Writes the leading share of a file to a new one. The cast drops the remainder, so 1001 bytes at
// 0.4 give 400. The fraction has to lie between 0 and 1.
void copy_part(const fs::path& from, const fs::path& to, double fraction) {
    std::string bytes = test::read_file(from);
    test::write_file(to, bytes.substr(0, static_cast<size_t>(bytes.size() * fraction)));
}

// The rows below fill this by position, so a field moved or added in the middle shifts the values
// behind it. Failing rows write 0, 0 for the two lengths just to reach want_code; readable rows
// stop before it and leave it 0.
struct BadInput {
    // Becomes part of the GoogleTest name, so it must be unique among the rows and hold letters,
    // digits or underscores alone.
    std::string name;
    // Makes the input in the folder and returns its path.
    std::function<fs::path(const fs::path& dir)> make;
    bool want_finished;      // damaged but readable: what can be read is converted
    // Left empty in the rows that finish, where no reason is compared.
    std::string want_reason; // part of the failure's text
    std::string output;
    std::string extended; // output option lines
    // What a readable damaged input still gives: the length of the output, in seconds.
    double min_seconds = 0;
    double max_seconds = 0;
    int want_code = 0; // FFmpeg's code carried up to the end notification
};

// GoogleTest finds this by argument lookup and prints the row's name; without it a failing row
// would show as raw bytes.
void PrintTo(const BadInput& c, std::ostream* os) {
    *os << c.name;
}

class EngineBadInput : public ::testing::TestWithParam<BadInput> {};

// Queues the bad input as task 0 and a good one as task 1, runs both in one go and reads the three
// end notifications by position. The good task is checked whichever way the first one ended.
TEST_P(EngineBadInput, FailsCleanlyAndTheNextTaskRuns) {
    const BadInput& c = GetParam();
    test::TempDir dir;
    // The folder must exist first, as most rows write their file into it. The Missing row just
    // returns a path where nothing lies.
    fs::path input = c.make(dir.path());
    auto engine = test::make_engine();
    test::RecordingListener listener;
    engine->set_listener(&listener);

    OutputOptions out;
    out.video_codec = "mpeg4";
    out.audio_codec = "libmp3lame";
    out.extended_options = c.extended;
    // Even a missing file is accepted here with index 0: a bad input shows up in the task's end
    // notification, not as a refusal when it is queued.
    int bad = engine->AddTask(input.string(), {});
    ASSERT_EQ(bad, 0) << engine->last_error();
    ASSERT_TRUE(engine->SetOutputFile(bad, (dir / c.output).string(), out)) << engine->last_error();
    OutputOptions good_out;
    good_out.video_disabled = true;
    good_out.audio_codec = "libmp3lame";
    int good = engine->AddTask(test::fixture("tone.mp3").string(), {});
    ASSERT_TRUE(engine->SetOutputFile(good, (dir / "good.mp3").string(), good_out));

    ASSERT_TRUE(engine->StartTask());
    ASSERT_TRUE(listener.wait_all_ended());
    auto ends = listener.ends();
    // One end for each of the two tasks and one for the whole queue. This has to stop the test on
    // a mismatch, because the elements are indexed below.
    ASSERT_EQ(ends.size(), 3u);
    if (c.want_finished) {
        EXPECT_TRUE(ends[0].finished) << ends[0].error_text;
        const auto probed = test::ffprobe(dir / c.output);
        EXPECT_TRUE(probed.ok);
        // The bounds catch both an output that stops too early and one stretched by bad
        // timestamps.
        EXPECT_GE(probed.duration, c.min_seconds);
        EXPECT_LE(probed.duration, c.max_seconds);
    } else {
        EXPECT_FALSE(ends[0].finished);
        EXPECT_TRUE(ends[0].exception);
        // The code is compared exactly, so the cause must survive as FFmpeg gave it and not be
        // flattened into a general failure.
        EXPECT_EQ(ends[0].error_code, c.want_code) << ends[0].error_text;
        EXPECT_NE(ends[0].error_text.find(c.want_reason), std::string::npos) << ends[0].error_text;
        // Just the file name is looked for, so the reason may give the path in full or in short.
        EXPECT_NE(ends[0].error_text.find(input.filename().string()), std::string::npos)
            << "the reason does not name the file: " << ends[0].error_text;
        EXPECT_FALSE(fs::exists(dir / c.output)) << "the incomplete output was left behind";
    }
    EXPECT_TRUE(ends[1].finished) << ends[1].error_text;
    EXPECT_TRUE(fs::exists(dir / "good.mp3"));
    // Index -1 marks the end of the whole queue, which comes after the ends of the tasks.
    EXPECT_EQ(ends[2].task_index, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EngineBadInput,
    ::testing::Values(BadInput{"Missing", [](const fs::path& d) { return d / "missing.mp4"; },
                               false, "Cannot open", "bad.avi", "", 0, 0, AVERROR(ENOENT)},
                      BadInput{"ZeroBytes",
                               [](const fs::path& d) {
                                   // The file exists, so the expected code is invalid data and not
                                   // ENOENT as for the missing one.
                                   test::write_file(d / "empty.mp4", "");
                                   return d / "empty.mp4";
                               },
                               false, "Cannot open", "bad.avi", "", 0, 0, AVERROR_INVALIDDATA},
                      BadInput{"TextNamedMp4",
                               [](const fs::path& d) {
                                   std::string text;
                                   // 200 lines of 37 bytes make 7400 bytes: enough content to
                                   // probe, so the refusal comes from what the file holds and not
                                   // from its being empty.
                                   for (int i = 0; i < 200; ++i) {
                                       text += "This is a shopping list, not a film.\n";
                                   }
                                   test::write_file(d / "list.mp4", text);
                                   return d / "list.mp4";
                               },
                               false, "Cannot open", "bad.avi", "", 0, 0, AVERROR_INVALIDDATA},
                      BadInput{"TruncatedMp4",
                               [](const fs::path& d) {
                                   // Keeps the first 40 percent. Unlike the cut AVI further down,
                                   // this one is expected to fail outright, with the file name as
                                   // the reason looked for.
                                   copy_part(test::fixture("clip_640x360.mp4"), d / "cut.mp4", 0.4);
                                   return d / "cut.mp4";
                               },
                               false, "cut.mp4", "bad.avi", "", 0, 0, AVERROR_INVALIDDATA},
                      BadInput{"AudioFileForAVideoOnlyOutput",
                               [](const fs::path& d) {
                                   // The input itself is sound. With an=1 the sound is switched
                                   // off, and an MP3 without a picture leaves nothing to write,
                                   // hence the stream-not-found code.
                                   fs::copy_file(test::fixture("tone.mp3"), d / "song.mp3");
                                   return d / "song.mp3";
                               },
                               false, "has no video", "bad.avi", "an=1", 0, 0,
                               AVERROR_STREAM_NOT_FOUND},
                      BadInput{"SilentVideoForASoundOnlyOutput",
                               [](const fs::path& d) {
                                   // The mirror case: vn=1 drops the picture and the clip has no
                                   // sound. The expected text includes the name and its closing
                                   // quote, so the name must stand directly before the cause.
                                   fs::copy_file(test::fixture("clip_silent.mkv"), d / "mute.mkv");
                                   return d / "mute.mkv";
                               },
                               false, "mute.mkv' has no sound", "bad.avi", "vn=1", 0, 0,
                               AVERROR_STREAM_NOT_FOUND},
                      BadInput{"TruncatedAvi",
                               [](const fs::path& d) {
                                   // The whole clip lasts about 2 seconds, so 60 percent of it is
                                   // about 1.2, the middle of the 0.9 to 1.5 allowed.
                                   copy_part(test::fixture("clip_ntsc.avi"), d / "cut.avi", 0.6);
                                   return d / "cut.avi";
                               },
                               true, "", "bad.avi", "", 0.9, 1.5},
                      BadInput{"DamagedInTheMiddle",
                               [](const fs::path& d) {
                                   std::string bytes =
                                       test::read_file(test::fixture("clip_ntsc.avi"));
                                   // Blanks 4096 bytes from the middle on, which needs a fixture
                                   // of about 8 KB or more to stay inside the string. The bounds
                                   // of 1.8 to 2.2 seconds demand that reading goes on behind the
                                   // gap.
                                   for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 4096;
                                        ++i) {
                                       bytes[i] = '\0';
                                   }
                                   test::write_file(d / "damaged.avi", bytes);
                                   return d / "damaged.avi";
                               },
                               true, "", "bad.avi", "", 1.8, 2.2}),
    [](const auto& row) { return row.param.name; });

// A failure after the output was begun: the second part of a copied join has
// another codec. The part already written must not stay behind.
TEST(EngineBadInput, FailureDuringTheRunRemovesTheOutput) {
    test::TempDir dir;
    auto engine = test::make_engine();
    test::RecordingListener listener;
    engine->set_listener(&listener);
    int task = engine->AddTask(test::fixture("part1.mp4").string(), {});
    // Appends to the same task, so there is one output and, below, one task end plus the final
    // one.
    ASSERT_TRUE(engine->AddInputFile(task, test::fixture("clip_640x360.mp4").string(), {}));
    OutputOptions out;
    // Copying leaves no encoder to even out the two parts, so the differing codec cannot be
    // converted away.
    out.video_codec = "copy";
    out.audio_codec = "copy";
    out.join = true;
    ASSERT_TRUE(engine->SetOutputFile(task, (dir / "joined.mp4").string(), out));
    ASSERT_TRUE(engine->StartTask());
    ASSERT_TRUE(listener.wait_all_ended());
    auto ends = listener.ends();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_TRUE(ends[0].exception);
    // The reason must name the second part, the one that does not fit, and not the first input of
    // the task.
    EXPECT_NE(ends[0].error_text.find("clip_640x360.mp4"), std::string::npos) << ends[0].error_text;
    EXPECT_FALSE(fs::exists(dir / "joined.mp4"));
}

// An output the encoder cannot make: the reason is the encoder's own, and no file
// is made.
TEST(EngineBadOutput, EncoderRefusalIsReportedWithItsCause) {
    test::TempDir dir;
    OutputOptions out;
    out.video_codec = "dvvideo";
    out.audio_codec = "pcm_s16le";
    // PCM at 48 kHz suits DV, which leaves the frame size as the thing to be refused.
    out.sample_rate = 48000;
    out.frame_size = "720x400"; // no DV size
    auto info = test::convert(test::fixture("clip_640x360.mp4"), {}, dir / "a.dv", out);
    EXPECT_TRUE(info.exception);
    EXPECT_NE(info.error_text.find("dvvideo"), std::string::npos) << info.error_text;
    // These words come from the encoder's own message, so they show that its cause reaches the
    // task's text and not just a bare error code.
    EXPECT_NE(info.error_text.find("DV profile"), std::string::npos) << info.error_text;
    EXPECT_NE(info.error_text.find("a.dv"), std::string::npos) << info.error_text;
    EXPECT_EQ(info.error_code, AVERROR(EINVAL)) << info.error_text;
    // Checks the whole folder and not just a.dv, so a leftover under another name would fail too.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

} // namespace
} // namespace movara::media
