// Every built-in profile converts a short clip of test pattern and tone, and ffprobe
// reads back what the option builder chose for it.

#include "cli/cli_support.h"
#include "cli/convert_job.h"
#include "conversion/option_builder.h"
#include "jobs/new_job.h"
#include "profiles/apply_profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace movara::test {
namespace {

namespace fs = std::filesystem;

const char* const kClip = "clip_640x360.mp4"; // 2 s, 640x360, stereo 44.1 kHz

// The muxer that writes `file`: the named one, else the one its extension selects.
std::string muxer_for(const std::string& format, const std::string& file) {
    const AVOutputFormat* muxer =
        av_guess_format(format.empty() ? nullptr : format.c_str(), file.c_str(), nullptr);
    return muxer != nullptr ? muxer->name : "";
}

// How ffprobe names the container that a muxer writes.
std::string demuxer_name(const std::string& muxer) {
    static const std::map<std::string, std::string> names = {
        {"mp4", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"psp", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"ipod", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"mov", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"3gp", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"3g2", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"f4v", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"matroska", "matroska,webm"},
        {"adts", "aac"},
        {"mp2", "mp3"},
        {"vob", "mpeg"},
        {"dvd", "mpeg"},
        {"svcd", "mpeg"},
        {"vcd", "mpeg"},
    };
    const auto found = names.find(muxer);
    return found != names.end() ? found->second : muxer;
}

// The codec an encoder writes, as ffprobe names it.
std::string codec_of_encoder(const std::string& encoder) {
    if (encoder == "libfaac") {
        return "aac"; // not in Debian's FFmpeg; the engine uses the native encoder
    }
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder.c_str());
    return codec != nullptr ? avcodec_get_name(codec->id) : encoder;
}

// The codec of a stream: the chosen encoder's, or the container's default.
std::string expected_codec(const std::string& encoder, const std::string& format,
                           const std::string& file, AVMediaType type) {
    if (!encoder.empty()) {
        return codec_of_encoder(encoder);
    }
    const AVOutputFormat* muxer =
        av_guess_format(format.empty() ? nullptr : format.c_str(), file.c_str(), nullptr);
    return avcodec_get_name(av_guess_codec(muxer, nullptr, file.c_str(), nullptr, type));
}

int band(int32_t pad) {
    return pad > 0 ? pad : 0;
}

// Mean brightness of a rectangle of a grey picture.
double mean(const std::string& grey, int width, int left, int top, int right, int bottom) {
    double sum = 0;
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            sum += static_cast<unsigned char>(grey[static_cast<size_t>(y * width + x)]);
            ++count;
        }
    }
    return count > 0 ? sum / count : 0;
}

std::optional<double> number(const std::string& text) {
    try {
        size_t used = 0;
        const double value = std::stod(text, &used);
        return used == text.size() ? std::optional<double>(value) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Seconds of media in a file: the container's duration, or for containers that keep
// none (SWF) the span of its packets.
std::optional<double> media_seconds(const fs::path& file) {
    if (auto seconds = number(probe(file, "format")["duration"])) {
        return seconds;
    }
    const auto packets =
        run_program({"/usr/bin/ffprobe", "-v", "error", "-show_entries",
                     "packet=pts_time,duration_time", "-of", "csv=p=0", file.string()});
    std::optional<double> first;
    std::optional<double> end;
    for (const auto& line : text_lines(packets.out)) {
        const auto comma = line.find(',');
        const auto pts = number(line.substr(0, comma));
        const auto duration =
            comma == std::string::npos ? std::nullopt : number(line.substr(comma + 1));
        if (!pts) {
            continue;
        }
        first = std::min(first.value_or(*pts), *pts);
        end = std::max(end.value_or(0.0), *pts + duration.value_or(0.0));
    }
    if (!first || !end) {
        return std::nullopt;
    }
    return *end - *first;
}

std::vector<int> profile_indexes() {
    std::vector<int> indexes(built_in_profiles().size());
    for (size_t i = 0; i < indexes.size(); ++i) {
        indexes[i] = static_cast<int>(i);
    }
    return indexes;
}

TEST(CatalogueConformance, TheCatalogueHasProfiles) {
    EXPECT_FALSE(built_in_profiles().empty()) << program_dir() / "format.dat";
}

class CatalogueConformance : public testing::TestWithParam<int> {
protected:
    TempDir dir;
};

TEST_P(CatalogueConformance, ConvertsTheClipAsTheBuilderChose) {
    const int index = GetParam();
    const TFormat& profile = built_in_profiles()[static_cast<size_t>(index)];
    const fs::path source = fixture(kClip);
    const auto source_duration = media_seconds(source);
    ASSERT_TRUE(source_duration.has_value());
    const double source_seconds = *source_duration;

    // What the option builder makes of a job for this clip.
    SourceFacts facts;
    facts.path = source.string();
    facts.duration_us = static_cast<int64_t>(source_seconds * 1e6);
    facts.has_audio = facts.has_video = true;
    facts.width = 640;
    facts.height = 360;
    TTree job = job_from_source(facts, 0);
    ASSERT_TRUE(give_profile(profile, index, job));
    BuilderSettings settings;
    settings.output_dir = dir.path().string();
    const auto options = build_output_options(job, settings);
    ASSERT_TRUE(options.has_value());
    const media::OutputOptions& out = *options;

    const auto result = run_convert(
        {"--profile", std::to_string(index), "--output-dir", dir.path().string(), source.string()});
    ASSERT_FALSE(result.timed_out);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    ASSERT_EQ(text_lines(result.out), std::vector<std::string>{out.file_name});
    const fs::path written = out.file_name;

    auto format = probe(written, "format");
    EXPECT_EQ(format["format_name"], demuxer_name(muxer_for(out.format, out.file_name)));
    const auto seconds = media_seconds(written);
    ASSERT_TRUE(seconds.has_value()) << "no duration and no packets";
    EXPECT_NEAR(*seconds, source_seconds, 0.2);

    auto audio = probe(written, "a");
    EXPECT_EQ(audio["codec_name"],
              expected_codec(out.audio_codec, out.format, out.file_name, AVMEDIA_TYPE_AUDIO));
    if (out.sample_rate > 0) {
        EXPECT_EQ(audio["sample_rate"], std::to_string(out.sample_rate));
    }
    if (out.channels > 0) {
        EXPECT_EQ(audio["channels"], std::to_string(out.channels));
    }

    auto video = probe(written, "v");
    if (out.video_disabled) {
        EXPECT_TRUE(video.empty()) << "a sound profile writes no pictures";
        return;
    }
    EXPECT_EQ(video["codec_name"],
              expected_codec(out.video_codec, out.format, out.file_name, AVMEDIA_TYPE_VIDEO));
    if (!out.video_tag.empty()) {
        EXPECT_EQ(video["codec_tag_string"], out.video_tag);
    }
    int picture_width = 0;
    int picture_height = 0;
    ASSERT_EQ(std::sscanf(out.frame_size.c_str(), "%dx%d", &picture_width, &picture_height), 2)
        << out.frame_size;
    const int width = picture_width + band(out.pad_left) + band(out.pad_right);
    const int height = picture_height + band(out.pad_top) + band(out.pad_bottom);
    EXPECT_EQ(video["width"], std::to_string(width));
    EXPECT_EQ(video["height"], std::to_string(height));
    EXPECT_EQ(width, profile.Width) << "bands and picture fill the profile's frame";
    EXPECT_EQ(height, profile.Height);

    // One picture from the middle, in grey: the bands black, the picture not.
    // Decoded from the start: a seek could land where no picture can be decoded.
    const auto grey =
        run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", written.string(), "-ss", "1",
                     "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    ASSERT_EQ(grey.out.size(), static_cast<size_t>(width * height)) << grey.err;
    // Lossy coding smears a few pixels across the edge of the picture.
    constexpr int kEdge = 4;
    constexpr double kBlack = 24; // video black is 16
    const int top = band(out.pad_top);
    const int left = band(out.pad_left);
    if (top > kEdge) {
        EXPECT_LE(mean(grey.out, width, 0, 0, width, top - kEdge), kBlack) << "top band";
        EXPECT_LE(mean(grey.out, width, 0, height - top + kEdge, width, height), kBlack)
            << "bottom band";
    }
    if (left > kEdge) {
        EXPECT_LE(mean(grey.out, width, 0, 0, left - kEdge, height), kBlack) << "left band";
        EXPECT_LE(mean(grey.out, width, width - left + kEdge, 0, width, height), kBlack)
            << "right band";
    }
    EXPECT_GT(mean(grey.out, width, left, top, width - left, height - top), 2 * kBlack)
        << "the picture itself";
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CatalogueConformance);

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueConformance, testing::ValuesIn(profile_indexes()),
                         [](const testing::TestParamInfo<int>& row) {
                             std::string name =
                                 "p" + std::to_string(row.param) + "_" +
                                 built_in_profiles()[static_cast<size_t>(row.param)].Name;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

} // namespace
} // namespace movara::test
