// Which streams an output gets and at what rates: the volume, the bit rates, the
// frame rate, and inputs whose video is to be ignored.

#include "media/engine_harness.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace movara::media {
namespace {

// Runs complete conversions of fixture files through test::convert into a temporary directory,
// then reads the written file back with the ffprobe helpers and compares streams, rates and sound
// level with what was asked. Most tests are driven by tables: a case struct holds the options to
// set and the values to expect, and its name becomes the test's name. A conversion has to report
// that it finished before its file is judged, so an engine error shows up with its own text. The
// expected values depend on the fixtures' lengths and streams, so a changed fixture needs changed
// rows.
struct VolumeCase {
    std::string name;
    int volume;
    double want_db_change; // against the unchanged sound
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case type. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const VolumeCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineVolume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(EngineVolume, ScalesTheSoundBy256ths) {
    test::TempDir dir;
    // The lambda returns a level, and ASSERT_TRUE only works in functions returning void, so a
    // failed conversion is recorded with EXPECT_TRUE and the measurement still goes ahead.
    auto convert_wav = [&](int volume, const std::string& name) {
        OutputOptions out;
        out.audio_volume = volume;
        auto info = test::convert(test::fixture("tone.wav"), {}, dir / name, out);
        EXPECT_TRUE(info.finished) << info.error_text;
        return test::ffprobe_rms_db(dir / name);
    };
    // A volume of -1 gives the reference level. Measuring against it rather than a fixed level
    // keeps the test independent of how loud the fixture is, and the row with 256 shows that 256
    // and -1 sound the same.
    double unchanged = convert_wav(-1, "unchanged.wav");
    double changed = convert_wav(GetParam().volume, "changed.wav");
    // The change follows 20 * log10(volume / 256): 128 gives 20 * log10(0.5) = -6.02 dB, and 512
    // gives +6.02 dB.
    EXPECT_NEAR(changed - unchanged, GetParam().want_db_change, 0.3);
}

INSTANTIATE_TEST_SUITE_P(Sound, EngineVolume,
                         ::testing::Values(VolumeCase{"Unchanged", 256, 0.0},
                                           VolumeCase{"Half", 128, -6.02},
                                           VolumeCase{"Quarter", 64, -12.04},
                                           VolumeCase{"Double", 512, 6.02}),
                         [](const auto& row) { return row.param.name; });

TEST(EngineVolume, ZeroIsSilence) {
    test::TempDir dir;
    OutputOptions out;
    out.audio_volume = 0;
    auto info = test::convert(test::fixture("tone.wav"), {}, dir / "silent.wav", out);
    ASSERT_TRUE(info.finished) << info.error_text;
    // Silence has no finite level in decibels, so zero cannot be a row of the table above; the
    // result only has to lie below a floor of -90 dB.
    EXPECT_LT(test::ffprobe_rms_db(dir / "silent.wav"), -90.0);
}

struct BitRateCase {
    std::string name;
    int audio_bitrate;
};

void PrintTo(const BitRateCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineAudioBitRate : public ::testing::TestWithParam<BitRateCase> {};

TEST_P(EngineAudioBitRate, ConstantRateMp3HasTheRateAsked) {
    test::TempDir dir;
    OutputOptions out;
    out.video_disabled = true;
    out.audio_codec = "libmp3lame";
    out.audio_bitrate = GetParam().audio_bitrate;
    auto info = test::convert(test::fixture("clip_640x360.mp4"), {}, dir / "a.mp3", out);
    ASSERT_TRUE(info.finished) << info.error_text;
    auto probed = test::ffprobe(dir / "a.mp3");
    ASSERT_NE(probed.stream("audio"), nullptr);
    // Compared exactly, in bits per second: 64000 has to come back as 64000. The check for a null
    // stream before it keeps a file without sound from crashing the test.
    EXPECT_EQ(probed.stream("audio")->bit_rate, GetParam().audio_bitrate);
}

INSTANTIATE_TEST_SUITE_P(Sound, EngineAudioBitRate,
                         ::testing::Values(BitRateCase{"Low", 64000}, BitRateCase{"High", 192000}),
                         [](const auto& row) { return row.param.name; });

TEST(EngineVideoBitRate, HigherRateWritesMorePicture) {
    test::TempDir dir;
    auto size_at = [&](int bitrate, const std::string& name) {
        OutputOptions out;
        out.video_codec = "mpeg4";
        out.audio_codec = "libmp3lame";
        out.video_bitrate = bitrate;
        auto info = test::convert(test::fixture("clip_640x360.mp4"), {}, dir / name, out);
        EXPECT_TRUE(info.finished) << info.error_text;
        auto probed = test::ffprobe(dir / name);
        // What is compared is the bit rate ffprobe reports for the video stream, not the file's
        // size, so the sound does not count. A missing stream gives 0.
        return probed.stream("video") != nullptr ? probed.stream("video")->bit_rate : 0;
    };
    // The test pattern is too busy for the encoder to get down to a low rate, but a
    // rate ten times higher must show. MPEG-4's rate control overshoots on two seconds
    // of it (about 2.6 Mbit/s for 2).
    int64_t low = size_at(200000, "low.avi");
    int64_t high = size_at(2000000, "high.avi");
    // Without this check a low.avi that lost its video would yield 0, and the comparison below
    // would pass for any positive high rate.
    EXPECT_GT(low, 0);
    EXPECT_GT(high, 2 * low);
    // The margin accepts 1.2 to 2.8 Mbit/s, which leaves room for the overshoot to about 2.6.
    EXPECT_NEAR(static_cast<double>(high), 2000000, 800000);
}

struct RateCase {
    std::string name;
    std::string source;
    std::string file, vcodec, frame_rate;
    std::string want_rate; // ffprobe's average frame rate
    size_t want_pictures;  // over the source's 2 seconds
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineFrameRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(EngineFrameRate, ConvertsToTheFrameRate) {
    const RateCase& c = GetParam();
    test::TempDir dir;
    OutputOptions out;
    out.video_codec = c.vcodec;
    out.audio_codec = "mp2";
    // An empty rate sets no rate of its own: the NtscKept row expects the source's 30000/1001 to
    // come through.
    out.frame_rate = c.frame_rate;
    out.frame_size = "352x240";
    auto info = test::convert(test::fixture(c.source), {}, dir / c.file, out);
    ASSERT_TRUE(info.finished) << info.error_text;
    auto probed = test::ffprobe(dir / c.file);
    ASSERT_NE(probed.stream("video"), nullptr);
    EXPECT_EQ(probed.stream("video")->avg_frame_rate, c.want_rate);
    // The expected count is the rate times 2 seconds: 15 gives 30, and 24000/1001 gives 47.95,
    // entered as 48. Two pictures either way are allowed for rounding at the ends. The count
    // catches a file that merely declares the new rate without dropping or repeating pictures.
    EXPECT_NEAR(static_cast<double>(test::ffprobe_frame_count(dir / c.file)),
                static_cast<double>(c.want_pictures), 2.0);
    EXPECT_NEAR(probed.duration, 2.0, 0.2);
}

// In the NearestMpeg1 row, 20 lies 3.98 below 24000/1001 and 4 below 24, so the former wins by a
// narrow margin.
INSTANTIATE_TEST_SUITE_P(
    Pictures, EngineFrameRate,
    ::testing::Values(
        RateCase{"Down", "clip_640x360.mp4", "a.mkv", "mpeg4", "15", "15/1", 30},
        RateCase{"Up", "clip_640x360.mp4", "a.mkv", "mpeg4", "30", "30/1", 60},
        RateCase{"Decimal", "clip_ntsc.avi", "a.mkv", "mpeg4", "12.5", "25/2", 25},
        // MPEG-1 knows only its standard rates: the nearest is taken.
        RateCase{"NearestMpeg1", "clip_640x360.mp4", "a.mpg", "mpeg1video", "20", "24000/1001", 48},
        RateCase{"NtscKept", "clip_ntsc.avi", "a.mpg", "mpeg1video", "", "30000/1001", 60}),
    [](const auto& row) { return row.param.name; });

struct StreamCase {
    std::string name;
    std::string source;
    std::string input_lines;
    bool want_video, want_audio;
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineStreams : public ::testing::TestWithParam<StreamCase> {};

// The output asks for a video and a sound codec in every row, so a stream missing from the result
// is missing because of the input's options or the input itself.
TEST_P(EngineStreams, TakesOnlyTheStreamsTheInputOffers) {
    const StreamCase& c = GetParam();
    test::TempDir dir;
    InputOptions in;
    in.extended_options = c.input_lines;
    OutputOptions out;
    out.video_codec = "mpeg4";
    out.audio_codec = "libmp3lame";
    out.frame_size = "320x240";
    out.subtitles_disabled = true;
    auto info = test::convert(test::fixture(c.source), in, dir / "a.avi", out);
    ASSERT_TRUE(info.finished) << info.error_text;
    auto probed = test::ffprobe(dir / "a.avi");
    EXPECT_EQ(probed.stream("video") != nullptr, c.want_video);
    EXPECT_EQ(probed.stream("audio") != nullptr, c.want_audio);
}

// The PSP muxer wants a picture and a sound stream; a file with only one of them is
// still written, as plain MP4.
TEST(EnginePsp, OneStreamIsWrittenAsMp4) {
    // Both codecs are requested for each source although it has only one of the streams, so the
    // conversion must cope with an encoder that has nothing to encode.
    const struct {
        const char* source;
        bool video, audio;
    } rows[] = {{"clip_silent.mkv", true, false}, {"tone.mp3", false, true}};
    for (const auto& row : rows) {
        test::TempDir dir;
        OutputOptions out;
        out.format = "psp";
        out.video_codec = "libx264";
        out.audio_codec = "libfaac";
        out.frame_size = "320x240";
        auto info = test::convert(test::fixture(row.source), {}, dir / "a.mp4", out);
        // The source's name goes into the messages because both rows run inside one test, and
        // GoogleTest would not say which of them failed.
        ASSERT_TRUE(info.finished) << row.source << ": " << info.error_text;
        auto probed = test::ffprobe(dir / "a.mp4");
        EXPECT_EQ(probed.stream("video") != nullptr, row.video) << row.source;
        EXPECT_EQ(probed.stream("audio") != nullptr, row.audio) << row.source;
    }
}

// One stream copied by the reader while the other is encoded on its own thread: both
// go into the one muxer at the same time, and the file holds all of each.
struct MixedCase {
    // A codec of "copy" passes the stream through unchanged, so the written name is then the
    // source's own codec: h264 for the picture, aac for the sound. Otherwise it is ffprobe's name
    // for the format, as mp3 for libmp3lame.
    std::string name;
    std::string video_codec, audio_codec;
    std::string video_written, audio_written;
};

void PrintTo(const MixedCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineMixedStreams : public ::testing::TestWithParam<MixedCase> {};

TEST_P(EngineMixedStreams, CopiesOneStreamWhileEncodingTheOther) {
    const MixedCase& c = GetParam();
    test::TempDir dir;
    OutputOptions out;
    out.video_codec = c.video_codec;
    out.audio_codec = c.audio_codec;
    auto info = test::convert(test::fixture("clip_4s.mp4"), {}, dir / "a.mkv", out);
    ASSERT_TRUE(info.finished) << info.error_text;
    auto probed = test::ffprobe(dir / "a.mkv");
    ASSERT_TRUE(probed.ok);
    ASSERT_NE(probed.stream("video"), nullptr);
    ASSERT_NE(probed.stream("audio"), nullptr);
    EXPECT_EQ(probed.stream("video")->codec_name, c.video_written);
    EXPECT_EQ(probed.stream("audio")->codec_name, c.audio_written);
    // The count is exact here, since no frame rate is asked for and a lost or doubled picture
    // would point to the two writers disturbing each other.
    EXPECT_EQ(test::ffprobe_frame_count(dir / "a.mkv"), 100); // 4 s at 25 pictures a second
    const std::vector<double> sound = test::ffprobe_packet_times(dir / "a.mkv", "a");
    ASSERT_FALSE(sound.empty());
    // A packet's time is its start, so the last one lies a little before the end at 4 s. A sound
    // track cut short when the picture finished first would fall outside the margin. The check
    // above is needed because back() on an empty vector is undefined.
    EXPECT_NEAR(sound.back(), 4.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Copy, EngineMixedStreams,
    ::testing::Values(MixedCase{"PictureCopied", "copy", "libmp3lame", "h264", "mp3"},
                      MixedCase{"SoundCopied", "mpeg4", "copy", "mpeg4", "aac"}),
    [](const auto& row) { return row.param.name; });

// The VideoIgnoredMarker row expects the same result as plain "vn=1", so capitals, spaces around
// the sign and a trailing line marker must not change how an option line is read.
INSTANTIATE_TEST_SUITE_P(
    Inputs, EngineStreams,
    ::testing::Values(StreamCase{"Both", "clip_640x360.mp4", "", true, true},
                      StreamCase{"VideoIgnored", "clip_640x360.mp4", "vn=1", false, true},
                      StreamCase{"VideoIgnoredMarker", "clip_640x360.mp4", " VN = 1 <CRLF>", false,
                                 true},
                      StreamCase{"SoundIgnored", "clip_640x360.mp4", "an=1", true, false},
                      StreamCase{"NoSoundInTheInput", "clip_silent.mkv", "", true, false},
                      // A cover picture is not turned into a video.
                      StreamCase{"CoverPicture", "tone_cover.mp3", "", false, true}),
    [](const auto& row) { return row.param.name; });

} // namespace
} // namespace movara::media
