// Clips: a start offset as a fast seek on the input or as an exact skip on the
// output, and a recording time; the output must start at time 0 with the picture of
// the start offset and last the recording time.

#include "media/engine_harness.h"
#include "media/frame_reader.h"
#include "media/media_api.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>

namespace movara::media {
namespace {

// Pictures of the source at 25 a second; the start offset lands on picture 13.
constexpr int64_t kStartUs = 520000;
// At 40000 microseconds a picture this is 25 pictures, the count both tests expect.
constexpr int64_t kLengthUs = 1000000;
// 520000 / 40000 = 13, counted from 0. Change it together with the start offset.
constexpr int kStartPicture = 13;

// Mean absolute difference per colour byte, from 0 for equal pictures to 255 at most. Pictures of
// unequal size get 1e9, far beyond that range.
double mean_difference(const RgbPicture& a, const RgbPicture& b) {
    if (a.width != b.width || a.height != b.height) {
        return 1e9;
    }
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        sum += std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i]));
    }
    return sum / static_cast<double>(a.pixels.size());
}

// Decodes from the first picture on instead of seeking, so the reference does not depend on the
// kind of seek being tested. The checks are EXPECT because ASSERT cannot be used in a function
// that returns a value.
RgbPicture source_picture(int index) {
    auto reader = media_api().create_frame_reader();
    EXPECT_TRUE(reader->open(test::fixture("clip_640x360.mp4").string()));
    // Index 0 is the first picture, so picture 13 takes 14 decodes.
    for (int i = 0; i <= index; ++i) {
        EXPECT_TRUE(reader->decode_next_frame());
    }
    return reader->picture();
}

// Speed sets the offset on the input, Accuracy sets it on the output, and LengthOnly sets none and
// just limits the length.
enum class ClipMode { Speed, Accuracy, LengthOnly };

struct ClipCase {
    std::string name;
    ClipMode mode;
    std::string file;
    std::string vcodec, acodec;
};

void PrintTo(const ClipCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineClip : public ::testing::TestWithParam<ClipCase> {};

// Converts one second of the clip, then checks length, first timestamps and picture count, and
// finally which source picture the output opens with.
TEST_P(EngineClip, StartsAtZeroWithThePictureOfTheOffsetAndLastsTheRecordingTime) {
    const ClipCase& c = GetParam();
    test::TempDir dir;
    auto out_path = dir / c.file;
    InputOptions in;
    OutputOptions out;
    out.video_codec = c.vcodec;
    out.audio_codec = c.acodec;
    // A generous rate for this size, so that coding loss stays small beside the difference between
    // the candidate pictures.
    out.video_bitrate = 3000000;
    out.recording_time_us = kLengthUs;
    if (c.mode == ClipMode::Speed) {
        in.start_offset_us = kStartUs;
    } else if (c.mode == ClipMode::Accuracy) {
        out.start_offset_us = kStartUs;
    }
    test::RecordingListener listener;
    auto info = test::convert(test::fixture("clip_640x360.mp4"), in, out_path, out, &listener);
    ASSERT_TRUE(info.finished) << info.error_text;

    auto probed = test::ffprobe(out_path);
    EXPECT_NEAR(probed.duration, 1.0, 0.1);
    auto video_times = test::ffprobe_packet_times(out_path, "v");
    auto audio_times = test::ffprobe_packet_times(out_path, "a");
    ASSERT_FALSE(video_times.empty());
    ASSERT_FALSE(audio_times.empty());
    // The smallest time is taken, not the first, because packets are stored in decoding order and
    // B-frames can put a later time ahead. The tolerance of 0.05 is little more than one picture
    // of 0.04 seconds.
    EXPECT_NEAR(*std::min_element(video_times.begin(), video_times.end()), 0.0, 0.05);
    EXPECT_NEAR(*std::min_element(audio_times.begin(), audio_times.end()), 0.0, 0.05);
    EXPECT_EQ(video_times.size(), 25u);

    // The first written picture is the source's picture at the start offset.
    auto reader = media_api().create_frame_reader();
    ASSERT_TRUE(reader->open(out_path.string()));
    ASSERT_TRUE(reader->decode_next_frame());
    RgbPicture first = reader->picture();
    int expected = c.mode == ClipMode::LengthOnly ? 0 : kStartPicture;
    // Each wrong candidate stands for a mistake: 0 wins if the offset was ignored, 26 if it was
    // applied twice, on the input and again on the output. Picking the nearest avoids a fixed
    // threshold for lossy codecs.
    std::vector<int> candidates = {0, kStartPicture, 2 * kStartPicture};
    int nearest = -1;
    double best = 1e18;
    for (int candidate : candidates) {
        double d = mean_difference(first, source_picture(candidate));
        if (d < best) {
            best = d;
            nearest = candidate;
        }
    }
    EXPECT_EQ(nearest, expected);

    // The progress total is the recording time.
    auto calls = listener.progress_calls();
    ASSERT_FALSE(calls.empty());
    // Must be 1000000, not the length of the source, or the progress would never reach its total.
    EXPECT_EQ(calls.back().total_us, kLengthUs);
}

INSTANTIATE_TEST_SUITE_P(
    Clip, EngineClip,
    ::testing::Values(ClipCase{"SpeedMp4", ClipMode::Speed, "a.mp4", "libx264", "libfaac"},
                      ClipCase{"AccuracyMp4", ClipMode::Accuracy, "a.mp4", "libx264", "libfaac"},
                      ClipCase{"SpeedAvi", ClipMode::Speed, "a.avi", "mpeg4", "libmp3lame"},
                      ClipCase{"AccuracyAvi", ClipMode::Accuracy, "a.avi", "mpeg4", "libmp3lame"},
                      ClipCase{"LengthOnlyMkv", ClipMode::LengthOnly, "a.mkv", "libx264",
                               "libmp3lame"}),
    [](const auto& row) { return row.param.name; });

// Without decoding, the limit has to act on packets: one second at 25 pictures must leave exactly
// 25 video packets.
TEST(EngineClip, CopiedStreamsStopAtTheRecordingTime) {
    test::TempDir dir;
    auto out_path = dir / "copy.mp4";
    OutputOptions out;
    out.video_codec = "copy";
    out.audio_codec = "copy";
    out.recording_time_us = kLengthUs;
    auto info = test::convert(test::fixture("clip_640x360.mp4"), {}, out_path, out);
    ASSERT_TRUE(info.finished) << info.error_text;
    auto probed = test::ffprobe(out_path);
    EXPECT_NEAR(probed.duration, 1.0, 0.1);
    // Stops the test when there is no video stream, since the next line dereferences the pointer.
    ASSERT_NE(probed.stream("video"), nullptr);
    EXPECT_EQ(probed.stream("video")->codec_name, "h264");
    EXPECT_EQ(test::ffprobe_packet_times(out_path, "v").size(), 25u);
}

} // namespace
} // namespace movara::media
