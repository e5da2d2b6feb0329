// The frame hook: every decoded picture at source size, before crop and scale, and
// what it paints reaches the output.

#include "media/engine_harness.h"
#include "media/frame_reader.h"
#include "media/media_api.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace movara::media {
namespace {

// Runs real conversions with the frame hook set and checks both directions: what the hook is given
// (number of calls, picture size, thread) and what becomes of pixels it overwrites. Each test sets
// the listener's on_hook before test::convert, and reads the listener or the written file only
// after that call returns. Painted results are read back through ffprobe's luma values and the
// frame reader. The painting helper writes straight into the hooked picture's rows and does not
// clip, so a rectangle must lie inside the picture.
void paint(const RgbPictureView& p, int x0, int y0, int w, int h, uint8_t value) {
    for (int y = y0; y < y0 + h; ++y) {
        // Three bytes a pixel, all set to the same value, so only greys from black (0) to white
        // (255) can be painted.
        std::memset(p.row(y) + x0 * 3, value, static_cast<size_t>(w) * 3);
    }
}

struct HookCase {
    std::string name;
    std::string source;
    bool hook;
    // At 0 the thread count and size checks are skipped too, as there is nothing to compare.
    int want_calls; // pictures the hook sees
    int want_width, want_height;
};

void PrintTo(const HookCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineHookCalls : public ::testing::TestWithParam<HookCase> {};

TEST_P(EngineHookCalls, SeesEveryDecodedPictureAtSourceSizeOnOneThread) {
    const HookCase& c = GetParam();
    test::TempDir dir;
    OutputOptions out;
    out.video_codec = "mpeg4";
    out.audio_codec = "libmp3lame";
    out.frame_size = "160x120"; // the hook still gets the source's size
    out.frame_hook = c.hook;
    out.tag = 7;
    test::RecordingListener listener;
    std::thread::id caller = std::this_thread::get_id();
    bool on_caller_thread = false;
    listener.on_hook = [&](int, const RgbPictureView&) {
        // Once true it stays true, so a single call on the caller's thread fails the test even if
        // later calls come from another one.
        on_caller_thread = on_caller_thread || std::this_thread::get_id() == caller;
    };
    auto info = test::convert(test::fixture(c.source), {}, dir / "out.avi", out, &listener);
    ASSERT_TRUE(info.finished) << info.error_text;
    EXPECT_EQ(listener.hook_count(), c.want_calls);
    EXPECT_FALSE(on_caller_thread);
    if (c.want_calls > 0) {
        EXPECT_EQ(listener.hook_threads().size(), 1u) << "the hook ran on several threads";
        // One entry is expected for 50 or 60 calls, so the list holds sizes without repeats; a
        // picture handed over at 160x120 would add a second.
        EXPECT_EQ(listener.hook_sizes(),
                  (std::vector<std::pair<int, int>>{{c.want_width, c.want_height}}));
    }
}

// Off reads the same clip as Wide, so the hook option alone takes the calls from 50 to 0.
INSTANTIATE_TEST_SUITE_P(Hook, EngineHookCalls,
                         ::testing::Values(HookCase{"Wide", "clip_640x360.mp4", true, 50, 640, 360},
                                           HookCase{"Ntsc", "clip_ntsc.avi", true, 60, 320, 240},
                                           HookCase{"Off", "clip_640x360.mp4", false, 0, 0, 0}),
                         [](const auto& row) { return row.param.name; });

TEST(EngineHook, PaintedPicturesReachTheOutput) {
    test::TempDir dir;
    auto out_path = dir / "white.mp4";
    OutputOptions out;
    out.video_codec = "libx264";
    out.audio_codec = "libfaac";
    out.frame_size = "320x180";
    out.frame_hook = true;
    test::RecordingListener listener;
    listener.on_hook = [](int, const RgbPictureView& p) { paint(p, 0, 0, p.width, p.height, 255); };
    auto info = test::convert(test::fixture("clip_640x360.mp4"), {}, out_path, out, &listener);
    ASSERT_TRUE(info.finished) << info.error_text;

    auto lumas = test::ffprobe_luma(out_path);
    // The count has to hold first: with an empty list the loop below would pass without checking a
    // picture.
    ASSERT_EQ(lumas.size(), 50u);
    for (double luma : lumas) {
        EXPECT_GE(luma, 230.0); // white is 235 in the limited range
    }
    auto reader = media_api().create_frame_reader();
    ASSERT_TRUE(reader->open(out_path.string()));
    ASSERT_TRUE(reader->decode_next_frame());
    RgbPicture first = reader->picture();
    for (uint8_t v : first.pixels) {
        ASSERT_GE(v, 240);
    }
}

// The crop comes after the hook, in source pixels: margins painted white and cut off
// leave a black picture; a margin cut 8 pixels short leaves a white edge.
struct CropCase {
    std::string name;
    int cut_left, cut_right, cut_top, cut_bottom;
    int white_columns_left; // how many columns of the output stay white
};

void PrintTo(const CropCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineHookCrop : public ::testing::TestWithParam<CropCase> {};

TEST_P(EngineHookCrop, CutsTheMarginsOfTheHookedPicture) {
    const CropCase& c = GetParam();
    constexpr int kLeft = 64, kRight = 96, kTop = 40, kBottom = 20; // painted white
    test::TempDir dir;
    auto out_path = dir / "crop.avi";
    OutputOptions out;
    out.video_codec = "mpeg4";
    out.audio_codec = "libmp3lame";
    out.video_bitrate = 4000000;
    out.frame_hook = true;
    out.extended_options = "croptop=" + std::to_string(c.cut_top) +
                           "\r\ncropbottom=" + std::to_string(c.cut_bottom) +
                           "\r\ncropleft=" + std::to_string(c.cut_left) +
                           "\r\ncropright=" + std::to_string(c.cut_right) + "\r\n";
    test::RecordingListener listener;
    listener.on_hook = [](int, const RgbPictureView& p) {
        // Black goes on first, over everything; painted last it would wipe out the margins. What
        // stays black is 640-64-96 = 480 by 360-40-20 = 300 pixels.
        paint(p, 0, 0, p.width, p.height, 0);
        paint(p, 0, 0, kLeft, p.height, 255);
        paint(p, p.width - kRight, 0, kRight, p.height, 255);
        paint(p, 0, 0, p.width, kTop, 255);
        paint(p, 0, p.height - kBottom, p.width, kBottom, 255);
    };
    auto info = test::convert(test::fixture("clip_640x360.mp4"), {}, out_path, out, &listener);
    ASSERT_TRUE(info.finished) << info.error_text;

    auto reader = media_api().create_frame_reader();
    ASSERT_TRUE(reader->open(out_path.string()));
    ASSERT_TRUE(reader->decode_next_frame());
    RgbPicture p = reader->picture();
    // For LeftShortBy8 this is 640-56-96 = 488. Without a scaled frame size, the crop alone
    // decides the output size.
    ASSERT_EQ(p.width, 640 - c.cut_left - c.cut_right);
    ASSERT_EQ(p.height, 360 - c.cut_top - c.cut_bottom);
    auto column_mean = [&p](int x) {
        double sum = 0;
        for (int y = 0; y < p.height; ++y) {
            // The middle byte of each pixel is enough, since the hook paints all three channels
            // alike.
            sum += p.row(y)[x * 3 + 1];
        }
        return sum / p.height;
    };
    for (int x = 0; x < p.width; ++x) {
        // Two columns on each side of the edge go unchecked, as lossy coding blurs it. With 8
        // white columns, 0 to 5 must be bright, 6 to 9 are skipped and 10 onwards must be dark;
        // with 0, this branch is never taken.
        if (x < c.white_columns_left - 2) {
            EXPECT_GT(column_mean(x), 200) << "column " << x;
        } else if (x >= c.white_columns_left + 2) {
            EXPECT_LT(column_mean(x), 40) << "column " << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Hook, EngineHookCrop,
                         ::testing::Values(CropCase{"Exact", 64, 96, 40, 20, 0},
                                           CropCase{"LeftShortBy8", 56, 96, 40, 20, 8}),
                         [](const auto& row) { return row.param.name; });

} // namespace
} // namespace movara::media
