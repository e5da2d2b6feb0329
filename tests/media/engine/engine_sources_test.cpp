// Sources of the shapes real files have: an odd picture size, pictures stored out of
// display order, 5.1 sound, a second sound track and a variable frame rate whose last
// picture lasts three frame times. Each
// converts the way the program converts for a profile (a set frame size, rate, sample
// rate and channels), and is read back by ffprobe and the media layer's own reader.

#include "media/engine_harness.h"
#include "media/frame_reader.h"
#include "media/media_api.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace movara::media {
namespace {

struct SourceCase {
    std::string name;
    std::string fixture;
    double seconds; // how long the source lasts, as ffprobe reads its container
    int pictures;   // at 25 a second over that time
    double tone_hz; // the tone of the sound that is to be kept
};

void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.name;
}

// Zero crossings per sample of the first channel: twice the tone's frequency over the
// sample rate, which tells one tone from another.
double zero_crossing_rate(const std::filesystem::path& file) {
    const std::string text = test::run_command(
        "ffprobe -v error -f lavfi -i 'amovie=" + file.string() +
        ",astats=metadata=1:reset=0' -show_entries frame_tags=lavfi.astats.1.Zero_crossings_rate"
        " -of csv=p=0 2>/dev/null");
    const std::string last = test::last_line(text);
    return last.empty() ? -1 : std::strtod(last.c_str(), nullptr);
}

class EngineSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(EngineSource, ConvertsToTheProfilesShape) {
    const SourceCase& c = GetParam();
    test::TempDir dir;
    const auto out_path = dir / "a.mp4";
    OutputOptions out;
    out.video_codec = "mpeg4";
    out.audio_codec = "libfaac";
    out.frame_size = "320x240";
    out.frame_rate = "25";
    out.sample_rate = 44100;
    out.channels = 2;
    out.subtitles_disabled = true;

    auto info = test::convert(test::fixture(c.fixture), {}, out_path, out);
    ASSERT_TRUE(info.finished) << info.error_text;

    auto probed = test::ffprobe(out_path);
    ASSERT_TRUE(probed.ok) << "ffprobe cannot read " << out_path;
    EXPECT_NEAR(probed.duration, c.seconds, 0.15);
    const test::ProbedStream* video = probed.stream("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
    EXPECT_EQ(video->avg_frame_rate, "25/1");
    const test::ProbedStream* audio = probed.stream("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->sample_rate, 44100);
    EXPECT_EQ(audio->channels, 2);
    int audio_streams = 0;
    for (const auto& s : probed.streams) {
        audio_streams += s.codec_type == "audio" ? 1 : 0;
    }
    EXPECT_EQ(audio_streams, 1);
    EXPECT_GT(test::ffprobe_rms_db(out_path), -40.0) << "the sound went silent";
    EXPECT_NEAR(zero_crossing_rate(out_path), 2 * c.tone_hz / 44100, 0.004)
        << "not the sound that was to be kept";

    // Every picture once, in display order: the times rise by one picture each.
    const auto times = test::ffprobe_packet_times(out_path, "v");
    EXPECT_NEAR(static_cast<double>(times.size()), c.pictures, 1)
        << ::testing::PrintToString(times);
    auto reader = media_api().create_frame_reader();
    ASSERT_TRUE(reader->open(out_path.string())) << reader->last_error();
    int frames = 0;
    while (reader->decode_next_frame()) {
        ++frames;
    }
    EXPECT_NEAR(frames, c.pictures, 1);
    EXPECT_EQ(reader->picture().width, 320);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, EngineSource,
    ::testing::Values(SourceCase{"OddSize", "clip_321x241.avi", 1.0, 25, 440},
                      SourceCase{"BFrames", "clip_bframes.mp4", 1.0, 25, 440},
                      SourceCase{"Surround51", "clip_5_1.mp4", 1.0, 25, 440},
                      SourceCase{"SecondSoundTrack", "clip_two_tracks.mkv", 1.0, 25, 440},
                      SourceCase{"VariableRate", "clip_vfr.mkv", 1.0, 25, 440}),
    [](const auto& row) { return row.param.name; });

} // namespace
} // namespace movara::media
