// Whole conversions, one per container and codec pair the catalogue uses, each read
// back by ffprobe and by the media layer's own frame reader.

#include "media/engine_harness.h"
#include "media/frame_reader.h"
#include "media/media_api.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace movara::media {
namespace {

// One row of the conversion table: the request handed to OutputOptions beside what ffprobe and the
// frame reader must then find. The defaults expect 44100 Hz stereo and 50 pictures, so a row
// states only where it differs. The chained methods each return a changed copy, which lets a row
// be written as a single expression.
struct ConvertCase {
    std::string name;
    std::string file;   // output file name
    std::string vcodec; // empty: the format's default; "-": no video
    // Empty names no encoder, and the row then expects the container's own choice, such as
    // pcm_s16le for WavDefault.
    std::string acodec;
    // Written as width, "x", height; audio-only rows leave it empty.
    std::string size; // frame size
    // Expected, as ffprobe names them.
    std::string want_format; // a name within ffprobe's format_name list
    std::string want_video;  // empty: no video stream
    std::string want_audio;
    // Filled from the size by video_case. It stays 0 in audio-only rows, where the test returns
    // before comparing it.
    int want_width = 0;
    int want_height = 0;
    std::string format; // forced container, or empty
    // A row that names no rate passes -1 on, yet its output is still held to want_rate. That is
    // why request and expectation are separate fields.
    int sample_rate = -1;
    int channels = -1;
    // Both request and expectation: the same text goes to the encoder options and is compared with
    // ffprobe's codec_tag.
    std::string vtag;
    std::string preset;
    int want_rate = 44100;
    int want_channels = 2;
    std::string frame_rate;
    int want_pictures = 50; // 2 s at the source's 25 pictures a second
    std::string extended;   // extended option lines

    ConvertCase forced(const std::string& f) const {
        return with([&](ConvertCase& c) { c.format = f; });
    }
    // Sets request and expectation together, so a row cannot ask for 48000 Hz and still check for
    // 44100.
    ConvertCase rate(int hz) const {
        return with([&](ConvertCase& c) { c.sample_rate = c.want_rate = hz; });
    }
    ConvertCase mono() const {
        return with([&](ConvertCase& c) { c.channels = c.want_channels = 1; });
    }
    ConvertCase tag(const std::string& t) const {
        return with([&](ConvertCase& c) { c.vtag = t; });
    }
    // The picture count is given by hand, not worked out from the rate. DvNtsc passes "29.97" and
    // 60: two seconds at 30000/1001 is 59.94 pictures, which rounds to 60.
    ConvertCase fps(const std::string& rate, int pictures) const {
        return with([&](ConvertCase& c) {
            c.frame_rate = rate;
            c.want_pictures = pictures;
        });
    }
    ConvertCase x264_default() const {
        return with([&](ConvertCase& c) { c.preset = "libx264-default"; });
    }
    // The engine's speed for the encoder: "<encoder>-default".
    ConvertCase speed() const {
        // Built from the row's encoder name, so "libx265" gives "libx265-default". Use it only on
        // rows that name a video encoder; an empty name would give just "-default".
        return with([&](ConvertCase& c) { c.preset = c.vcodec + "-default"; });
    }
    ConvertCase option_lines(const std::string& lines) const {
        return with([&](ConvertCase& c) { c.extended = lines; });
    }

private:
    // Applies the change to a copy and leaves the original alone, so the calls can be chained on
    // the temporary that video_case or audio_case returns.
    template <typename F> ConvertCase with(F change) const {
        ConvertCase copy = *this;
        change(copy);
        return copy;
    }
};

// Builds a row with both streams. The expected width and height come from the requested size, so
// the two cannot drift apart.
ConvertCase video_case(std::string name, std::string file, std::string vcodec, std::string acodec,
                       std::string size, std::string want_format, std::string want_video,
                       std::string want_audio) {
    ConvertCase c;
    c.name = std::move(name);
    c.file = std::move(file);
    c.vcodec = std::move(vcodec);
    c.acodec = std::move(acodec);
    // Copied, not moved like its neighbours, because the text is still parsed below.
    c.size = size;
    c.want_format = std::move(want_format);
    c.want_video = std::move(want_video);
    c.want_audio = std::move(want_audio);
    // For "352x240" x is 3, so the parts are "352" and "240". Text that does not start with a
    // number makes std::stoi throw while the table is being built, before any row runs.
    size_t x = size.find('x');
    c.want_width = std::stoi(size.substr(0, x));
    c.want_height = std::stoi(size.substr(x + 1));
    return c;
}

// Builds a row without pictures: "-" switches video off, and want_video is left empty, which makes
// the test demand that no video stream exists.
ConvertCase audio_case(std::string name, std::string file, std::string acodec,
                       std::string want_format, std::string want_audio) {
    ConvertCase c;
    c.name = std::move(name);
    c.file = std::move(file);
    c.vcodec = "-";
    c.acodec = std::move(acodec);
    c.want_format = std::move(want_format);
    c.want_audio = std::move(want_audio);
    return c;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConvertCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ConvertCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineConvert : public ::testing::TestWithParam<ConvertCase> {};

// Converts the same clip for each row, then checks the result twice: ffprobe for container, codecs
// and stream parameters, then the media layer's reader for the decoded pictures. Checks that later
// lines depend on use ASSERT, the others EXPECT, so one run can report several mismatches.
TEST_P(EngineConvert, WritesWhatWasAskedAndReadsBack) {
    const ConvertCase& c = GetParam();
    // Several rows write the same file name, such as a.mp4, so each test run gets a directory of
    // its own.
    test::TempDir dir;
    auto out_path = dir / c.file;
    OutputOptions out;
    out.format = c.format;
    // The "-" marker is split into a flag and an empty encoder name here, so it never reaches the
    // engine as a codec.
    out.video_disabled = c.vcodec == "-";
    out.video_codec = c.vcodec == "-" ? "" : c.vcodec;
    out.audio_codec = c.acodec;
    out.frame_size = c.size;
    out.sample_rate = c.sample_rate;
    out.channels = c.channels;
    out.video_tag = c.vtag;
    out.video_preset = c.preset;
    out.frame_rate = c.frame_rate;
    out.extended_options = c.extended;
    out.subtitles_disabled = true;

    test::RecordingListener listener;
    auto info = test::convert(test::fixture("clip_640x360.mp4"), {}, out_path, out, &listener);
    ASSERT_TRUE(info.finished) << info.error_text;
    EXPECT_FALSE(info.exception);
    EXPECT_TRUE(info.error_text.empty()) << info.error_text;

    auto probed = test::ffprobe(out_path);
    ASSERT_TRUE(probed.ok) << "ffprobe cannot read " << out_path;
    // ffprobe gives a comma-separated list, such as "matroska,webm". Commas around both sides make
    // the match cover a whole name: "mpeg" is not found in "mpegts".
    EXPECT_NE(("," + probed.format_name + ",").find("," + c.want_format + ","), std::string::npos)
        << probed.format_name;
    // Accepts 1.8 to 2.2 s, since codec frames rarely end exactly at two seconds.
    EXPECT_NEAR(probed.duration, 2.0, 0.2);
    // Only rows that ask for the index first are held to the order of the boxes.
    if (c.extended.find("movflags=+faststart") != std::string::npos) {
        const auto boxes = test::mp4_top_level_boxes(out_path);
        const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
        const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
        // Both must be found before positions are compared: a missing mdat would yield the end
        // iterator, and the order check would pass by accident.
        ASSERT_TRUE(moov != boxes.end() && mdat != boxes.end());
        EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin()) << "the index comes first";
    }

    const test::ProbedStream* video = probed.stream("video");
    if (c.want_video.empty()) {
        EXPECT_EQ(video, nullptr);
    } else {
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->codec_name, c.want_video);
        EXPECT_EQ(video->width, c.want_width);
        EXPECT_EQ(video->height, c.want_height);
        // Rows that set no tag accept whatever tag the muxer picked.
        if (!c.vtag.empty()) {
            EXPECT_EQ(video->codec_tag, c.vtag);
        }
    }
    // Unlike video, sound is required without a condition, as each row of the table expects an
    // audio codec.
    const test::ProbedStream* audio = probed.stream("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codec_name, c.want_audio);
    EXPECT_EQ(audio->sample_rate, c.want_rate);
    EXPECT_EQ(audio->channels, c.want_channels);

    // The media layer's own reader decodes every picture at the written size.
    auto reader = media_api().create_frame_reader();
    ASSERT_TRUE(reader->open(out_path.string())) << reader->last_error();
    // The reader must open a file with sound alone and report no video streams. The test ends here
    // because there is nothing to decode.
    if (c.want_video.empty()) {
        EXPECT_EQ(reader->video_stream_count(), 0);
        return;
    }
    int frames = 0;
    // A false return ends the loop whatever its cause. Decoding that breaks off early therefore
    // shows up as a count below want_pictures.
    while (reader->decode_next_frame()) {
        ++frames;
    }
    EXPECT_EQ(frames, c.want_pictures);
    // Taken after the call that returned false, so this also relies on the reader still holding
    // the last decoded picture.
    RgbPicture last = reader->picture();
    // Measures the decoded picture itself, where the earlier check used the size ffprobe reports
    // for the stream.
    EXPECT_EQ(last.width, c.want_width);
    EXPECT_EQ(last.height, c.want_height);
}

// The pairs of the catalogue and the audio-only formats; 320x240 keeps them quick.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, EngineConvert,
    ::testing::Values(
        video_case("Mp4X264Aac", "a.mp4", "libx264", "libfaac", "320x240", "mp4", "h264", "aac")
            .x264_default(),
        video_case("Mp4Defaults", "a.mp4", "", "", "320x240", "mp4", "h264", "aac"),
        video_case("PspMpeg4Aac", "a.mp4", "mpeg4", "libfaac", "320x240", "mp4", "mpeg4", "aac")
            .forced("psp")
            .rate(48000),
        video_case("IpodX264", "a.m4v", "libx264", "libfaac", "320x240", "mp4", "h264", "aac")
            .forced("ipod")
            .x264_default(),
        video_case("AviDivxMp3", "a.avi", "mpeg4", "libmp3lame", "320x240", "avi", "mpeg4", "mp3")
            .tag("DIVX"),
        video_case("AviXvidAc3", "a.avi", "libxvid", "ac3", "320x240", "avi", "mpeg4", "ac3")
            .rate(48000),
        video_case("AviDefaults", "a.avi", "", "", "320x240", "avi", "mpeg4", "mp3"),
        video_case("WmvWmv2Wmav2", "a.wmv", "wmv2", "wmav2", "320x240", "asf", "wmv2", "wmav2"),
        video_case("RmRv10Ac3", "a_rv10.rm", "rv10", "ac3", "320x240", "rm", "rv10", "ac3"),
        video_case("RmRv20Ac3", "a_rv20.rm", "rv20", "ac3", "320x240", "rm", "rv20", "ac3"),
        video_case("MpgMpeg1Mp2", "a.mpg", "mpeg1video", "mp2", "352x240", "mpeg", "mpeg1video",
                   "mp2"),
        video_case("MpgMpeg2Mp2", "a.mpg", "mpeg2video", "mp2", "352x240", "mpeg", "mpeg2video",
                   "mp2")
            .rate(48000),
        video_case("FlvMp3", "a.flv", "flv", "libmp3lame", "320x240", "flv", "flv1", "mp3")
            .rate(22050),
        video_case("SwfMp3", "a.swf", "flv", "libmp3lame", "320x240", "swf", "flv1", "mp3")
            .rate(22050),
        video_case("ThreeGpH263", "a.3gp", "h263", "libfaac", "176x144", "3gp", "h263", "aac")
            .rate(8000)
            .mono(),
        video_case("ThreeG2Mpeg4", "a.3g2", "mpeg4", "libfaac", "320x240", "3g2", "mpeg4", "aac"),
        video_case("MkvX264Mp3", "a.mkv", "libx264", "libmp3lame", "320x240", "matroska", "h264",
                   "mp3")
            .x264_default(),
        video_case("OggTheoraVorbis", "a.ogg", "libtheora", "libvorbis", "320x240", "ogg", "theora",
                   "vorbis"),
        // Today's formats: each encoder at the program's speed, the muxer from the
        // extension (or named, as the option builder names WebM and Ogg).
        video_case("Mp4HevcHvc1", "a.mp4", "libx265", "libfaac", "320x240", "mp4", "hevc", "aac")
            .speed()
            .tag("hvc1"),
        video_case("MkvHevcOpus", "a.mkv", "libx265", "libopus", "320x240", "matroska", "hevc",
                   "opus")
            .speed()
            .rate(48000),
        video_case("WebmVp9Opus", "a.webm", "libvpx-vp9", "libopus", "320x240", "webm", "vp9",
                   "opus")
            .speed()
            .forced("webm")
            .rate(48000),
        video_case("WebmAv1Opus", "a.webm", "libsvtav1", "libopus", "320x240", "webm", "av1",
                   "opus")
            .speed()
            .forced("webm")
            .rate(48000),
        video_case("MkvAv1Vorbis", "a.mkv", "libsvtav1", "libvorbis", "320x240", "matroska", "av1",
                   "vorbis")
            .speed(),
        video_case("Mp4IndexFirst", "a.mp4", "libx264", "libfaac", "320x240", "mp4", "h264", "aac")
            .x264_default()
            .option_lines("movflags=+faststart\r\n"),
        // DV takes PAL as 4:2:0 but NTSC only as 4:1:1, and "29.97" as 30000/1001.
        video_case("DvPal", "a.dv", "dvvideo", "pcm_s16le", "720x576", "dv", "dvvideo", "pcm_s16le")
            .rate(48000),
        video_case("DvNtsc", "a.dv", "dvvideo", "pcm_s16le", "720x480", "dv", "dvvideo",
                   "pcm_s16le")
            .rate(48000)
            .fps("29.97", 60),
        audio_case("Mp3", "a.mp3", "libmp3lame", "mp3", "mp3"),
        audio_case("M4aAac", "a.m4a", "libfaac", "mp4", "aac"),
        audio_case("AdtsAac", "a.aac", "libfaac", "aac", "aac"),
        audio_case("Ac3", "a.ac3", "ac3", "ac3", "ac3"),
        audio_case("Flac", "a.flac", "flac", "flac", "flac"),
        audio_case("WavDefault", "a.wav", "", "wav", "pcm_s16le"),
        audio_case("Mp2", "a.mp2", "mp2", "mp3", "mp2"),
        audio_case("AiffDefault", "a.aiff", "", "aiff", "pcm_s16be"),
        audio_case("Wma", "a.wma", "wmav2", "asf", "wmav2"),
        audio_case("OggOpus", "a.opus", "libopus", "ogg", "opus").forced("ogg").rate(48000),
        audio_case("WebmVorbis", "a.webm", "libvorbis", "webm", "vorbis").forced("webm")),
    [](const auto& row) { return row.param.name; });

} // namespace
} // namespace movara::media
