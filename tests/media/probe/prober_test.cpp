/*
 * Tests a media prober from outside: it opens a file, and its report text and separate facts are
 * compared with known clips, damaged files and odd paths. One table, clip_rows(), holds the
 * expected values for several tests, so the report, the stream counts and reading from memory are
 * held to the same numbers. Many tests open several files in turn with one prober, which also
 * shows whether anything of the previous file lingers. Helpers cut the report into lines, state
 * what a prober without a file must answer and build damaged input. The memory test relies on
 * Linux's /proc.
 */
#include "media/media_api.h"
#include "media/probe/prober_impl.h"
#include "media/probe/report_format.h"
#include "media/prober.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace movara::media {
namespace {

namespace fs = std::filesystem;
using test::fixture;
using test::read_file;
using test::TempDir;
using test::write_file;

// The report split into lines; fails the test when a line does not end in CR LF.
std::vector<std::string> report_lines(const std::string& report) {
    // An empty report gives no lines. Text after the last CR LF is a failure and is left out of
    // the result, so a line count made by the caller goes wrong as well.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < report.size()) {
        const size_t end = report.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "line without CR LF: " << report.substr(start);
            break;
        }
        const std::string line = report.substr(start, end - start);
        // Splitting at CR LF alone would let a single CR or LF pass inside a line: "a\nb\r\n"
        // would count as one line.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line break: " << line;
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

// The answers of a prober that holds no file, shared by the tests of failed opens and of close().
// Unknown numbers are mostly -1, but the duration and both terms of the frame rate are 0, so -1 is
// no general sign of "nothing open".
void expect_nothing_open(const Prober& prober) {
    EXPECT_EQ(prober.report(), "");
    EXPECT_EQ(prober.format_name(), "");
    EXPECT_EQ(prober.format_long_name(), "");
    EXPECT_EQ(prober.bitrate_bps(), -1);
    EXPECT_EQ(prober.file_size_bytes(), -1);
    EXPECT_EQ(prober.duration_us(), 0);
    EXPECT_EQ(prober.audio_stream_count(), 0);
    EXPECT_EQ(prober.video_stream_count(), 0);
    EXPECT_TRUE(prober.tracks().empty());
    const VideoStreamInfo video = prober.default_video();
    EXPECT_EQ(video.codec_name, "");
    EXPECT_EQ(video.width, -1);
    EXPECT_EQ(video.height, -1);
    EXPECT_EQ(video.frame_rate_num, 0);
    EXPECT_EQ(video.frame_rate_den, 0);
    const AudioStreamInfo audio = prober.default_audio();
    EXPECT_EQ(audio.codec_name, "");
    EXPECT_EQ(audio.bitrate_bps, -1);
    EXPECT_EQ(audio.sample_rate_hz, -1);
    EXPECT_EQ(audio.channels, -1);
}

// substr stops at the end of the text, so a count beyond the file's size gives the whole file and
// no error.
std::string first_bytes(const fs::path& path, size_t count) {
    return read_file(path).substr(0, count);
}

// Appends the low `size` bytes of value, lowest first, as RIFF files store numbers: 48000 is
// 0xbb80 and becomes 80 bb 00 00. size may be at most 4, since shifting a 32-bit value by 32 or
// more is undefined.
void put_le(std::string& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

// A WAV file of a few bytes whose INFO entry ("INAM") announces `claimed` bytes.
std::string wav_with_an_info_entry_of(uint32_t claimed) {
    // The body is built first because the RIFF header in front of it carries its length. It takes
    // 28 bytes up to the end of the format, 16 for the heads of the list and its entry, 4 for the
    // claim and 6 of text: 54 in all, or 62 with the header.
    std::string body = "WAVEfmt ";
    put_le(body, 16, 4);
    for (auto [value, size] :
         {std::pair{1u, 2}, {1u, 2}, {48000u, 4}, {96000u, 4}, {2u, 2}, {16u, 2}}) {
        put_le(body, value, size); // PCM, mono, 48 kHz, 16 bits
    }
    body += "LIST";
    // The list claims more than its entry does (0xf0000000 against the 0x47000000 the test
    // passes), so the entry does not look too long for the list around it.
    put_le(body, 0xf0000000u, 4);
    body += "INFOINAM";
    put_le(body, claimed, 4);
    body += "Movara";
    std::string file = "RIFF";
    // This length is true; the false ones are inside the list.
    put_le(file, static_cast<uint32_t>(body.size()), 4);
    return file + body;
}

// One line of /proc/self/status in kB ("VmRSS", "VmHWM").
long status_kb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon makes the key match exactly, and position 0 ties it to the start of the line.
        // stol skips the blanks before the number and stops at the unit behind it.
        if (line.rfind(key + ":", 0) == 0) {
            return std::stol(line.substr(key.size() + 1));
        }
    }
    ADD_FAILURE() << key << " is not in /proc/self/status";
    return 0;
}

// GoogleTest builds a new fixture for each test, so no test sees a file or an error that another
// one left in the prober.
class ProberTest : public ::testing::Test {
protected:
    std::unique_ptr<Prober> prober_ = media_api().create_prober();
};

// What the generated clips hold. The report's middle lines are matched in order as
// regular expressions; bit rates the encoders chose are left open there.
struct ClipRow {
    const char* file;
    std::vector<std::string> middle_lines; // between "File Size: " and "File Name: "
    int64_t duration_us;
    int audio_count;
    int video_count;
    // The rows give the first five members only; others, such as the rotation, are not compared
    // through this table. A clip without video has {}, which makes the type's defaults the
    // expected answers.
    VideoStreamInfo video;
    std::string audio_codec;
    int64_t audio_bitrate_min; // the encoder's average is not exact for every codec
    int64_t audio_bitrate_max;
    // This, the channels and both bit rate limits are -1 for a clip without audio.
    int sample_rate_hz;
    int channels;
};

const std::vector<ClipRow>& clip_rows() {
    // Built at the first call and kept until the program ends, so the reference stays valid. The
    // lines are regular expressions, so dots and brackets meant literally need a backslash. A line
    // or detail a clip does not have is left out: the WAV row has no StartTime, and the silent
    // Matroska row no video bit rate.
    static const std::vector<ClipRow> rows = {
        {"clip_640x360.mp4",
         {"Format Name: mov,mp4,m4a,3gp,3g2,mj2", "Format Long Name: QuickTime / MOV",
          "Duration: 00:00:02\\.000", "StartTime: 00:00:00\\.000", "Bit Rate: \\d+ kb/s",
          "Stream #0: Video: h264, yuv420p, 640x360, \\d+ kb/s, 25 fps",
          "Stream #1: Audio: aac, 44100 Hz, stereo, fltp, \\d+ kb/s"},
         2'000'000,
         1,
         1,
         {"h264", 640, 360, 25, 1},
         "aac",
         100'000,
         160'000,
         44100,
         2},
        {"clip_ntsc.avi",
         {"Format Name: avi", "Format Long Name: AVI \\(Audio Video Interleaved\\)",
          "Duration: 00:00:02\\.068", "StartTime: 00:00:00\\.000", "Bit Rate: \\d+ kb/s",
          "Stream #0: Video: mpeg4, yuv420p, 320x240, \\d+ kb/s, 29\\.97 fps",
          "Stream #1: Audio: mp3, 22050 Hz, mono, fltp, 64 kb/s"},
         2'068'733,
         1,
         1,
         {"mpeg4", 320, 240, 30000, 1001},
         "mp3",
         64'000,
         64'000,
         22050,
         1},
        {"clip_silent.mkv",
         {"Format Name: matroska,webm", "Format Long Name: Matroska / WebM",
          "Duration: 00:00:02\\.000", "StartTime: 00:00:00\\.000", "Bit Rate: \\d+ kb/s",
          "Stream #0: Video: h264, yuv420p, 480x480, 25 fps"},
         2'000'000,
         0,
         1,
         {"h264", 480, 480, 25, 1},
         "",
         -1,
         -1,
         -1,
         -1},
        {"tone.mp3",
         {"Format Name: mp3", "Format Long Name: MP2/3 \\(MPEG audio layer 2/3\\)",
          "Duration: 00:00:02\\.037", "StartTime: 00:00:00\\.025", "Bit Rate: \\d+ kb/s",
          "Stream #0: Audio: mp3, 44100 Hz, stereo, fltp, 128 kb/s"},
         2'037'551,
         1,
         0,
         {},
         "mp3",
         128'000,
         128'000,
         44100,
         2},
        {"tone.wav",
         {"Format Name: wav", "Format Long Name: WAV / WAVE \\(Waveform Audio\\)",
          "Duration: 00:00:01\\.000", "Bit Rate: \\d+ kb/s",
          "Stream #0: Audio: pcm_s16le, 48000 Hz, mono, s16, 768 kb/s"},
         1'000'000,
         1,
         0,
         {},
         "pcm_s16le",
         768'000,
         768'000,
         48000,
         1},
        // The cover picture is reported, but neither counted nor taken as the video.
        {"tone_cover.mp3",
         {"Format Name: mp3", "Format Long Name: MP2/3 \\(MPEG audio layer 2/3\\)",
          "Duration: 00:00:01\\.044", "StartTime: 00:00:00\\.025", "Bit Rate: \\d+ kb/s",
          "Stream #0: Audio: mp3, 44100 Hz, mono, fltp, 64 kb/s",
          "Stream #1: Cover: mjpeg, yuvj420p, 64x64"},
         1'044'898,
         1,
         0,
         {},
         "mp3",
         64'000,
         64'000,
         44100,
         1},
    };
    return rows;
}

TEST_F(ProberTest, ReportsEveryLineOfEachClip) {
    for (const auto& row : clip_rows()) {
        SCOPED_TRACE(row.file);
        const std::string path = fixture(row.file).string();
        ASSERT_TRUE(prober_->open(path)) << prober_->last_error();

        const std::vector<std::string> lines = report_lines(prober_->report());
        // The 2 stands for the size line in front and the name line at the end. A wrong count has
        // to end the test here, since lines[i + 1] below could run past the end.
        ASSERT_EQ(lines.size(), row.middle_lines.size() + 2) << prober_->report();
        EXPECT_EQ(lines.front(), "File Size: " + file_size_text(fs::file_size(path)));
        EXPECT_EQ(lines.back(), "File Name: " + path);
        for (size_t i = 0; i < row.middle_lines.size(); ++i) {
            // regex_match must cover the whole line, so extra text behind a correct beginning
            // fails too.
            EXPECT_TRUE(std::regex_match(lines[i + 1], std::regex(row.middle_lines[i])))
                << "line " << i + 1 << ": \"" << lines[i + 1] << "\" does not match \""
                << row.middle_lines[i] << "\"";
        }
    }
}

TEST_F(ProberTest, FactsAgreeWithTheReport) {
    for (const auto& row : clip_rows()) {
        SCOPED_TRACE(row.file);
        const std::string path = fixture(row.file).string();
        ASSERT_TRUE(prober_->open(path)) << prober_->last_error();
        const std::string report = prober_->report();

        EXPECT_EQ(prober_->duration_us(), row.duration_us);
        // The CR LF in front ties the search to the start of a line, which works because the size
        // line comes before these. The one behind rules out a longer value. The fact keeps
        // microseconds that the report cuts: 2'068'733 is shown as 00:00:02.068.
        EXPECT_NE(report.find("\r\nDuration: " + clock_text(row.duration_us) + "\r\n"),
                  std::string::npos);
        EXPECT_EQ(prober_->file_size_bytes(), static_cast<int64_t>(fs::file_size(path)));
        // Containers give the overall rate from size and duration, give or take headers.
        const double expected_bps = prober_->file_size_bytes() * 8e6 / row.duration_us;
        // The rate is bytes times 8 bits times 1e6 microseconds, over the duration: 96'000 bytes
        // in 1'000'000 us make 768'000 b/s, and 1 percent allows 7'680 either way. 8e6 is a
        // double, so no integer division cuts the result.
        EXPECT_NEAR(static_cast<double>(prober_->bitrate_bps()), expected_bps, expected_bps / 100);
        EXPECT_NE(
            report.find("\r\nBit Rate: " + kilobit_rate_text(prober_->bitrate_bps()) + "\r\n"),
            std::string::npos);
        EXPECT_NE(report.find("\r\nFormat Name: " + prober_->format_name() + "\r\n"),
                  std::string::npos);
        EXPECT_NE(report.find("\r\nFormat Long Name: " + prober_->format_long_name() + "\r\n"),
                  std::string::npos);
    }
}

TEST_F(ProberTest, CountsStreamsAndDescribesTheDefaultOnes) {
    for (const auto& row : clip_rows()) {
        SCOPED_TRACE(row.file);
        ASSERT_TRUE(prober_->open(fixture(row.file).string())) << prober_->last_error();
        EXPECT_EQ(prober_->audio_stream_count(), row.audio_count);
        EXPECT_EQ(prober_->video_stream_count(), row.video_count);

        // tone_cover.mp3 has a picture but no video, so here it must give the same defaults as a
        // clip with sound alone.
        const VideoStreamInfo video = prober_->default_video();
        EXPECT_EQ(video.codec_name, row.video.codec_name);
        EXPECT_EQ(video.width, row.video.width);
        EXPECT_EQ(video.height, row.video.height);
        EXPECT_EQ(video.frame_rate_num, row.video.frame_rate_num);
        EXPECT_EQ(video.frame_rate_den, row.video.frame_rate_den);

        const AudioStreamInfo audio = prober_->default_audio();
        EXPECT_EQ(audio.codec_name, row.audio_codec);
        // Where the limits are equal, as for 64 kb/s MP3, the two checks together demand the exact
        // value.
        EXPECT_GE(audio.bitrate_bps, row.audio_bitrate_min);
        EXPECT_LE(audio.bitrate_bps, row.audio_bitrate_max);
        EXPECT_EQ(audio.sample_rate_hz, row.sample_rate_hz);
        EXPECT_EQ(audio.channels, row.channels);

        // The codec names a reader cuts out of the report ("Video: " up to ",") are
        // those of the default streams.
        const std::string report = prober_->report();
        // The colon in the label matters: "AVI (Audio Video Interleaved)" comes earlier in the
        // report and would match the bare words. A picture is labelled "Cover: ", so a clip
        // without a video codec must have no "Video: " at all.
        for (const auto& [label, codec] : {std::pair{std::string("Video: "), video.codec_name},
                                           std::pair{std::string("Audio: "), audio.codec_name}}) {
            const size_t at = report.find(label);
            if (codec.empty()) {
                EXPECT_EQ(at, std::string::npos) << label;
            } else {
                ASSERT_NE(at, std::string::npos) << label;
                const size_t value = at + label.size();
                // Takes the text from the end of the label up to the next comma: "Video: h264,
                // yuv420p" gives h264.
                EXPECT_EQ(report.substr(value, report.find(',', value) - value), codec);
            }
        }
    }
}

// Every track a player offers, in file order, with its language and flags; cover
// pictures are none, and "und" counts as untagged.
TEST_F(ProberTest, ListsEveryTrackWithItsLanguageAndFlags) {
    struct Want {
        std::string kind, codec, language;
        bool is_default, forced;
        // -1 for video and subtitle tracks.
        int channels;
    };
    struct Row {
        const char* file;
        std::vector<Want> tracks;
    };
    const Row rows[] = {
        {"film_tracks.mkv",
         {{"video", "h264", "", false, false, -1},
          {"audio", "aac", "eng", true, false, 1},
          {"audio", "aac", "deu", false, false, 1},
          {"subtitle", "subrip", "eng", false, false, -1},
          {"subtitle", "ass", "deu", false, true, -1}}},
        {"tone_cover.mp3", {{"audio", "mp3", "", false, false, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        ASSERT_TRUE(prober_->open(fixture(row.file).string())) << prober_->last_error();
        const std::vector<TrackInfo> tracks = prober_->tracks();
        // The loop indexes both lists together, so a different length has to end the test first.
        // For tone_cover.mp3 this is also the check that the cover is not listed.
        ASSERT_EQ(tracks.size(), row.tracks.size());
        for (size_t i = 0; i < tracks.size(); ++i) {
            // Adds the track's index to the file name in a failure message.
            SCOPED_TRACE(i);
            EXPECT_EQ(tracks[i].kind, row.tracks[i].kind);
            EXPECT_EQ(tracks[i].codec_name, row.tracks[i].codec);
            EXPECT_EQ(tracks[i].language, row.tracks[i].language);
            EXPECT_EQ(tracks[i].is_default, row.tracks[i].is_default);
            EXPECT_EQ(tracks[i].forced, row.tracks[i].forced);
            EXPECT_EQ(tracks[i].channels, row.tracks[i].channels);
        }
    }
}

// Phones' turned pictures and DVDs' non-square pixels: the prober reports the upright
// size, how the picture is turned and the pixel shape, in its facts and its report.
TEST_F(ProberTest, ReportsTheUprightSizeAndThePixelShape) {
    // A quarter turn swaps the sides, so 640x360 becomes 360x640. The pixel shape leaves the size
    // alone and shows in the DAR: 720 * 64 to 576 * 45 is 46080 to 25920, or 16:9. The number in a
    // file name is not the expected rotation: rotated_90.mp4 gives 270 and rotated_270.mp4 gives
    // 90.
    const struct {
        const char* file;
        int width, height, rotation, sar_num, sar_den;
        const char* detail; // in the video line after the size
    } cases[] = {
        {"rotated_90.mp4", 360, 640, 270, 1, 1, "360x640, rotated 270"},
        {"rotated_180.mp4", 640, 360, 180, 1, 1, "640x360, rotated 180"},
        {"rotated_270.mp4", 360, 640, 90, 1, 1, "360x640, rotated 90"},
        {"anamorphic_64x45.mp4", 720, 576, 0, 64, 45, "720x576, SAR 64:45 DAR 16:9"},
        {"anamorphic_16x11.mp4", 720, 576, 0, 16, 11, "720x576, SAR 16:11 DAR 20:11"},
        {"clip_640x360.mp4", 640, 360, 0, 1, 1, "640x360, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(prober_->open(fixture(c.file).string())) << prober_->last_error();
        const VideoStreamInfo video = prober_->default_video();
        EXPECT_EQ(video.width, c.width);
        EXPECT_EQ(video.height, c.height);
        EXPECT_EQ(video.rotation, c.rotation);
        EXPECT_FALSE(video.mirrored);
        EXPECT_EQ(video.sample_aspect_num, c.sar_num);
        EXPECT_EQ(video.sample_aspect_den, c.sar_den);
        // For the plain clip this finds the size but would not notice an unwanted detail behind
        // it; the full line pattern in clip_rows() does that.
        EXPECT_NE(prober_->report().find(c.detail), std::string::npos) << prober_->report();
    }
}

// Each case first opens a good clip, so that a failure must also drop what was open.
TEST_F(ProberTest, RefusesWhatIsNotMediaAndSaysWhy) {
    TempDir dir;
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make; // null: the file does not exist
        const char* reason;
    } rows[] = {
        {"missing.mp4", nullptr, "No such file or directory"},
        {"empty.mp4", [](const fs::path& p) { write_file(p, ""); },
         "Invalid data found when processing input"},
        {"notes.mp4",
         [](const fs::path& p) { write_file(p, "Shopping list\r\nmilk\r\nbread\r\n"); },
         "Invalid data found when processing input"},
        // Index at the end, cut off: nothing FFmpeg can read.
        {"cut.mp4",
         [](const fs::path& p) {
             // The count must stay below the clip's size, or first_bytes() would return the whole,
             // readable clip.
             write_file(p, first_bytes(fixture("clip_640x360.mp4"), 200'000));
         },
         "Invalid data found when processing input"},
        // FFmpeg recognises subtitles, but there is nothing to convert.
        {"subtitles.mp4",
         [](const fs::path& p) { write_file(p, "1\n00:00:01,000 --> 00:00:02,000\nHello\n"); },
         "No audio or video stream found"},
        {"folder.mp4", [](const fs::path& p) { fs::create_directory(p); }, "Not a regular file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = dir / row.name;
        // A std::function made from nullptr is empty and tests as false; calling it would throw.
        if (row.make) {
            row.make(path);
        }
        ASSERT_TRUE(prober_->open(fixture("clip_640x360.mp4").string()));
        EXPECT_FALSE(prober_->open(path.string()));
        EXPECT_EQ(prober_->last_error(),
                  "Cannot open \"" + path.string() + "\": " + std::string(row.reason));
        expect_nothing_open(*prober_);
    }
}

// The fuzzer's way in: a file held in memory reads as the file on disk does, and what
// is not media is refused the same way.
TEST_F(ProberTest, ReadsAFileHeldInMemoryAsOnDisk) {
    for (const auto& row : clip_rows()) {
        SCOPED_TRACE(row.file);
        const std::string path = fixture(row.file).string();
        ASSERT_TRUE(prober_->open(path)) << prober_->last_error();
        // Declared before the prober that reads it and so destroyed after it, which keeps the
        // buffer valid for as long as that prober exists.
        const std::string bytes = read_file(path);
        // A second prober, because prober_ stays open on the disk file for the comparisons below.
        ProberImpl memory;
        // The real path is handed over as the name, since the report ends in a "File Name: " line
        // and the two reports are compared as whole texts.
        ASSERT_TRUE(
            memory.open_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), path))
            << memory.last_error();
        EXPECT_EQ(memory.report(), prober_->report());
        EXPECT_EQ(memory.duration_us(), prober_->duration_us());
        EXPECT_EQ(memory.file_size_bytes(), static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(memory.video_stream_count(), prober_->video_stream_count());
        EXPECT_EQ(memory.audio_stream_count(), prober_->audio_stream_count());
        EXPECT_EQ(memory.default_video().width, prober_->default_video().width);
        EXPECT_EQ(memory.default_audio().sample_rate_hz, prober_->default_audio().sample_rate_hz);
    }
    const std::string notes = "Shopping list\r\nmilk\r\nbread\r\n";
    ProberImpl memory;
    EXPECT_FALSE(memory.open_bytes(reinterpret_cast<const uint8_t*>(notes.data()), notes.size(),
                                   "notes.txt"));
    EXPECT_EQ(memory.last_error(),
              "Cannot open \"notes.txt\": Invalid data found when processing input");
    // A null pointer with length 0 must be refused like any other input that is not media.
    EXPECT_FALSE(memory.open_bytes(nullptr, 0, "empty"));
}

// A header may announce any size, and FFmpeg allocates and zeroes what a WAV file's
// INFO entry claims before it reads the entry. A file of 62 bytes claiming 1.1 GB is
// refused as any damaged file is, without taking that memory (nor the seconds that
// zeroing it takes).
TEST_F(ProberTest, DoesNotTakeTheMemoryADamagedHeaderClaims) {
    TempDir dir;
    const fs::path path = dir / "claims.wav";
    write_file(path, wav_with_an_info_entry_of(0x47000000));
    {
        // Writing 5 sets the peak (VmHWM) back to what is in use now.
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        // The stream buffers the 5, so a refused write may only show once close() has sent it. The
        // state is therefore checked after closing.
        reset.close();
        ASSERT_TRUE(reset) << "cannot reset the peak memory of the process";
    }
    // The base is the memory in use now and the result is the peak afterwards, so memory that
    // open() takes and frees again still counts. Without the reset above, the peak of an earlier
    // test in this process would be charged to this open.
    const long before_kb = status_kb("VmRSS");
    EXPECT_FALSE(prober_->open(path.string()));
    EXPECT_EQ(prober_->last_error(),
              "Cannot open \"" + path.string() + "\": Invalid data found when processing input");
    // Both values are in kB, so the limit is 256 MiB. The claimed 0x47000000 bytes are 1'163'264
    // kB, more than four times as much.
    EXPECT_LT(status_kb("VmHWM") - before_kb, 256 * 1024);
}

TEST_F(ProberTest, NeverWaitsOnAPipe) {
    TempDir dir;
    const fs::path path = dir / "pipe.mp4";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Should the prober open the pipe for reading after all, a writer that comes and
    // goes ends its wait, so the test fails instead of hanging.
    std::atomic<bool> done = false;
    // The thread uses path and done by reference, so it must be joined before this function ends.
    std::thread writer([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // With O_NONBLOCK, opening a pipe for writing fails at once while nobody reads it, so
            // this thread does not get stuck itself. If a reader is waiting, the open succeeds and
            // releases it, and the close then gives it the end of the file.
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
            }
        }
    });
    // The results are stored and checked only after the join. An ASSERT that returned in between
    // would destroy a std::thread that is still joinable, which ends the whole process.
    const bool opened = prober_->open(path.string());
    const std::string error = prober_->last_error();
    done = true;
    writer.join();
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, "Cannot open \"" + path.string() + "\": Not a regular file");
}

TEST_F(ProberTest, OpensATruncatedClipFFmpegCanStillRead) {
    TempDir dir;
    const fs::path path = dir / "first half.mkv";
    const auto half = fs::file_size(fixture("clip_silent.mkv")) / 2;
    write_file(path, first_bytes(fixture("clip_silent.mkv"), half));

    // Matroska describes its streams ahead of the data, so half a clip can still be opened, unlike
    // the MP4 whose index is at its end.
    ASSERT_TRUE(prober_->open(path.string())) << prober_->last_error();
    EXPECT_EQ(prober_->video_stream_count(), 1);
    EXPECT_EQ(prober_->default_video().width, 480);
    EXPECT_EQ(prober_->default_video().frame_rate_num, 25);
    // The size is that of the cut file, while the duration checked below is that of the whole
    // clip.
    EXPECT_EQ(prober_->file_size_bytes(), static_cast<int64_t>(half));
    // The header still tells the whole length.
    EXPECT_NE(prober_->report().find("\r\nDuration: 00:00:02.000\r\n"), std::string::npos);
}

TEST_F(ProberTest, ReportsTheSizeOfTheFileItself) {
    TempDir dir;
    // The same edge between Byte and KB as in the test of file_size_text(), here with real files:
    // the line must come from the bytes on disk and not from the length in the WAV header.
    const struct {
        size_t bytes;
        const char* line;
    } rows[] = {
        {1024, "File Size: 1024 Byte"},
        {1025, "File Size: 1.00 KB"},
        {1536, "File Size: 1.50 KB"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        // The start of a WAV file: still a WAV file, only shorter than its header says.
        const fs::path path = dir / ("short " + std::to_string(row.bytes) + ".wav");
        write_file(path, first_bytes(fixture("tone.wav"), row.bytes));
        ASSERT_TRUE(prober_->open(path.string())) << prober_->last_error();
        EXPECT_EQ(report_lines(prober_->report()).front(), row.line);
    }
}

TEST_F(ProberTest, OpensPathsWithNonAsciiCharacters) {
    TempDir dir;
    // Accents, a dash, Japanese and spaces must come back unchanged in the report and, further
    // down, in the error text.
    const fs::path path = dir / "Vidéo – 日本語 Ünïcode.avi";
    fs::copy_file(fixture("clip_ntsc.avi"), path);

    ASSERT_TRUE(prober_->open(path.string())) << prober_->last_error();
    EXPECT_EQ(report_lines(prober_->report()).back(), "File Name: " + path.string());
    EXPECT_EQ(prober_->default_video().frame_rate_num, 30000);
    EXPECT_EQ(prober_->default_video().frame_rate_den, 1001);
    EXPECT_FALSE(prober_->open((dir / "Vidéo – 日本語 missing.avi").string()));
    EXPECT_EQ(prober_->last_error(), "Cannot open \"" +
                                         (dir / "Vidéo – 日本語 missing.avi").string() +
                                         "\": No such file or directory");
}

// A relative name with a colon looks like "protocol:rest" to FFmpeg.
TEST_F(ProberTest, ReadsAColonInARelativeNameAsPartOfTheFileName) {
    TempDir dir;
    fs::copy_file(fixture("tone.wav"), dir / "take:2.wav");
    // The working directory belongs to the whole process. It is put back before the first ASSERT,
    // which would otherwise leave the test with later ones running in a directory about to go. The
    // report is read after that too, so its full path cannot depend on the directory of that
    // moment.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    // Asked from the system and not joined from dir, because the system gives the directory with
    // symbolic links resolved and the paths are compared as text.
    const fs::path full_path = fs::current_path() / "take:2.wav";
    const bool opened = prober_->open("take:2.wav");
    fs::current_path(before);
    ASSERT_TRUE(opened) << prober_->last_error();
    EXPECT_EQ(prober_->default_audio().sample_rate_hz, 48000);
    // The report names the file by its full path all the same.
    EXPECT_EQ(report_lines(prober_->report()).back(), "File Name: " + full_path.string());
}

TEST_F(ProberTest, CloseForgetsTheFileAndMayBeRepeated) {
    // Closing a prober that has not opened anything is allowed and leaves its answers as they
    // were.
    prober_->close();
    expect_nothing_open(*prober_);
    ASSERT_TRUE(prober_->open(fixture("clip_640x360.mp4").string()));
    prober_->close();
    expect_nothing_open(*prober_);
    prober_->close();
    expect_nothing_open(*prober_);
}

TEST_F(ProberTest, ASuccessfulOpenClearsTheLastError) {
    EXPECT_FALSE(prober_->open("/nonexistent/clip.mp4"));
    // Any message will do here; the exact texts are checked where files are refused.
    EXPECT_NE(prober_->last_error(), "");
    ASSERT_TRUE(prober_->open(fixture("tone.mp3").string()));
    EXPECT_EQ(prober_->last_error(), "");
    EXPECT_EQ(prober_->audio_stream_count(), 1);
}

// Damaged files are the common case when a whole folder is added; FFmpeg's complaints
// about them must not reach the terminal.
TEST_F(ProberTest, KeepsFFmpegQuietAboutDamagedFiles) {
    TempDir dir;
    write_file(dir / "notes.mp4", "not a film");
    write_file(dir / "cut.mp4", first_bytes(fixture("clip_640x360.mp4"), 200'000));
    write_file(dir / "cut.avi", first_bytes(fixture("clip_ntsc.avi"), 100'000));
    const fs::path captured = dir / "stderr.txt";

    // Text still buffered from earlier must go to the real stderr and not into the captured file.
    std::fflush(stderr);
    // Redirecting descriptor 2 itself also catches what C libraries write, which swapping the
    // buffer of std::cerr would miss. The copy is the way back.
    const int saved = ::dup(2);
    const int sink = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Both descriptors are checked before 2 is changed. There is no ASSERT between the change and
    // the way back, as an early return would leave stderr in the file for the tests that follow.
    ASSERT_GE(saved, 0);
    ASSERT_GE(sink, 0);
    ::dup2(sink, 2);
    // Whether a file opens is ignored, since FFmpeg may still read a cut one; only the silence
    // counts.
    for (const char* name : {"notes.mp4", "cut.mp4", "cut.avi"}) {
        prober_->open((dir / name).string());
    }
    // Flushed while 2 still leads to the file. Later, buffered complaints would reach the terminal
    // and the test would pass all the same.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(sink);

    EXPECT_EQ(read_file(captured), "");
}

} // namespace
} // namespace movara::media
