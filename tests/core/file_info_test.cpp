/*
 * Checks how a media file's details become the short texts of an information dialog, from single
 * helpers up to reading real clips. The first tests feed hand-written reports and stream values to
 * the text functions, so they need no media library. The FileInfoOnClips tests go the whole way: a
 * library loaded once for the suite makes a fresh prober for each test, and read_file_info fills a
 * FileInfoTexts from the clip on disk. An unknown value ends as an empty text, and a path must
 * neither be cut short nor be mistaken for report fields.
 */
#include "jobs/file_info.h"

#include "media/media_api.h"
#include "platform/media_library.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <regex>
#include <string>

namespace movara {
namespace {

namespace fs = std::filesystem;

TEST(ReportValue, CutsTheValueAfterItsLabel) {
    const std::string report = "File Size: 459.00 KB\r\nDuration: 00:00:02.000\r\n"
                               "Stream #0: Video: h264, yuv420p, 640x360\r\n"
                               "Stream #1: Audio: aac, 44100 Hz\r\n"
                               "Long: 0123456789\r\nFile Name: /v/clip.mp4\r\n";
    // The reach counts characters after the label. The ten digits of "Long: " put the '\r' at
    // offset 10, so reach 4 cuts the value to "0123" while reach 10 still returns all of it. With
    // npos the value runs on to the stop, however far away. The last label uses up the whole
    // report, leaving nothing to return.
    const struct {
        const char* label;
        char stop;
        std::size_t reach;
        const char* expected;
    } rows[] = {
        {"File Size: ", '\r', 50, "459.00 KB"},
        {"Duration: ", '\r', 50, "00:00:02.000"},
        {"Video: ", ',', 50, "h264"},
        {"Audio: ", ',', 50, "aac"},
        {"Bit Rate: ", '\r', 50, ""},       // missing label
        {"Long: ", '\r', 4, "0123"},        // no stop within reach
        {"Long: ", '\r', 10, "0123456789"}, // stop right at the reach
        {"File Name: ", '\r', std::string::npos, "/v/clip.mp4"},
        {"File Name: /v/clip.mp4\r\n", '\r', 50, ""}, // label at the very end
    };
    for (const auto& row : rows) {
        EXPECT_EQ(report_value(report, row.label, row.stop, row.reach), row.expected)
            << row.label << " reach " << row.reach;
    }
}

TEST(FileInfoTexts, FrameRatesHaveAtMostTwoDecimals) {
    // The quotient is rounded and loses its trailing zeros: 24000/1001 is 23.976 and gives 23.98,
    // 15/2 gives 7.5 and 50/1 gives 50. A zero denominator gives no text, and neither does -1/-1,
    // although its quotient would be a plausible 1.
    const struct {
        int num, den;
        const char* expected;
    } rows[] = {
        {30000, 1001, "29.97 fps"},
        {25, 1, "25 fps"},
        {24000, 1001, "23.98 fps"},
        {15, 2, "7.5 fps"},
        {50, 1, "50 fps"},
        {1, 3, "0.33 fps"},
        {0, 0, ""},
        {-1, -1, ""},
        {25, 0, ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(frame_rate_text(row.num, row.den), row.expected) << row.num << "/" << row.den;
    }
}

TEST(FileInfoTexts, TimesAreLocalWithEachFieldOnce) {
    const char* old_tz = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    // Afterwards old_tz serves only to tell an unset variable from an empty one.
    const std::string saved = old_tz != nullptr ? old_tz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(file_time_text(1714571107), "2024-05-01,13:45:07");
    EXPECT_EQ(file_time_text(946684799), "1999-12-31,23:59:59");
    // POSIX zone strings count westward, so CET-1 lies one hour east of UTC: the same second reads
    // 14:45:07 instead of 13:45:07. With no daylight saving rule in the string, the offset holds
    // in May too.
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(file_time_text(1714571107), "2024-05-01,14:45:07");
    // The time zone belongs to the whole process, so it is put back for later tests. The checks
    // above are EXPECTs, which go on after a failure, so this point is still reached.
    if (old_tz != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(FileInfoTexts, CreationTimeOfAFreshFileIsNow) {
    test::TempDir dir;
    const std::time_t before = std::time(nullptr);
    test::write_file(dir / "new.txt", "x");
    const std::time_t after = std::time(nullptr);
    auto created = file_creation_time((dir / "new.txt").string());
    // Must be an ASSERT: the lines below dereference the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(created);
    EXPECT_GE(*created, before);
    EXPECT_LE(*created, after);
    EXPECT_FALSE(file_creation_time((dir / "missing.txt").string()));
}

TEST(FileInfoTexts, UnknownValuesLeaveTheirBoxesEmpty) {
    const std::string report = "File Size: 12 Byte\r\nDuration: N/A\r\nBit Rate: N/A\r\n"
                               "File Name: plain\r\n";
    media::VideoStreamInfo video; // no video: -1 x -1, 0/0
    media::AudioStreamInfo audio; // no audio: all -1
    // The duration is copied as the report words it, N/A included, whereas the bit rate comes from
    // the number passed in, where -1 means unknown. A name without a slash leaves the folder
    // empty.
    FileInfoTexts t = file_info_texts(report, -1, video, audio);
    EXPECT_EQ(t.file_name, "plain");
    EXPECT_EQ(t.folder, "");
    EXPECT_EQ(t.duration, "N/A");
    EXPECT_EQ(t.file_size, "12 Byte");
    for (const std::string* box :
         {&t.bit_rate, &t.video_codec, &t.picture_size, &t.frame_rate, &t.audio_codec,
          &t.audio_bit_rate, &t.sample_rate, &t.channels, &t.created}) {
        EXPECT_EQ(*box, "");
    }

    // A video whose rate is unknown keeps its size; a stream with one unknown value
    // keeps the others.
    video = {"mjpeg", 64, 48, 0, 0};
    audio = {"pcm_s16le", -1, 8000, 1};
    // The total rate is cut to whole kbps, not rounded: 1'880'999 / 1000 gives 1880.
    t = file_info_texts(report, 1'880'999, video, audio);
    EXPECT_EQ(t.bit_rate, "1880 kbps");
    EXPECT_EQ(t.picture_size, "64 X 48 pixels");
    EXPECT_EQ(t.frame_rate, "");
    EXPECT_EQ(t.audio_bit_rate, "");
    EXPECT_EQ(t.sample_rate, "8000 Hz");
    EXPECT_EQ(t.channels, "1");
}

TEST(FileInfoTexts, ALongPathIsKeptWhole) {
    // Folder and name come to 506 characters, far past the reach of 50 that suits short values.
    const std::string folder = "/" + std::string(300, 'd') + "/";
    const std::string name = std::string(200, 'n') + ".mkv";
    const std::string report =
        "Stream #0: Audio: flac, 48000 Hz\r\nFile Name: " + folder + name + "\r\n";
    FileInfoTexts t = file_info_texts(report, -1, {}, {"flac", 1'411'200, 48000, 2});
    EXPECT_EQ(t.folder, folder);
    EXPECT_EQ(t.file_name, name);
    // Unlike the total bit rate, the audio rate keeps its fraction: 1'411'200 / 1000 is 1411.2.
    EXPECT_EQ(t.audio_bit_rate, "1411.2 kbps");
}

// Labels count only where the prober writes them: a path that holds them, even on a
// line of its own, never fills a box.
TEST(FileInfoTexts, LabelsInsideAPathAreNotTaken) {
    const std::string audio_only = "File Size: 12 KB\r\nDuration: 00:00:01.000\r\n"
                                   "Stream #0: Audio: flac, 48000 Hz\r\n";
    // In the second row the path holds bare '\n' characters, and its last slash follows the 9, so
    // the name is a.flac and the earlier Duration line still counts. In the third, "Audio: "
    // stands in a line that describes no stream, so the audio box stays empty.
    const struct {
        const char* name;
        std::string report;
        const char* video_codec;
        const char* audio_codec;
        const char* duration;
        const char* file_name;
    } rows[] = {
        {"label mid-line", audio_only + "File Name: /m/Video: evil, x/a.flac\r\n", "", "flac",
         "00:00:01.000", "a.flac"},
        {"label at a line start of the path",
         audio_only + "File Name: /m/x\nStream #0: Video: evil, x\nDuration: 9/a.flac\r\n", "",
         "flac", "00:00:01.000", "a.flac"},
        {"label inside another value",
         "Format Long Name: Audio: fake, x\r\nDuration: 00:00:02.000\r\n"
         "Stream #0: Video: h264, yuv420p\r\nFile Name: /v/a.mp4\r\n",
         "h264", "", "00:00:02.000", "a.mp4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both streams are passed empty, so the expected codec names can come only from the
        // report.
        const FileInfoTexts t = file_info_texts(row.report, -1, {}, {});
        EXPECT_EQ(t.video_codec, row.video_codec);
        EXPECT_EQ(t.audio_codec, row.audio_codec);
        EXPECT_EQ(t.duration, row.duration);
        EXPECT_EQ(t.file_name, row.file_name);
    }
}

// The dialog's texts for real clips, read through the media layer.
class FileInfoOnClips : public ::testing::Test {
protected:
    // Loading happens once, and the tests share the result through the static pointer. A failed
    // ASSERT leaves only this function, hence the second check in SetUp.
    static void SetUpTestSuite() {
        library_ = new MediaLibrary;
        ASSERT_TRUE(library_->load((test::program_dir() / "LibAV").string())) << library_->error();
    }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test reaches a null
        // prober_.
        ASSERT_TRUE(library_->loaded());
        prober_ = library_->api().create_prober();
    }
    // Runs after each test, so every prober is gone before TearDownTestSuite deletes the library
    // it came from.
    void TearDown() override { prober_.reset(); }

    static MediaLibrary* library_;
    std::unique_ptr<media::Prober> prober_;
};

MediaLibrary* FileInfoOnClips::library_ = nullptr;

TEST_F(FileInfoOnClips, FillsTheBoxesOfEachKindOfFile) {
    const struct {
        const char* clip;
        const char* video_codec;
        const char* picture_size;
        const char* frame_rate;
        const char* audio_codec;
        const char* audio_bit_rate; // "" = empty, "*" = any " kbps" value
        const char* sample_rate;
        const char* channels;
    } rows[] = {
        {"clip_ntsc.avi", "mpeg4", "320 X 240 pixels", "29.97 fps", "mp3", "64 kbps", "22050 Hz",
         "1"},
        {"clip_640x360.mp4", "h264", "640 X 360 pixels", "25 fps", "aac", "*", "44100 Hz", "2"},
        {"clip_silent.mkv", "h264", "480 X 480 pixels", "25 fps", "", "", "", ""},
        {"tone.mp3", "", "", "", "mp3", "128 kbps", "44100 Hz", "2"},
        {"tone_cover.mp3", "", "", "", "mp3", "*", "44100 Hz", "1"},
    };
    const std::regex time_pattern(R"(\d{4}-\d\d-\d\d,\d\d:\d\d:\d\d)");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.clip);
        const fs::path path = test::fixture(row.clip);
        FileInfoTexts t;
        ASSERT_TRUE(read_file_info(*prober_, path.string(), t)) << prober_->last_error();
        EXPECT_EQ(t.file_name, row.clip);
        // parent_path drops the final slash, which the folder text keeps.
        EXPECT_EQ(t.folder, path.parent_path().string() + "/");
        // Any length from 1.000 to 2.999 seconds passes.
        EXPECT_TRUE(std::regex_match(t.duration, std::regex(R"(00:00:0[12]\.\d{3})")))
            << t.duration;
        EXPECT_TRUE(std::regex_match(t.bit_rate, std::regex(R"(\d+ kbps)"))) << t.bit_rate;
        EXPECT_TRUE(std::regex_match(t.file_size, std::regex(R"(\d+\.\d\d [KM]B)"))) << t.file_size;
        // Only the shape is compared, since the date depends on when the fixture was put on this
        // disk.
        EXPECT_TRUE(std::regex_match(t.created, time_pattern)) << t.created;
        EXPECT_EQ(t.video_codec, row.video_codec);
        EXPECT_EQ(t.picture_size, row.picture_size);
        EXPECT_EQ(t.frame_rate, row.frame_rate);
        EXPECT_EQ(t.audio_codec, row.audio_codec);
        // Converted to std::string because == on two char pointers would compare addresses, not
        // text.
        if (std::string(row.audio_bit_rate) == "*") {
            EXPECT_TRUE(std::regex_match(t.audio_bit_rate, std::regex(R"(\d+(\.\d+)? kbps)")))
                << t.audio_bit_rate;
        } else {
            EXPECT_EQ(t.audio_bit_rate, row.audio_bit_rate);
        }
        EXPECT_EQ(t.sample_rate, row.sample_rate);
        EXPECT_EQ(t.channels, row.channels);
    }
}

TEST_F(FileInfoOnClips, AFileThatIsNoMediaIsRefused) {
    test::TempDir dir;
    test::write_file(dir / "notes.txt", "just some words, not a video\n");
    for (const fs::path& path : {dir / "notes.txt", dir / "missing.mp4"}) {
        FileInfoTexts t;
        // A marker to show that a failed read leaves the caller's texts alone, both for a file
        // that is not media and for one that does not exist.
        t.file_name = "untouched";
        EXPECT_FALSE(read_file_info(*prober_, path.string(), t)) << path;
        EXPECT_EQ(t.file_name, "untouched");
    }
}

TEST_F(FileInfoOnClips, AFolderNamedLikeALabelStaysInThePath) {
    test::TempDir dir;
    // The folder name holds a label, a value and the comma that ends a codec name. A search
    // through the whole report would put "evil" in the video box of a clip that has no video.
    const fs::path folder = dir / "Video: evil, x";
    fs::create_directories(folder);
    fs::copy_file(test::fixture("tone.mp3"), folder / "tone.mp3");
    FileInfoTexts t;
    ASSERT_TRUE(read_file_info(*prober_, (folder / "tone.mp3").string(), t))
        << prober_->last_error();
    EXPECT_EQ(t.video_codec, "");
    EXPECT_EQ(t.audio_codec, "mp3");
    EXPECT_EQ(t.folder, folder.string() + "/");
    EXPECT_EQ(t.file_name, "tone.mp3");
}

} // namespace
} // namespace movara
