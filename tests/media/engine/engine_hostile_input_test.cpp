// Files made to hurt: cut off at several points, bits flipped at random (seeded), a
// header announcing 65535 x 65535 pictures, streams without a single sample, a sound
// stream with no channels or a sample rate of 0, time stamps that jump backwards, and
// a file that grows while it is read. Each one ends in a converted file that FFmpeg
// reads or in a failed task whose reason names the file, with nothing left behind;
// never in a crash or a hang. The prober reports each without blocking.

#include "media/engine_harness.h"
#include "media/media_api.h"
#include "media/prober.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

namespace movara::media {
namespace {

namespace fs = std::filesystem;

struct HostileInput {
    std::string name;
    // Makes the input in the folder and returns its path.
    std::function<fs::path(const fs::path& dir)> make;
};

void PrintTo(const HostileInput& c, std::ostream* os) {
    *os << c.name;
}

std::function<fs::path(const fs::path&)> cut(const char* fixture, double fraction) {
    return [=](const fs::path& dir) {
        const std::string bytes = test::read_file(test::fixture(fixture));
        const fs::path out = dir / ("cut_" + std::string(fixture));
        test::write_file(out, bytes.substr(0, static_cast<size_t>(bytes.size() * fraction)));
        return out;
    };
}

// One bit in every `spacing` bytes on average, the same bits on every run.
std::function<fs::path(const fs::path&)> flipped(const char* fixture, unsigned seed, int spacing) {
    return [=](const fs::path& dir) {
        std::string bytes = test::read_file(test::fixture(fixture));
        std::mt19937 random(seed);
        std::uniform_int_distribution<size_t> where(0, bytes.size() - 1);
        std::uniform_int_distribution<int> bit(0, 7);
        for (size_t n = 0; n < bytes.size() / static_cast<size_t>(spacing); ++n) {
            bytes[where(random)] ^= static_cast<char>(1 << bit(random));
        }
        const fs::path out = dir / ("flipped_" + std::string(fixture));
        test::write_file(out, bytes);
        return out;
    };
}

// tone.wav with one little-endian field of its header replaced.
std::function<fs::path(const fs::path&)> wav_with(const char* name, size_t offset, int bytes_long,
                                                  uint32_t value) {
    return [=](const fs::path& dir) {
        std::string bytes = test::read_file(test::fixture("tone.wav"));
        for (int i = 0; i < bytes_long; ++i) {
            bytes[offset + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
        }
        const fs::path out = dir / name;
        test::write_file(out, bytes);
        return out;
    };
}

fs::path transport_stream(const fs::path& dir) {
    const fs::path ts = dir / "clip.ts";
    test::run_command("ffmpeg -nostdin -v error -y -i '" +
                      test::fixture("clip_640x360.mp4").string() + "' -c copy -f mpegts '" +
                      ts.string() + "'");
    return ts;
}

std::vector<HostileInput> hostile_inputs() {
    std::vector<HostileInput> rows;
    for (const char* fixture :
         {"clip_bframes.mp4", "clip_two_tracks.mkv", "interlaced_tff.mpg", "clip_ntsc.avi"}) {
        const std::string base = std::string(fixture).substr(0, std::string(fixture).find('.'));
        for (double fraction : {0.1, 0.35, 0.7, 0.95}) {
            rows.push_back({"Cut" + std::to_string(static_cast<int>(fraction * 100)) + "_" + base,
                            cut(fixture, fraction)});
        }
        for (unsigned seed : {1u, 2u}) {
            rows.push_back({"Flipped" + std::to_string(seed) + "_" + base,
                            flipped(fixture, seed, seed == 1 ? 20000 : 2000)});
        }
    }
    rows.push_back({"HugePictures", [](const fs::path& dir) {
                        std::string bytes =
                            "YUV4MPEG2 W65535 H65535 F25:1 Ip A1:1 C420jpeg\nFRAME\n";
                        bytes += std::string(100000, '\x10');
                        test::write_file(dir / "huge.y4m", bytes);
                        return dir / "huge.y4m";
                    }});
    rows.push_back({"SoundWithoutSamples", [](const fs::path& dir) {
                        test::run_command("ffmpeg -nostdin -v error -y -i '" +
                                          test::fixture("tone.wav").string() + "' -t 0 -c copy '" +
                                          (dir / "empty.wav").string() + "'");
                        return dir / "empty.wav";
                    }});
    rows.push_back({"StreamsCutToNothing", [](const fs::path& dir) {
                        test::run_command("ffmpeg -nostdin -v error -y -i '" +
                                          test::fixture("clip_640x360.mp4").string() +
                                          "' -c copy -t 0 '" + (dir / "nothing.mp4").string() +
                                          "'");
                        return dir / "nothing.mp4";
                    }});
    // The format block of a PCM WAV: channels at byte 22, sample rate at byte 24.
    rows.push_back({"NoChannels", wav_with("no_channels.wav", 22, 2, 0)});
    rows.push_back({"SampleRateZero", wav_with("rate_zero.wav", 24, 4, 0)});
    rows.push_back({"TimeGoesBackwards", [](const fs::path& dir) {
                        const std::string once = test::read_file(transport_stream(dir));
                        test::write_file(dir / "twice.ts", once + once);
                        return dir / "twice.ts";
                    }});
    return rows;
}

// What every hostile input must come to: a readable output, or a failure that names
// the file, says why and leaves no output.
void expect_a_clean_end(const fs::path& input, const fs::path& output, const TTerminateInfo& end) {
    if (end.finished) {
        EXPECT_FALSE(end.exception);
        ASSERT_TRUE(fs::exists(output)) << "finished without an output";
        EXPECT_TRUE(test::ffprobe(output).ok) << "FFmpeg cannot read the output";
    } else {
        EXPECT_TRUE(end.exception);
        EXPECT_NE(end.error_text.find(input.filename().string()), std::string::npos)
            << "the reason does not name the file: " << end.error_text;
        EXPECT_FALSE(fs::exists(output)) << "the failed output was left behind";
    }
}

class EngineHostileInput : public ::testing::TestWithParam<HostileInput> {};

TEST_P(EngineHostileInput, EndsCleanly) {
    test::TempDir dir;
    const fs::path input = GetParam().make(dir.path());
    ASSERT_TRUE(fs::exists(input));

    auto prober = media_api().create_prober();
    if (!prober->open(input.string())) {
        EXPECT_FALSE(prober->last_error().empty());
    }
    prober->close();

    OutputOptions out;
    out.video_codec = "mpeg4";
    out.audio_codec = "libmp3lame";
    out.frame_size = "320x240";
    out.sample_rate = 44100;
    out.channels = 2;
    const fs::path output = dir / "out.avi";
    expect_a_clean_end(input, output, test::convert(input, {}, output, out));
}

INSTANTIATE_TEST_SUITE_P(Made, EngineHostileInput, ::testing::ValuesIn(hostile_inputs()),
                         [](const auto& row) { return row.param.name; });

// A file still being written (a download, a recording): the task reads what is there
// when it gets there and ends.
TEST(EngineHostileInput, AFileThatGrowsWhileItIsRead) {
    test::TempDir dir;
    const std::string whole = test::read_file(transport_stream(dir.path()));
    const fs::path input = dir / "growing.ts";
    test::write_file(input, whole.substr(0, 64 * 1024));

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::ofstream out(input, std::ios::binary | std::ios::app);
        for (size_t at = 64 * 1024; at < whole.size() && !stop; at += 16 * 1024) {
            out.write(whole.data() + at,
                      static_cast<std::streamsize>(std::min<size_t>(16 * 1024, whole.size() - at)));
            out.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    OutputOptions out;
    out.video_codec = "mpeg4";
    out.audio_codec = "libmp3lame";
    const fs::path output = dir / "out.avi";
    const TTerminateInfo end = test::convert(input, {}, output, out);
    stop = true;
    writer.join();
    expect_a_clean_end(input, output, end);
}

} // namespace
} // namespace movara::media
