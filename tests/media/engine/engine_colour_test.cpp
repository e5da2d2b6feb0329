// The colour of what the engine writes: sources tagged and untagged as devices make
// them, converted the way the catalogue's profiles ask, and each output looked at as
// a player shows it (its own tags honoured, or its size's guess where the container
// has none) against the same look at the source.
//
// Tolerances: an SDR picture's quadrants within 10 levels per channel of the
// source's (a wrong matrix moves saturated colours by 20 to 40, a wrong range by
// about 20); an HDR picture made SDR keeps each quadrant's hue within 12 degrees,
// its saturation at 0.6 or more and its brightness at 0.45 or more (a picture that
// was never tone-mapped shows 0.38 to 0.56 saturation); an HDR picture kept as HDR
// is compared in its own curve and primaries, within 10 levels.

#include "media/engine_harness.h"
#include "media/test_sources.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace movara::media {
namespace {

using test::SourceShape;

enum class Look {
    Same,       // what the source shows
    ToneMapped, // the scene's colours in SDR
    HdrKept,    // the source's HDR picture
};

struct ColourCase {
    std::string name;
    SourceShape source;
    std::string output; // file name; the extension chooses the container
    std::string video_codec;
    std::string video_preset;
    std::string frame_size;
    int pad_top = 0, pad_bottom = 0, pad_left = 0, pad_right = 0;
    std::string aspect;
    std::string lines;       // extended options
    bool frame_hook = false; // the pictures go through the frame hook as RGB
    Look look = Look::Same;
    int bit_depth = 8;
    // What ffprobe reads: range, matrix, primaries, transfer; all "unknown" for a
    // container that carries none.
    std::array<std::string, 4> tags;
    bool mastering = false;
};

void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.name;
}

std::string test_name(const ::testing::TestParamInfo<ColourCase>& info) {
    std::string name;
    for (char ch : info.param.name) {
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
}

SourceShape shape(const std::string& file, int w, int h, const std::string& rate,
                  const std::string& picture, std::vector<std::string> args) {
    SourceShape s;
    s.file = file;
    s.width = w;
    s.height = h;
    s.rate = rate;
    s.picture = picture;
    s.args = std::move(args);
    return s;
}

ColourCase row(const std::string& name, SourceShape source, const std::string& output,
               const std::string& codec, const std::string& preset, const std::string& size) {
    ColourCase c;
    c.name = name;
    c.source = std::move(source);
    c.output = output;
    c.video_codec = codec;
    c.video_preset = preset;
    c.frame_size = size;
    return c;
}

SourceShape webcam_mjpeg() {
    return shape("webcam.avi", 640, 480, "30", test::scene_as_yuv("bt601", "pc", "yuvj422p"),
                 {"-c:v", "mjpeg", "-q:v", "2"});
}

// Android phones record full range and label HD pictures with BT.601's matrix.
SourceShape android_full_range() {
    return shape("android.mp4", 1280, 720, "30", test::scene_as_yuv("bt601", "pc", "yuvj420p"),
                 {"-c:v", "libx264", "-preset", "ultrafast", "-color_range", "pc", "-colorspace",
                  "smpte170m", "-color_primaries", "bt709", "-color_trc", "bt709"});
}

SourceShape untagged_mpeg2(const std::string& file, int w, int h, const std::string& rate,
                           const std::string& matrix) {
    return shape(file, w, h, rate, test::scene_as_yuv(matrix, "tv", "yuv420p"),
                 {"-c:v", "mpeg2video", "-q:v", "2"});
}

SourceShape untagged_h264(const std::string& file, int w, int h) {
    return shape(file, w, h, "25", test::scene_as_yuv("bt709", "tv", "yuv420p"),
                 {"-c:v", "libx264", "-preset", "ultrafast"});
}

SourceShape iphone_hlg() {
    return shape("hlg.mov", 1280, 720, "30", test::scene_as_hdr(18),
                 {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error",
                  "-tag:v", "hvc1", "-color_range", "tv", "-colorspace", "bt2020nc",
                  "-color_primaries", "bt2020", "-color_trc", "arib-std-b67"});
}

SourceShape hdr10_pq() {
    return shape("hdr10.mkv", 1280, 720, "25", test::scene_as_hdr(16),
                 {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", test::kHdr10X265Params,
                  "-color_range", "tv", "-colorspace", "bt2020nc", "-color_primaries", "bt2020",
                  "-color_trc", "smpte2084"});
}

const std::array<std::string, 4> kBt709 = {"tv", "bt709", "bt709", "bt709"};
const std::array<std::string, 4> kNtsc = {"tv", "smpte170m", "smpte170m", "smpte170m"};
const std::array<std::string, 4> kPal = {"tv", "bt470bg", "bt470bg", "bt709"};
const std::array<std::string, 4> kUntagged = {"unknown", "unknown", "unknown", "unknown"};

std::vector<ColourCase> colour_cases() {
    std::vector<ColourCase> cases;
    auto add = [&cases](ColourCase c) { cases.push_back(std::move(c)); };
    {
        ColourCase c = row("full-range webcam MJPEG to H.264", webcam_mjpeg(), "webcam.mp4",
                           "libx264", "libx264-default", "640x480");
        c.tags = kNtsc;
        add(c);
    }
    {
        ColourCase c = row("full-range BT.601 phone HD to H.264 720p", android_full_range(),
                           "android.mkv", "libx264", "libx264-default", "1280x720");
        c.tags = kBt709;
        add(c);
    }
    {
        ColourCase c = row("untagged NTSC DVD to 720p",
                           untagged_mpeg2("dvd_ntsc.mpg", 720, 480, "30000/1001", "bt601"),
                           "dvd_ntsc.mp4", "libx264", "libx264-default", "1080x720");
        c.pad_left = c.pad_right = 100;
        c.aspect = "1.77777777777778";
        c.tags = kBt709;
        add(c);
    }
    {
        ColourCase c =
            row("untagged PAL DVD to 720p", untagged_mpeg2("dvd_pal.mpg", 720, 576, "25", "bt470"),
                "dvd_pal.mkv", "libx264", "libx264-default", "900x720");
        c.pad_left = c.pad_right = 190;
        c.aspect = "1.77777777777778";
        c.tags = kBt709;
        add(c);
    }
    {
        // The catalogue's default profile, "MP4 H.264 Video".
        ColourCase c =
            row("untagged 720p to the default 640x480", untagged_h264("hd720.mkv", 1280, 720),
                "hd720.mp4", "libx264", "libx264-default", "640x360");
        c.pad_top = c.pad_bottom = 60;
        c.aspect = "1.33333333333333";
        c.tags = kNtsc;
        add(c);
    }
    {
        ColourCase c = row("untagged 1080p to PAL MPEG-2", untagged_h264("hd1080.mp4", 1920, 1080),
                           "hd1080.mpg", "mpeg2video", "", "720x408");
        c.pad_top = c.pad_bottom = 84;
        c.aspect = "1.33333333333333";
        c.tags = kPal;
        add(c);
    }
    {
        // AVI carries no colour tags: players go by the size.
        ColourCase c = row("untagged 1080p into AVI", untagged_h264("hd1080.mp4", 1920, 1080),
                           "hd1080.avi", "libxvid", "", "640x360");
        c.pad_top = c.pad_bottom = 60;
        c.aspect = "1.33333333333333";
        c.tags = kUntagged;
        add(c);
    }
    {
        ColourCase c = row("HLG to an SDR device", iphone_hlg(), "hlg.mp4", "libx264",
                           "libx264-default", "640x360");
        c.pad_top = c.pad_bottom = 60;
        c.aspect = "1.33333333333333";
        c.look = Look::ToneMapped;
        c.tags = kNtsc;
        add(c);
    }
    {
        ColourCase c =
            row("PQ to H.264 720p", hdr10_pq(), "pq.mp4", "libx264", "libx264-default", "1280x720");
        c.look = Look::ToneMapped;
        c.tags = kBt709;
        add(c);
    }
    {
        ColourCase c = row("PQ to HEVC keeps HDR10", hdr10_pq(), "pq_hevc.mkv", "libx265",
                           "libx265-default", "1280x720");
        c.look = Look::HdrKept;
        c.bit_depth = 10;
        c.tags = {"tv", "bt2020nc", "bt2020", "smpte2084"};
        c.mastering = true;
        add(c);
    }
    {
        ColourCase c = row("PQ to HEVC asked for 8-bit is SDR", hdr10_pq(), "pq_hevc8.mp4",
                           "libx265", "libx265-default", "1280x720");
        c.lines = "pix_fmt=yuv420p";
        c.look = Look::ToneMapped;
        c.tags = kBt709;
        add(c);
    }
    {
        // Effects: the hook's RGB is made with the source's own matrix and range.
        ColourCase c = row("full-range webcam through the frame hook", webcam_mjpeg(),
                           "webcam_hook.mp4", "libx264", "libx264-default", "640x480");
        c.frame_hook = true;
        c.tags = kNtsc;
        add(c);
    }
    {
        ColourCase c = row("PQ through the frame hook to H.264", hdr10_pq(), "pq_hook.mp4",
                           "libx264", "libx264-default", "1280x720");
        c.frame_hook = true;
        c.look = Look::ToneMapped;
        c.tags = kBt709;
        add(c);
    }
    return cases;
}

class EngineColour : public ::testing::TestWithParam<ColourCase> {
protected:
    static void SetUpTestSuite() { sources_ = new test::TempDir; }
    static void TearDownTestSuite() {
        delete sources_;
        sources_ = nullptr;
    }
    static test::TempDir* sources_;
};

test::TempDir* EngineColour::sources_ = nullptr;

TEST_P(EngineColour, OutputShowsTheSourcesColoursAndSaysSo) {
    const ColourCase& c = GetParam();
    const auto source = test::make_source(sources_->path(), c.source);
    ASSERT_FALSE(source.empty());
    test::TempDir dir;
    const auto out_path = dir / c.output;
    OutputOptions out;
    out.video_codec = c.video_codec;
    out.video_preset = c.video_preset;
    out.frame_size = c.frame_size;
    out.pad_top = c.pad_top;
    out.pad_bottom = c.pad_bottom;
    out.pad_left = c.pad_left;
    out.pad_right = c.pad_right;
    out.aspect = c.aspect;
    out.extended_options = c.lines;
    out.frame_hook = c.frame_hook;
    test::RecordingListener listener;
    const auto info = test::convert(source, {}, out_path, out, &listener);
    ASSERT_TRUE(info.finished) << info.error_text;
    EXPECT_EQ(listener.hook_count() > 0, c.frame_hook);

    const test::StreamColour written = test::probe_colour(out_path);
    ASSERT_TRUE(written.ok);
    EXPECT_EQ(written.bit_depth(), c.bit_depth) << written.pix_fmt;
    EXPECT_EQ((std::array<std::string, 4>{written.range, written.matrix, written.primaries,
                                          written.transfer}),
              c.tags);
    EXPECT_EQ(written.mastering, c.mastering);

    const test::StreamColour shown = test::probe_colour(source);
    const test::PlayerColour source_colour = test::player_colour(shown);
    const test::PlayerColour output_colour = test::player_colour(written);
    switch (c.look) {
    case Look::Same: {
        const auto want = test::player_quadrants(source, source_colour);
        const auto got = test::player_quadrants(out_path, output_colour);
        ASSERT_EQ(got.size(), 4u);
        EXPECT_LE(test::largest_difference(want, got), 10);
        break;
    }
    case Look::HdrKept: {
        const auto want = test::player_quadrants(source, source_colour, 9, source_colour.transfer);
        const auto got = test::player_quadrants(out_path, output_colour, 9, output_colour.transfer);
        ASSERT_EQ(got.size(), 4u);
        EXPECT_LE(test::largest_difference(want, got), 10);
        break;
    }
    case Look::ToneMapped: {
        const auto got = test::player_quadrants(out_path, output_colour);
        ASSERT_EQ(got.size(), 4u);
        for (size_t i = 0; i < got.size(); ++i) {
            const test::Hsv want = test::hsv_of(test::kScene[i]);
            const test::Hsv have = test::hsv_of(got[i]);
            EXPECT_LE(test::hue_distance(want.h, have.h), 12) << "quadrant " << i;
            EXPECT_GE(have.s, 0.6) << "quadrant " << i;
            EXPECT_GE(have.v, 0.45) << "quadrant " << i;
        }
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, EngineColour, ::testing::ValuesIn(colour_cases()), test_name);

} // namespace
} // namespace movara::media
