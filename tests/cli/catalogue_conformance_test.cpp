// Every built-in profile converts a short clip of test pattern and tone, and ffprobe
// reads back the output: its sample rate, channels, frame rate and picture shape are
// compared with the profile's own values in the catalogue (0 there keeps the
// source's), its container and codecs with what the option builder chose.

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

const char* const kClip = "clip_640x360.mp4"; // 2 s, 640x360, 25 fps, stereo 44.1 kHz
constexpr int kClipRate = 44100;
constexpr int kClipChannels = 2;
constexpr double kClipFrameRate = 25;
constexpr double kClipAspect = 640.0 / 360.0;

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
        {"webm", "matroska,webm"},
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

// "a:b" as a number; nothing for "0:1", "N/A" or an empty text.
std::optional<double> ratio(const std::string& text) {
    int a = 0;
    int b = 0;
    if (std::sscanf(text.c_str(), "%d:%d", &a, &b) != 2 || a <= 0 || b <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(a) / b;
}

// Pictures stored in the first video stream, counted by ffprobe.
int picture_count(const fs::path& file) {
    const auto counted =
        run_program({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets",
                     "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", file.string()});
    // "60" or, for MPEG program streams, "60," (an empty field follows).
    const auto lines = text_lines(counted.out);
    const std::string first = lines.empty() ? "" : lines.front();
    return static_cast<int>(number(first.substr(0, first.find(','))).value_or(-1));
}

// Rows (from the top) or columns (from the left) of a grey picture that are black, up to
// the middle: the band a letter-box put there.
int black_band(const std::string& grey, int width, int height, bool rows) {
    constexpr double kBandBlack = 24; // video black is 16, and coding smears a little
    const int limit = (rows ? height : width) / 2;
    int band = 0;
    while (band < limit) {
        const double m = rows ? mean(grey, width, 0, band, width, band + 1)
                              : mean(grey, width, band, 0, band + 1, height);
        if (m > kBandBlack) {
            break;
        }
        ++band;
    }
    return band;
}

// What the profile's own values ask of the output; 0 in the catalogue keeps the
// source's value.
struct Expected {
    int sample_rate = 0;
    int channels = 0;
    double frame_rate = 0;
};

Expected expected_output(const TFormat& profile) {
    Expected e;
    e.sample_rate = profile.SampleRate > 0 ? static_cast<int>(profile.SampleRate) : kClipRate;
    e.channels = profile.Channels > 0 ? profile.Channels : kClipChannels;
    e.frame_rate = profile.FrameRate > 0 ? profile.FrameRate : kClipFrameRate;
    return e;
}

// The H.264 profile and level the profile names, as ffprobe reads them from the
// written stream ("Constrained Baseline" is the Baseline that every decoder plays).
void expect_profile_and_level(std::map<std::string, std::string>& video,
                              const media::OutputOptions& out) {
    if (out.video_profile.empty()) {
        return;
    }
    const std::string& profile = video["profile"];
    if (out.video_profile == "baseline") {
        EXPECT_TRUE(profile == "Baseline" || profile == "Constrained Baseline") << profile;
    } else {
        std::string want = out.video_profile;
        want[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(want[0])));
        EXPECT_EQ(profile, want);
    }
    const auto dot = out.video_level.find('.');
    EXPECT_EQ(video["level"], out.video_level.substr(0, dot) + out.video_level.substr(dot + 1));
}

std::vector<int> profile_indexes() {
    std::vector<int> indexes(built_in_profiles().size());
    for (size_t i = 0; i < indexes.size(); ++i) {
        indexes[i] = static_cast<int>(i);
    }
    return indexes;
}

// Disc and tape frames are shown whole at 4:3 or 16:9 whatever their pixel count:
// DVD-Video's full and 704-pixel MPEG-2 frames and DV's at 16:9 for this 16:9 clip,
// DVD's smaller frames and Video CD's MPEG-1 frames at 4:3 (they have no 16:9).
std::optional<double> shown_frame_shape(const std::string& container, const std::string& codec,
                                        int width, int height) {
    const bool sd_height = height == 480 || height == 576;
    const bool sif_height = height == 240 || height == 288;
    if (container == "dv" ||
        (codec == "mpeg2video" && (width == 720 || width == 704) && sd_height)) {
        return 16.0 / 9.0;
    }
    if ((codec == "mpeg2video" && width == 352 && (sd_height || sif_height)) ||
        (codec == "mpeg1video" && width == 352 && sif_height)) {
        return 4.0 / 3.0;
    }
    return std::nullopt;
}

TEST(CatalogueConformance, TheCatalogueHasProfiles) {
    EXPECT_FALSE(built_in_profiles().empty()) << program_dir() / "format.dat";
}

class CatalogueConformance : public testing::TestWithParam<int> {
protected:
    TempDir dir;
};

TEST_P(CatalogueConformance, ConvertsTheClipAsTheProfileAsks) {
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
    if (out.extended_options.find("movflags=+faststart") != std::string::npos) {
        // Streaming needs the index before the media data.
        const auto boxes = mp4_top_level_boxes(written);
        const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
        const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
        ASSERT_TRUE(moov != boxes.end() && mdat != boxes.end()) << testing::PrintToString(boxes);
        EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin()) << testing::PrintToString(boxes);
    }
    const auto seconds = media_seconds(written);
    ASSERT_TRUE(seconds.has_value()) << "no duration and no packets";
    EXPECT_NEAR(*seconds, source_seconds, 0.2);

    // Sound: the profile's rate and channels, or the source's where the profile keeps
    // them (0).
    auto audio = probe(written, "a");
    ASSERT_FALSE(audio.empty()) << "no sound written";
    EXPECT_EQ(audio["codec_name"],
              expected_codec(out.audio_codec, out.format, out.file_name, AVMEDIA_TYPE_AUDIO));
    const Expected expected = expected_output(profile);
    EXPECT_EQ(audio["sample_rate"], std::to_string(expected.sample_rate));
    EXPECT_EQ(audio["channels"], std::to_string(expected.channels));

    auto video = probe(written, "v");
    if (profile.is_audio_only()) {
        EXPECT_TRUE(video.empty()) << "a sound profile writes no pictures";
        return;
    }
    ASSERT_FALSE(video.empty()) << "no pictures written";
    EXPECT_EQ(video["codec_name"],
              expected_codec(out.video_codec, out.format, out.file_name, AVMEDIA_TYPE_VIDEO));
    EXPECT_EQ(video["pix_fmt"], "yuv420p") << "devices play 8-bit 4:2:0";
    expect_profile_and_level(video, out);
    if (!out.video_tag.empty()) {
        EXPECT_EQ(video["codec_tag_string"], out.video_tag);
    }
    // The profile's frame, whole.
    const int width = profile.Width;
    const int height = profile.Height;
    EXPECT_EQ(video["width"], std::to_string(width));
    EXPECT_EQ(video["height"], std::to_string(height));
    // Square pixels: the frame shows at the profile's shape. A file that states no
    // shape at all is shown with square pixels too.
    const auto dar = ratio(video["display_aspect_ratio"]);
    const auto sar = ratio(video["sample_aspect_ratio"]);
    const double frame_shape =
        shown_frame_shape(format["format_name"], video["codec_name"], width, height)
            .value_or(static_cast<double>(width) / height);
    if (dar || sar) {
        EXPECT_NEAR(dar.value_or(sar.value_or(1) * width / height), frame_shape, 0.01)
            << video["display_aspect_ratio"] << " " << video["sample_aspect_ratio"];
    }
    const double pixel_shape = frame_shape * height / width;
    // The profile's frame rate (or the source's): as many pictures as the source lasts.
    EXPECT_NEAR(picture_count(written), expected.frame_rate * source_seconds, 2.0)
        << "at " << expected.frame_rate << " pictures a second";

    // One picture from the middle, in grey: the clip's 16:9 picture keeps its shape in
    // the frame, between black bands where the shapes differ.
    // Decoded from the start: a seek could land where no picture can be decoded.
    const auto grey =
        run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", written.string(), "-ss", "1",
                     "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    ASSERT_EQ(grey.out.size(), static_cast<size_t>(width * height)) << grey.err;
    const int top = black_band(grey.out, width, height, true);
    const int left = black_band(grey.out, width, height, false);
    const int shown_width = width - 2 * left;
    const int shown_height = height - 2 * top;
    ASSERT_GT(shown_width, 0);
    ASSERT_GT(shown_height, 0);
    // Bands are cut to even sizes and coding smears their edges: a few pixels each way.
    const double shown = shown_width * pixel_shape / shown_height;
    const double tolerance = kClipAspect * (6.0 / shown_width + 6.0 / shown_height);
    EXPECT_NEAR(shown, kClipAspect, tolerance)
        << "picture " << shown_width << "x" << shown_height << " in " << width << "x" << height;
    EXPECT_TRUE(top == 0 || left == 0) << "bands on all four sides";
    constexpr double kBlack = 24;
    EXPECT_GT(mean(grey.out, width, left, top, width - left, height - top), 2 * kBlack)
        << "the picture itself";
}

// The builder's choice for a job of `source` under profile `index`.
media::OutputOptions built_options(int index, const fs::path& source, const fs::path& dir,
                                   int width, int height, double sample_aspect) {
    SourceFacts facts;
    facts.path = source.string();
    facts.duration_us = 1000000;
    facts.has_audio = facts.has_video = true;
    facts.width = width;
    facts.height = height;
    facts.sample_aspect = sample_aspect;
    TTree job = job_from_source(facts, 0);
    EXPECT_TRUE(give_profile(built_in_profiles()[static_cast<size_t>(index)], index, job));
    BuilderSettings settings;
    settings.output_dir = dir.string();
    return build_output_options(job, settings).value_or(media::OutputOptions{});
}

// Every profile that writes H.264 or MPEG-4 pictures, from the 10-bit 4:2:0, 4:2:2 and
// 4:4:4 pictures of today's phones and editing programs (each profile takes one of the
// three in turn, so every source meets H.264 and MPEG-4 profiles): 8-bit 4:2:0 out, at
// the H.264 profile and level the profile names.
std::vector<int> picture_profile_indexes() {
    std::vector<int> indexes;
    for (int index : profile_indexes()) {
        const std::string& encoder = built_in_profiles()[static_cast<size_t>(index)].VideoEncoder;
        if (encoder == "x264" || encoder == "mpeg4" || encoder == "xvid" || encoder == "divx") {
            indexes.push_back(index);
        }
    }
    return indexes;
}

class DeepSourceConformance : public testing::TestWithParam<int> {
protected:
    TempDir dir;
};

TEST_P(DeepSourceConformance, WritesWhatTheDevicePlays) {
    static const char* const kSources[] = {"depth_yuv420p10le.mkv", "depth_yuv422p10le.mkv",
                                           "depth_yuv444p10le.mkv"};
    const int index = GetParam();
    const fs::path source = fixture(kSources[static_cast<size_t>(index) % 3]);
    const auto out = built_options(index, source, dir.path(), 320, 240, 1);
    const auto result = run_convert(
        {"--profile", std::to_string(index), "--output-dir", dir.path().string(), source.string()});
    ASSERT_FALSE(result.timed_out);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    auto video = probe(out.file_name, "v");
    EXPECT_EQ(video["pix_fmt"], "yuv420p") << source.filename();
    expect_profile_and_level(video, out);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, DeepSourceConformance,
                         testing::ValuesIn(picture_profile_indexes()),
                         [](const testing::TestParamInfo<int>& row) {
                             return "p" + std::to_string(row.param);
                         });

// A 16:9 and a 20:11 DVD picture (720x576 stored with 64:45 and 16:11 pixels) keep the
// shape they are shown in: the active picture inside the bands, as FFmpeg's crop
// detector finds it, is within 2 % of it.
TEST(AnamorphicConformance, KeepsTheDisplayedShape) {
    const int index = find_profile([](const TFormat& p) { return p.Name == "iPod Video (H.264)"; });
    ASSERT_GE(index, 0);
    for (const auto& [file, sar] : {std::pair{"anamorphic_64x45.mp4", 64.0 / 45},
                                    std::pair{"anamorphic_16x11.mp4", 16.0 / 11}}) {
        SCOPED_TRACE(file);
        TempDir dir;
        const fs::path source = fixture(file);
        const auto out = built_options(index, source, dir.path(), 720, 576, sar);
        const auto result = run_convert({"--profile", std::to_string(index), "--output-dir",
                                         dir.path().string(), source.string()});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        const auto detected =
            run_program({"/usr/bin/ffprobe", "-v", "error", "-f", "lavfi", "-i",
                         "movie=" + out.file_name + ",cropdetect=limit=24:round=2:reset=0",
                         "-show_entries", "frame_tags=lavfi.cropdetect.w,lavfi.cropdetect.h", "-of",
                         "default=noprint_wrappers=1"});
        std::map<std::string, std::string> tags;
        for (const auto& line : text_lines(detected.out)) {
            const auto eq = line.find('=');
            if (eq != std::string::npos) {
                tags[line.substr(0, eq)] = line.substr(eq + 1);
            }
        }
        const auto w = number(tags["TAG:lavfi.cropdetect.w"]);
        const auto h = number(tags["TAG:lavfi.cropdetect.h"]);
        ASSERT_TRUE(w && h && *h > 0) << detected.out << detected.err;
        auto video = probe(out.file_name, "v");
        const auto sar_text = video["sample_aspect_ratio"];
        int sar_num = 1;
        int sar_den = 1;
        std::sscanf(sar_text.c_str(), "%d:%d", &sar_num, &sar_den);
        const double shown = *w * sar_num / sar_den / *h;
        const double want = 720 * sar / 576;
        EXPECT_NEAR(shown / want, 1.0, 0.02)
            << "active " << *w << "x" << *h << " SAR " << sar_text << " shown " << shown;
    }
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
