// Sources as phones, cameras and DVDs make them: pictures turned by a display matrix,
// deep and full-colour pictures, sound that ends before the pictures, interlaced
// fields. ffprobe reads back what the engine wrote.

#include "media/engine_harness.h"
#include "media/ff/orientation.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>
#include <array>
#include <cstdlib>

namespace movara::media {
namespace {

namespace fs = std::filesystem;

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

struct RotationCase {
    std::string source;
    int want_width, want_height;
    Corner red; // where the stored top-left corner (red) must land
};

void PrintTo(const RotationCase& c, std::ostream* os) {
    *os << c.source;
}

class EngineRotation : public ::testing::TestWithParam<RotationCase> {};

// The fixtures are tagged with the display matrices the ffmpeg command writes for
// "rotate" 90, 180 and 270; its own automatic rotation puts the corner where these
// cases expect it.
TEST_P(EngineRotation, WritesThePictureUprightWithoutARotationOfItsOwn) {
    const RotationCase& c = GetParam();
    test::TempDir dir;
    OutputOptions out;
    out.video_codec = "libx264";
    auto info = test::convert(test::fixture(c.source), {}, dir / "out.mp4", out);
    ASSERT_TRUE(info.finished) << info.error_text;
    auto probed = test::ffprobe(dir / "out.mp4");
    const auto* video = probed.stream("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->width, c.want_width);
    EXPECT_EQ(video->height, c.want_height);
    EXPECT_EQ(test::ffprobe_rotation(dir / "out.mp4"), "") << "the output is turned again";

    // Red is brighter than the blue around it.
    const int w = c.want_width;
    const int h = c.want_height;
    const std::array<std::pair<Corner, std::array<int, 2>>, 4> corners = {{
        {Corner::TopLeft, {8, 8}},
        {Corner::TopRight, {w - 28, 8}},
        {Corner::BottomLeft, {8, h - 28}},
        {Corner::BottomRight, {w - 28, h - 28}},
    }};
    for (const auto& [corner, at] : corners) {
        auto luma = test::ffprobe_luma(dir / "out.mp4", at[0], at[1], 20, 20);
        ASSERT_FALSE(luma.empty());
        if (corner == c.red) {
            EXPECT_GT(luma.front(), 60) << "no red in the corner where it belongs";
        } else {
            EXPECT_LT(luma.front(), 50) << "red in corner " << static_cast<int>(corner);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tagged, EngineRotation,
    ::testing::Values(RotationCase{"rotated_90.mp4", 360, 640, Corner::BottomLeft},
                      RotationCase{"rotated_180.mp4", 640, 360, Corner::BottomRight},
                      RotationCase{"rotated_270.mp4", 360, 640, Corner::TopRight}),
    [](const auto& row) { return row.param.source.substr(0, row.param.source.find('.')); });

// A crop is taken from the upright picture: the red corner of rotated_90.mp4 lies at
// the bottom left, so cutting 100 pixels off the bottom removes it.
TEST(EngineRotation, CropsTheUprightPicture) {
    test::TempDir dir;
    OutputOptions out;
    out.video_codec = "libx264";
    out.extended_options = "cropbottom=100";
    auto info = test::convert(test::fixture("rotated_90.mp4"), {}, dir / "out.mp4", out);
    ASSERT_TRUE(info.finished) << info.error_text;
    auto probed = test::ffprobe(dir / "out.mp4");
    const auto* video = probed.stream("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->width, 360);
    EXPECT_EQ(video->height, 540);
    auto luma = test::ffprobe_luma(dir / "out.mp4", 8, 540 - 28, 20, 20);
    ASSERT_FALSE(luma.empty());
    EXPECT_LT(luma.front(), 50) << "the crop was taken before the picture was turned";
}

// Display matrices as phones and editing programs write them, mirrored ones included,
// against the filters the ffmpeg command inserts for them.
TEST(Orientation, FollowsTheDisplayMatrix) {
    struct Case {
        double angle; // clockwise, as av_display_rotation_set takes it
        bool hflip;
        std::string filters;
        int degrees;
        bool mirrored;
    };
    for (const Case& c :
         {Case{0, false, "", 0, false}, Case{90, false, "transpose=dir=clock", 90, false},
          Case{-90, false, "transpose=dir=cclock", 270, false},
          Case{180, false, "hflip,vflip", 180, false}, Case{0, true, "hflip", 0, true},
          Case{90, true, "transpose=dir=cclock_flip", 270, true},
          Case{-90, true, "transpose=dir=clock_flip", 90, true}}) {
        std::array<int32_t, 9> m{};
        av_display_rotation_set(m.data(), c.angle);
        if (c.hflip) {
            av_display_matrix_flip(m.data(), 1, 0);
        }
        Orientation o = orientation_of(m.data());
        EXPECT_EQ(orientation_filters(o), c.filters) << c.angle << (c.hflip ? " mirrored" : "");
        EXPECT_EQ(o.clockwise_degrees(), c.degrees) << c.angle;
        EXPECT_EQ(o.mirrored(), c.mirrored) << c.angle;
    }
    EXPECT_TRUE(orientation_of(static_cast<const int32_t*>(nullptr)).upright());
}

// Turning an RGB picture by hand (the frame hook and the frame reader) agrees with
// the filters: each corner goes where the filter would put it.
TEST(Orientation, TurnsRgbPicturesAsTheFiltersDo) {
    // 3 x 2 picture; the pixel at (x, y) holds the value 10 * y + x in red.
    std::array<uint8_t, 18> stored{};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            stored[static_cast<size_t>((y * 3 + x) * 3)] = static_cast<uint8_t>(10 * y + x);
        }
    }
    struct Case {
        Orientation o;
        int width, height;
        std::vector<int> reds; // upright rows from the top
    };
    for (const Case& c : {
             // clockwise: the bottom-left pixel comes to the top left
             Case{{true, false, true}, 2, 3, {10, 0, 11, 1, 12, 2}},
             // counter-clockwise: the top-right pixel comes to the top left
             Case{{true, true, false}, 2, 3, {2, 12, 1, 11, 0, 10}},
             Case{{false, true, true}, 3, 2, {12, 11, 10, 2, 1, 0}},
             Case{{false, true, false}, 3, 2, {2, 1, 0, 12, 11, 10}},
         }) {
        RgbPicture out;
        turn_upright(stored.data(), 3, 2, 9, c.o, out);
        ASSERT_EQ(out.width, c.width);
        ASSERT_EQ(out.height, c.height);
        std::vector<int> reds;
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                reds.push_back(out.row(y)[x * 3]);
            }
        }
        EXPECT_EQ(reds, c.reds) << orientation_filters(c.o);
    }
}

struct DepthCase {
    std::string source;
    std::string codec;
    std::string profile, level;           // asked for; empty = none
    std::string want_profile, want_level; // as ffprobe names them; empty = not checked
};

void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.source << " " << c.codec << " " << c.profile;
}

class EngineDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(EngineDepth, WritesEightBitFourTwoZeroAtTheAskedProfile) {
    const DepthCase& c = GetParam();
    test::TempDir dir;
    OutputOptions out;
    out.video_codec = c.codec;
    out.audio_codec = "libfaac";
    out.frame_size = "320x240";
    out.video_profile = c.profile;
    out.video_level = c.level;
    auto info = test::convert(test::fixture(c.source), {}, dir / "out.mp4", out);
    ASSERT_TRUE(info.finished) << info.error_text;
    EXPECT_EQ(test::ffprobe_stream_value(dir / "out.mp4", "v", "pix_fmt"), "yuv420p");
    if (!c.want_profile.empty()) {
        EXPECT_EQ(test::ffprobe_stream_value(dir / "out.mp4", "v", "profile"), c.want_profile);
    }
    if (!c.want_level.empty()) {
        EXPECT_EQ(test::ffprobe_stream_value(dir / "out.mp4", "v", "level"), c.want_level);
    }
}

std::vector<DepthCase> depth_cases() {
    std::vector<DepthCase> cases;
    for (const char* source :
         {"depth_yuv420p10le.mkv", "depth_yuv422p10le.mkv", "depth_yuv444p10le.mkv"}) {
        cases.push_back({source, "libx264", "baseline", "3.0", "Constrained Baseline", "30"});
        cases.push_back({source, "libx264", "high", "4.1", "High", "41"});
        // No constraint: x264 picks its profile, but from 8-bit 4:2:0 pictures.
        cases.push_back({source, "libx264", "", "", "", ""});
        cases.push_back({source, "mpeg4", "", "", "", ""});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(DeepSources, EngineDepth, ::testing::ValuesIn(depth_cases()),
                         [](const auto& row) {
                             std::string name =
                                 row.param.source.substr(6, 9) + "_" + row.param.codec + "_" +
                                 (row.param.profile.empty() ? "free" : row.param.profile);
                             for (char& ch : name) {
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

// An output that asks for more keeps it: the way a future 10-bit profile is served.
TEST(EngineDepth, AskedPixelFormatIsKept) {
    test::TempDir dir;
    OutputOptions out;
    out.video_codec = "libx264";
    out.extended_options = "pix_fmt=yuv420p10le";
    auto info = test::convert(test::fixture("depth_yuv420p10le.mkv"), {}, dir / "out.mkv", out);
    ASSERT_TRUE(info.finished) << info.error_text;
    EXPECT_EQ(test::ffprobe_stream_value(dir / "out.mkv", "v", "pix_fmt"), "yuv420p10le");
}

// DV interleaves sound into every picture's frame; a source whose sound ends half a
// second early is made up with silence to the end of its pictures.
TEST(EngineSoundShort, DvPadsTheSoundToThePicturesEnd) {
    test::TempDir dir;
    OutputOptions out;
    out.video_codec = "dvvideo";
    out.audio_codec = "pcm_s16le";
    out.sample_rate = 48000;
    out.channels = 2;
    auto info = test::convert(test::fixture("sound_short.mkv"), {}, dir / "out.dv", out);
    ASSERT_TRUE(info.finished) << info.error_text;
    auto packets = test::ffprobe_packet_times(dir / "out.dv", "v");
    ASSERT_EQ(packets.size(), 25u) << "every picture of the second is written";
    auto sound = test::ffprobe_packet_times(dir / "out.dv", "a");
    ASSERT_FALSE(sound.empty());
    EXPECT_GE(sound.back(), 0.95) << "the sound reaches the last picture";
}

// Other containers take sound that ends early as it is.
TEST(EngineSoundShort, OtherContainersKeepTheSoundAsItIs) {
    test::TempDir dir;
    OutputOptions out;
    out.video_codec = "mpeg4";
    out.audio_codec = "libmp3lame";
    auto info = test::convert(test::fixture("sound_short.mkv"), {}, dir / "out.avi", out);
    ASSERT_TRUE(info.finished) << info.error_text;
    auto sound = test::ffprobe_packet_times(dir / "out.avi", "a");
    ASSERT_FALSE(sound.empty());
    EXPECT_LT(sound.back(), 0.7);
}

// Asked for silence where the input has none (the parts of a merge), the engine writes
// sound as long as the pictures, at the output's rate and channels or 44.1 kHz stereo
// where it leaves them open; a sound that ends early is made up to the pictures' end.
TEST(EngineSoundShort, SilenceWhereTheInputHasNone) {
    const struct {
        const char* source;
        bool asked;
        int rate, channels; // asked of the output; -1 = open
        const char* want_rate;
        const char* want_channels; // empty: no sound stream at all
    } rows[] = {
        {"clip_silent.mkv", false, -1, -1, "", ""},
        {"clip_silent.mkv", true, -1, -1, "44100", "2"},
        {"clip_silent.mkv", true, 22050, 1, "22050", "1"},
        {"sound_short.mkv", true, 48000, 2, "48000", "2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.source) + (row.asked ? " asked" : " not asked"));
        test::TempDir dir;
        OutputOptions out;
        out.video_codec = "libx264";
        out.audio_codec = "aac";
        out.sample_rate = row.rate;
        out.channels = row.channels;
        out.silence_without_audio = row.asked;
        auto info = test::convert(test::fixture(row.source), {}, dir / "out.mp4", out);
        ASSERT_TRUE(info.finished) << info.error_text;
        auto sound = test::ffprobe_packet_times(dir / "out.mp4", "a");
        if (*row.want_channels == '\0') {
            EXPECT_TRUE(sound.empty());
            continue;
        }
        const auto pictures = test::ffprobe_packet_times(dir / "out.mp4", "v");
        ASSERT_FALSE(pictures.empty());
        ASSERT_FALSE(sound.empty());
        EXPECT_NEAR(sound.front(), 0.0, 0.05);
        EXPECT_GE(sound.back(), *std::max_element(pictures.begin(), pictures.end()) - 0.05)
            << "the sound reaches the last picture";
        EXPECT_EQ(test::ffprobe_stream_value(dir / "out.mp4", "a", "sample_rate"), row.want_rate);
        EXPECT_EQ(test::ffprobe_stream_value(dir / "out.mp4", "a", "channels"), row.want_channels);
    }
}

// Interlaced PAL into progressive outputs: the fields are woven into whole pictures,
// so that FFmpeg's interlace detector finds no combing left. DV keeps its fields.
TEST(EngineInterlaced, DeinterlacesIntoProgressiveOutputs) {
    const fs::path source = test::fixture("interlaced_tff.mpg");
    auto before = test::ffprobe_fields(source);
    ASSERT_GT(before.interlaced, before.progressive) << "the fixture is not combed";

    test::TempDir dir;
    OutputOptions out;
    out.video_codec = "libx264";
    auto info = test::convert(source, {}, dir / "out.mp4", out);
    ASSERT_TRUE(info.finished) << info.error_text;
    EXPECT_EQ(test::ffprobe_frame_count(dir / "out.mp4"), 25) << "one picture per frame";
    auto after = test::ffprobe_fields(dir / "out.mp4");
    // The detector mistakes a few woven-looking pictures of the moving pattern; left
    // combed, every picture would count as interlaced.
    EXPECT_GT(after.progressive, 4 * after.interlaced)
        << after.interlaced << " combed, " << after.progressive << " progressive";
}

} // namespace
} // namespace movara::media
