// The picture path's geometry: crop, scale to the frame size, bands around it and the
// display aspect, read back by ffprobe and by the media layer's frame reader.

#include "media/engine_harness.h"
#include "media/frame_reader.h"
#include "media/media_api.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace movara::media {
namespace {

struct Rect {
    int x, y, w, h;
};

struct GeometryCase {
    std::string name;
    std::string source;
    std::string crop; // option lines
    std::string frame_size;
    int pad_top, pad_bottom, pad_left, pad_right;
    std::string aspect;
    int want_width, want_height;
    std::string want_dar; // as ffprobe writes it
    std::vector<Rect> bands;
    Rect picture; // an area that must show the source, not the band colour
    int pad_color = 0;
};

void PrintTo(const GeometryCase& c, std::ostream* os) {
    *os << c.name;
}

// Mean of each colour channel over an area of an RGB picture.
std::array<double, 3> mean_rgb(const RgbPicture& p, const Rect& r) {
    std::array<double, 3> sum{};
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            for (int c = 0; c < 3; ++c) {
                sum[static_cast<size_t>(c)] += p.row(y)[x * 3 + c];
            }
        }
    }
    for (double& s : sum) {
        s /= static_cast<double>(r.w) * r.h;
    }
    return sum;
}

class EngineGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(EngineGeometry, WritesTheFrameSizeWithBandsAndAspect) {
    const GeometryCase& c = GetParam();
    test::TempDir dir;
    auto out_path = dir / "out.mp4";
    OutputOptions out;
    out.video_codec = "libx264";
    out.audio_codec = "libfaac";
    out.frame_size = c.frame_size;
    out.pad_top = c.pad_top;
    out.pad_bottom = c.pad_bottom;
    out.pad_left = c.pad_left;
    out.pad_right = c.pad_right;
    out.pad_color = c.pad_color;
    out.aspect = c.aspect;
    out.extended_options = c.crop;
    auto info = test::convert(test::fixture(c.source), {}, out_path, out);
    ASSERT_TRUE(info.finished) << info.error_text;

    auto probed = test::ffprobe(out_path);
    const test::ProbedStream* video = probed.stream("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->width, c.want_width);
    EXPECT_EQ(video->height, c.want_height);
    EXPECT_EQ(video->display_aspect_ratio, c.want_dar);

    // Bands in the colour asked for, the picture itself elsewhere: ffprobe's signal
    // statistics on the luma, the frame reader on RGB.
    for (const Rect& band : c.bands) {
        for (double luma : test::ffprobe_luma(out_path, band.x, band.y, band.w, band.h)) {
            if (c.pad_color == 0) {
                EXPECT_LE(luma, 18.0) << "band at " << band.x << "," << band.y;
            }
        }
    }
    auto reader = media_api().create_frame_reader();
    ASSERT_TRUE(reader->open(out_path.string())) << reader->last_error();
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(reader->decode_next_frame());
    }
    RgbPicture frame = reader->picture();
    ASSERT_EQ(frame.width, c.want_width);
    ASSERT_EQ(frame.height, c.want_height);
    int want_r = (c.pad_color >> 16) & 0xFF, want_g = (c.pad_color >> 8) & 0xFF,
        want_b = c.pad_color & 0xFF;
    for (const Rect& band : c.bands) {
        auto rgb = mean_rgb(frame, band);
        EXPECT_NEAR(rgb[0], want_r, 12) << "band at " << band.x << "," << band.y;
        EXPECT_NEAR(rgb[1], want_g, 12) << "band at " << band.x << "," << band.y;
        EXPECT_NEAR(rgb[2], want_b, 12) << "band at " << band.x << "," << band.y;
    }
    auto inside = mean_rgb(frame, c.picture);
    EXPECT_GT(inside[0] + inside[1] + inside[2], 90.0) << "the picture area is dark";
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, EngineGeometry,
    ::testing::Values(
        // 640x360 fitted into 320x240: 320x180 with 30-pixel bands above and below.
        GeometryCase{"Letterbox",
                     "clip_640x360.mp4",
                     "",
                     "320x180",
                     30,
                     30,
                     -1,
                     -1,
                     "1.33333333333333",
                     320,
                     240,
                     "4:3",
                     {{0, 0, 320, 28}, {0, 212, 320, 28}},
                     {0, 40, 320, 160}},
        // 480x480 fitted into 320x240: 240x240 with 40-pixel bands left and right.
        GeometryCase{"Pillarbox",
                     "clip_silent.mkv",
                     "",
                     "240x240",
                     0,
                     0,
                     40,
                     40,
                     "1.33333333333333",
                     320,
                     240,
                     "4:3",
                     {{0, 0, 38, 240}, {282, 0, 38, 240}},
                     {50, 0, 220, 240}},
        // Margins cut off and nothing scaled: the written picture is what is left.
        GeometryCase{"CropOnly",
                     "clip_640x360.mp4",
                     "croptop=20\r\ncropbottom=40\r\ncropleft=100\r\ncropright=100\r\n",
                     "",
                     -1,
                     -1,
                     -1,
                     -1,
                     "",
                     440,
                     300,
                     "22:15",
                     {},
                     {0, 0, 440, 300}},
        // A 4:3 middle cut out of 16:9 and scaled down, the aspect as N:M.
        GeometryCase{"CropAndScale",
                     "clip_640x360.mp4",
                     "cropleft=80<CRLF>cropright=80",
                     "320x240",
                     -1,
                     -1,
                     -1,
                     -1,
                     "4:3",
                     320,
                     240,
                     "4:3",
                     {},
                     {0, 0, 320, 240}},
        // An odd size left by the crop loses a pixel rather than failing the encoder.
        GeometryCase{"OddCropEvened",
                     "clip_640x360.mp4",
                     "cropleft=1\r\ncroptop=1",
                     "",
                     -1,
                     -1,
                     -1,
                     -1,
                     "",
                     638,
                     358,
                     "319:179",
                     {},
                     {0, 0, 638, 358}},
        // A non-square pixel shape: 16:9 shown from 352x288.
        GeometryCase{"Anamorphic",
                     "clip_640x360.mp4",
                     "",
                     "352x288",
                     -1,
                     -1,
                     -1,
                     -1,
                     "16:9",
                     352,
                     288,
                     "16:9",
                     {},
                     {0, 0, 352, 288}},
        // Bands of another colour where one is asked for.
        GeometryCase{"RedBands",
                     "clip_640x360.mp4",
                     "",
                     "320x180",
                     30,
                     30,
                     -1,
                     -1,
                     "4:3",
                     320,
                     240,
                     "4:3",
                     {{0, 0, 320, 28}, {0, 212, 320, 28}},
                     {0, 40, 320, 160},
                     0xFF0000}),
    [](const auto& row) { return row.param.name; });

} // namespace
} // namespace movara::media
