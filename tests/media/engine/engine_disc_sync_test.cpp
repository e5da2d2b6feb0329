// Disc and tape shapes, sound that starts late or stops early, and downmixes: short
// sources made the way DVDs, camcorders, screen recorders and films are, converted
// and read back as a player shows them: ffprobe for the frame and its pixel shape, the
// flag inside the stream (MPEG-2's sequence header, DV's VAUX pack), the picture
// inside the bands, the sound's first sample and a beep against the pictures' first
// frame and a flash, and the sound's peak.

#include "media/engine_harness.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

namespace movara::media {
namespace {

namespace fs = std::filesystem;

// The pictures: mid grey, white from 1.0 s to 1.2 s. The sound: a quiet 440 Hz tone
// from its first sample, and a loud 1 kHz beep at 1.0 s of the pictures' time.
std::string pictures(const std::string& size, const std::string& rate, double seconds,
                     const std::string& sar) {
    return "color=c=0x808080:s=" + size + ":r=" + rate + ":d=" + std::to_string(seconds) +
           ",drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='between(t,1,1.2)',setsar=" + sar;
}

// `late`: how long after the pictures the sound starts, so the beep is moved back.
std::string sound(double seconds, double late) {
    const std::string beep = std::to_string(1.0 - late);
    return "aevalsrc='0.05*sin(2*PI*440*t)+if(between(t," + beep + "," + beep +
           "+0.2),0.6*sin(2*PI*1000*t),0)':s=48000:d=" + std::to_string(seconds - late);
}

std::string q(const std::string& text) {
    return "'" + [&] {
        std::string out;
        for (char c : text) {
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return out;
    }() + "'";
}

struct Source {
    std::string file;
    std::string pictures;   // lavfi graph
    std::string sound;      // lavfi graph; empty: none
    double sound_late = 0;  // seconds
    std::string codec_args; // how the ffmpeg command stores them
};

// Made once per run into one folder; a source is made the first time a row needs it.
fs::path make(const Source& s) {
    static test::TempDir dir;
    const fs::path path = dir / s.file;
    if (fs::exists(path)) {
        return path;
    }
    std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i " + q(s.pictures);
    if (!s.sound.empty()) {
        command += " -itsoffset " + std::to_string(s.sound_late) + " -f lavfi -i " + q(s.sound);
    }
    command += " " + s.codec_args + " " + q(path.string()) + " 2>&1";
    const std::string said = test::run_command(command);
    EXPECT_TRUE(fs::exists(path)) << command << "\n" << said;
    return path;
}

const Source kDvd4x3{"dvd_4x3.vob", pictures("720x480", "30000/1001", 2, "8/9"), sound(2, 0), 0,
                     "-c:v mpeg2video -b:v 4M -aspect 4:3 -c:a ac3 -ac 2"};
const Source kDvd16x9{"dvd_16x9.vob", pictures("720x576", "25", 2, "64/45"), sound(2, 0), 0,
                      "-c:v mpeg2video -b:v 4M -aspect 16:9 -c:a ac3 -ac 2"};
const Source kScope{"scope.mp4", pictures("960x400", "24", 2, "1"), sound(2, 0), 0,
                    "-c:v libx264 -preset ultrafast -c:a aac"};
const Source kDv4x3{"dv_4x3.dv", pictures("720x576", "25", 2, "16/15"), sound(2, 0), 0,
                    "-c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -ac 2"};
const Source kHd{"hd.mp4", pictures("1280x720", "25", 2, "1"), sound(2, 0), 0,
                 "-c:v libx264 -preset ultrafast -c:a aac"};
const Source kLateSound{"late_sound.vob", pictures("720x480", "30000/1001", 3, "8/9"),
                        sound(3, 0.5), 0.5, "-c:v mpeg2video -b:v 4M -aspect 4:3 -c:a ac3 -ac 2"};
// A screen recorder's WebM: Opus starts a few milliseconds after the pictures.
const Source kWebm{"capture.webm", pictures("640x360", "30", 2, "1"), sound(2, 0.013), 0.013,
                   "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 300k -c:a libopus"};
// A clip whose sound stops 10.5 s before its pictures: longer than the muxer waits
// for sound that does not come.
const Source kShortSound{"short_sound.mp4", pictures("320x240", "25", 12, "1"), sound(1.5, 0), 0,
                         "-c:v libx264 -preset ultrafast -c:a aac"};
// 5.1 with every channel at -3 dBFS and in phase: each side of a stereo mix adds its
// front, the centre and its surround, 7.7 dB over full scale.
const Source kLoud51{"loud51.mkv", pictures("320x240", "25", 2, "1"),
                     "aevalsrc='0.7*sin(2*PI*440*t)|0.7*sin(2*PI*440*t)|0.7*sin(2*PI*440*t)|"
                     "0.7*sin(2*PI*440*t)|0.7*sin(2*PI*440*t)|0.7*sin(2*PI*440*t)':c=5.1:s="
                     "48000:d=2",
                     0, "-c:v libx264 -preset ultrafast -c:a flac"};
// Dialogue: sound in the centre channel only, at -6 dBFS.
const Source kCentre51{"centre51.mkv", pictures("320x240", "25", 2, "1"),
                       "aevalsrc='0|0|0.5*sin(2*PI*440*t)|0|0|0':c=5.1:s=48000:d=2", 0,
                       "-c:v libx264 -preset ultrafast -c:a flac"};

// What ffprobe says of the first stream of a kind.
std::map<std::string, std::string> stream_entries(const fs::path& file, const std::string& type) {
    std::map<std::string, std::string> entries;
    std::istringstream lines(test::run_command("ffprobe -v error -select_streams " + type +
                                               ":0 -show_entries stream -of "
                                               "default=noprint_wrappers=1 " +
                                               q(file.string()) + " 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) {
            entries[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return entries;
}

double ratio_value(const std::string& text) {
    int num = 0;
    int den = 0;
    if (std::sscanf(text.c_str(), "%d:%d", &num, &den) != 2 || num <= 0 || den <= 0) {
        return 1;
    }
    return static_cast<double>(num) / den;
}

std::vector<double> numbers(const std::string& text) {
    std::vector<double> out;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item)) {
        item = item.substr(0, item.find(','));
        if (!item.empty() && item != "N/A") {
            out.push_back(std::strtod(item.c_str(), nullptr));
        }
    }
    return out;
}

// The pictures as a player times them: the first one, the first white one and the
// end of the last one, in seconds.
struct PictureTimes {
    double first = -1, flash = -1, end = -1;
};

PictureTimes picture_times(const fs::path& file) {
    PictureTimes t;
    const auto times =
        numbers(test::run_command("ffprobe -v error -select_streams v:0 -show_entries "
                                  "frame=best_effort_timestamp_time -of csv=p=0 " +
                                  q(file.string()) + " 2>/dev/null"));
    if (times.empty()) {
        return t;
    }
    t.first = times.front();
    t.end = times.back() + (times.size() > 1 ? times.back() - times[times.size() - 2] : 0);
    std::istringstream lines(test::run_command(
        "ffprobe -v error -f lavfi -i " + q("movie=" + file.string() + ",signalstats") +
        " -show_entries frame=best_effort_timestamp_time:frame_tags=lavfi.signalstats.YAVG "
        "-of csv=p=0 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
        const auto comma = line.find(',');
        if (comma != std::string::npos && std::strtod(line.c_str() + comma + 1, nullptr) > 180) {
            t.flash = std::strtod(line.c_str(), nullptr);
            break;
        }
    }
    return t;
}

// The sound as a player plays it: from its first frame's time on, sample after
// sample. Times in seconds; `frame` is one frame of the sound's codec.
struct SoundTimes {
    double first = -1, start = -1, beep = -1, last = -1, end = -1, frame = 0;
    int channels = 0;
};

SoundTimes sound_times(const fs::path& file) {
    SoundTimes t;
    const auto stream = stream_entries(file, "a");
    const int rate =
        std::atoi(stream.count("sample_rate") ? stream.at("sample_rate").c_str() : "0");
    t.channels = std::atoi(stream.count("channels") ? stream.at("channels").c_str() : "0");
    const auto first = numbers(test::run_command(
        "ffprobe -v error -select_streams a:0 -show_entries frame=best_effort_timestamp_time "
        "-read_intervals %+#4 -of csv=p=0 " +
        q(file.string()) + " 2>/dev/null"));
    const auto sizes = numbers(test::run_command(
        "ffprobe -v error -select_streams a:0 -show_entries frame=nb_samples -read_intervals "
        "%+#3 -of csv=p=0 " +
        q(file.string()) + " 2>/dev/null"));
    if (rate <= 0 || first.empty() || sizes.empty()) {
        return t;
    }
    t.first = first.front();
    t.frame = *std::max_element(sizes.begin(), sizes.end()) / rate;
    const std::string raw =
        test::run_command("ffmpeg -nostdin -v error -i " + q(file.string()) +
                          " -map 0:a:0 -af 'pan=mono|c0=c0' -f f32le - 2>/dev/null");
    const size_t n = raw.size() / sizeof(float);
    std::vector<float> samples(n);
    std::memcpy(samples.data(), raw.data(), n * sizeof(float));
    for (size_t i = 0; i < n; ++i) {
        if (t.start < 0 && std::abs(samples[i]) > 0.01f) {
            t.start = t.first + static_cast<double>(i) / rate;
        }
        if (t.beep < 0 && std::abs(samples[i]) > 0.3f &&
            static_cast<double>(i) / rate + t.first > 0.7) {
            t.beep = t.first + static_cast<double>(i) / rate;
        }
        if (std::abs(samples[i]) > 0.01f) {
            t.last = t.first + static_cast<double>(i + 1) / rate;
        }
    }
    t.end = t.first + static_cast<double>(n) / rate;
    return t;
}

// The sound's highest sample over all channels, decoded as a player decodes it, in dBFS.
double peak_db(const fs::path& file) {
    const auto text = test::run_command(
        "ffprobe -v error -f lavfi -i " + q("amovie=" + file.string() + ",astats=metadata=1") +
        " -show_entries frame_tags=lavfi.astats.Overall.Peak_level -of csv=p=0 2>/dev/null");
    const auto levels = numbers(text);
    return levels.empty() ? 1000 : *std::max_element(levels.begin(), levels.end());
}

// aspect_ratio_information of the first MPEG-2 sequence header: 2 is 4:3, 3 is 16:9.
int mpeg2_aspect_code(const fs::path& file) {
    const std::string bytes = test::read_file(file);
    const auto at = bytes.find(std::string("\x00\x00\x01\xB3", 4));
    return at == std::string::npos || at + 7 >= bytes.size()
               ? -1
               : static_cast<unsigned char>(bytes[at + 7]) >> 4;
}

// The display field of DV's VAUX source control pack (0x61) in the first frame:
// 0 is 4:3, 2 is 16:9.
int dv_display_code(const fs::path& file) {
    const std::string bytes = test::read_file(file);
    constexpr size_t kBlock = 80;
    for (size_t block = 0; block + kBlock <= std::min<size_t>(bytes.size(), 150 * kBlock * 10);
         block += kBlock) {
        if ((static_cast<unsigned char>(bytes[block]) >> 5) != 2) {
            continue; // not a VAUX block
        }
        for (size_t pack = block + 3; pack + 5 <= block + kBlock; pack += 5) {
            if (static_cast<unsigned char>(bytes[pack]) == 0x61) {
                return static_cast<unsigned char>(bytes[pack + 2]) & 0x07;
            }
        }
    }
    return -1;
}

struct Shape {
    int width = 0, height = 0;
    std::string sar;         // as ffprobe reads it
    int stream_flag = -1;    // mpeg2_aspect_code or dv_display_code; -1: not looked at
    bool whole_frame = true; // no bands
};

struct Row {
    std::string name;
    const Source* source;
    std::string output; // file name: the extension chooses the container
    std::function<void(OutputOptions&)> options;
    std::optional<Shape> shape;
    bool sync = false;          // the sound's start, the beep and the end against the pictures
    double most_peak_db = 1000; // the sound's peak may not go over this
    double least_peak_db = -1000;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

OutputOptions dvd(const std::string& size, const std::string& aspect, const std::string& rate) {
    OutputOptions out;
    out.video_codec = "mpeg2video";
    out.audio_codec = "ac3";
    out.frame_size = size;
    out.aspect = aspect;
    out.frame_rate = rate;
    out.video_bitrate = 4000000;
    out.sample_rate = 48000;
    out.channels = 2;
    return out;
}

OutputOptions dv(const std::string& aspect) {
    OutputOptions out;
    out.video_codec = "dvvideo";
    out.audio_codec = "pcm_s16le";
    out.frame_size = "720x576";
    out.aspect = aspect;
    out.frame_rate = "25";
    out.sample_rate = 48000;
    out.channels = 2;
    return out;
}

class EngineDiscSync : public testing::TestWithParam<Row> {
protected:
    test::TempDir dir;
};

TEST_P(EngineDiscSync, ComesOutAsTheSourceShowsIt) {
    const Row& row = GetParam();
    const fs::path source = make(*row.source);
    ASSERT_TRUE(fs::exists(source));
    OutputOptions out;
    row.options(out);
    const fs::path output = dir / row.output;
    const auto info = test::convert(source, {}, output, out);
    ASSERT_TRUE(info.finished) << info.error_text;

    if (row.shape) {
        auto src = stream_entries(source, "v");
        const double source_shown = std::stod(src.at("width")) *
                                    ratio_value(src["sample_aspect_ratio"]) /
                                    std::stod(src.at("height"));
        auto video = stream_entries(output, "v");
        EXPECT_EQ(video["width"], std::to_string(row.shape->width));
        EXPECT_EQ(video["height"], std::to_string(row.shape->height));
        EXPECT_EQ(video["sample_aspect_ratio"], row.shape->sar);
        if (row.shape->stream_flag >= 0) {
            const int flag =
                out.video_codec == "dvvideo" ? dv_display_code(output) : mpeg2_aspect_code(output);
            EXPECT_EQ(flag, row.shape->stream_flag) << "the flag inside the stream";
        }
        // The picture inside the bands shows at the source's shape.
        const auto [active_w, active_h] = test::ffprobe_active_size(output);
        ASSERT_GT(active_h, 0);
        const double shown = active_w * ratio_value(row.shape->sar) / active_h;
        EXPECT_NEAR(shown / source_shown, 1.0, 0.02)
            << "active " << active_w << "x" << active_h << " shown " << shown << ", source "
            << source_shown;
        if (row.shape->whole_frame) {
            EXPECT_EQ(active_w, row.shape->width);
            EXPECT_EQ(active_h, row.shape->height);
        }
    }

    if (row.sync) {
        const PictureTimes src_pictures = picture_times(source);
        const SoundTimes src_sound = sound_times(source);
        const PictureTimes pictures_out = picture_times(output);
        const SoundTimes sound_out = sound_times(output);
        ASSERT_GE(pictures_out.flash, 0);
        ASSERT_GE(sound_out.beep, 0);
        ASSERT_GT(sound_out.frame, 0);
        const double frame = sound_out.frame + 0.001;
        EXPECT_NEAR(sound_out.start - pictures_out.first, src_sound.start - src_pictures.first,
                    frame)
            << "where the sound starts against the first picture";
        EXPECT_NEAR(sound_out.beep - pictures_out.flash, src_sound.beep - src_pictures.flash, frame)
            << "the beep against the flash";
        // The sound ends with the pictures, as far as the source's did; DV's sound
        // goes on as silence to the last picture.
        const double source_shortfall = std::max(0.0, src_pictures.end - src_sound.last);
        EXPECT_NEAR(pictures_out.end - sound_out.last, source_shortfall, frame)
            << "pictures end at " << pictures_out.end << ", sound at " << sound_out.last;
        if (out.video_codec == "dvvideo") {
            EXPECT_NEAR(sound_out.end, pictures_out.end, frame);
        }
    }

    if (row.most_peak_db < 1000 || row.least_peak_db > -1000) {
        EXPECT_EQ(sound_times(output).channels, 2);
        const double peak = peak_db(output);
        EXPECT_LE(peak, row.most_peak_db);
        EXPECT_GE(peak, row.least_peak_db);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, EngineDiscSync,
    testing::Values(
        // DVD pictures stay as they are: 4:3 at 8:9 pixels, anamorphic 16:9 at 64:45.
        Row{"Dvd4x3StaysDvd4x3", &kDvd4x3, "a.vob",
            [](OutputOptions& o) { o = dvd("720x480", "4:3", "29.97"); },
            Shape{720, 480, "8:9", 2}},
        Row{"Dvd16x9StaysAnamorphic", &kDvd16x9, "a.vob",
            [](OutputOptions& o) { o = dvd("720x576", "16:9", "25"); },
            Shape{720, 576, "64:45", 3}},
        // A 2.4:1 film on a 16:9 DVD: bands, in the frame's own pixels.
        Row{"ScopeLetterboxedOn16x9Dvd", &kScope, "a.vob",
            [](OutputOptions& o) {
                o = dvd("720x428", "16:9", "25");
                o.pad_top = o.pad_bottom = 74;
                o.pad_left = o.pad_right = 0;
            },
            Shape{720, 576, "64:45", 3, false}},
        // DV flags 4:3 (16:15 pixels) or 16:9 (64:45), the shapes FFmpeg reads back.
        Row{"Dv4x3StaysDv4x3", &kDv4x3, "a.dv", [](OutputOptions& o) { o = dv("4:3"); },
            Shape{720, 576, "16:15", 0}},
        Row{"HdOnDvIsAnamorphic", &kHd, "a.dv", [](OutputOptions& o) { o = dv("16:9"); },
            Shape{720, 576, "64:45", 2}},
        // 16:9 on a 4:3 DV frame: letterboxed as shown, 432 rows at 16:15, not 405.
        Row{"HdOn4x3DvIsLetterboxedAsShown", &kHd, "a.dv",
            [](OutputOptions& o) {
                o = dv("4:3");
                o.frame_size = "720x432";
                o.pad_top = o.pad_bottom = 72;
                o.pad_left = o.pad_right = 0;
            },
            Shape{720, 576, "16:15", 0, false}},
        // Sound 0.5 s after the pictures: AVI and DV cannot say so, silence does.
        Row{"LateSoundIntoAvi", &kLateSound, "a.avi",
            [](OutputOptions& o) {
                o.video_codec = "mpeg4";
                o.audio_codec = "libmp3lame";
                o.frame_size = "640x480";
                o.frame_rate = "29.97";
                o.sample_rate = 44100;
            },
            std::nullopt, true},
        Row{"LateSoundIntoDv", &kLateSound, "a.dv", [](OutputOptions& o) { o = dv("4:3"); },
            std::nullopt, true},
        Row{"WebmSoundMillisecondsOffIntoDv", &kWebm, "a.dv",
            [](OutputOptions& o) { o = dv("16:9"); }, std::nullopt, true},
        Row{"SoundEndingEarlyIntoDv", &kShortSound, "a.dv", [](OutputOptions& o) { o = dv("4:3"); },
            std::nullopt, true},
        // Downmixes: no sample over full scale, and the centre's dialogue at -3 dB in
        // each side (-6 dBFS in, -9 out), neither lost nor made quieter.
        Row{"Loud51ToStereoDoesNotClip", &kLoud51, "a.mp4",
            [](OutputOptions& o) {
                o.video_codec = "mpeg4";
                o.audio_codec = "aac";
                o.channels = 2;
            },
            std::nullopt, false, 0.0},
        Row{"CentreKeptInTheDownmix", &kCentre51, "a.mp4",
            [](OutputOptions& o) {
                o.video_codec = "mpeg4";
                o.audio_codec = "aac";
                o.channels = 2;
            },
            std::nullopt, false, -8.0, -10.0},
        // MP3 takes 16-bit sound: the mix is made in floating point all the same.
        Row{"CentreKeptInTheMp3Downmix", &kCentre51, "a.mp3",
            [](OutputOptions& o) {
                o.video_disabled = true;
                o.audio_codec = "libmp3lame";
                o.channels = 2;
            },
            std::nullopt, false, -8.0, -10.0}),
    [](const testing::TestParamInfo<Row>& row) { return row.param.name; });

} // namespace
} // namespace movara::media
