// Subtitle tracks made of pictures (DVD): kept only by the containers that take them,
// and drawn into the picture at their times. The ffmpeg command cannot make such a
// track from text, so the fixture is written here with FFmpeg's DVD subtitle encoder.

#include "media/engine_harness.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstring>

namespace movara::media {
namespace {

// Builds a Matroska file with a copied video stream and an encoded DVD subtitle track, then
// converts it in two ways. One test checks which output containers still list the track; the other
// converts the file with and without the track drawn in and compares the two results picture by
// picture. Both share one list of display times, given in milliseconds, which feeds the encoder
// and also decides in which pictures the box is expected.
struct Shown {
    int64_t start_ms, end_ms;
};

// The picture of clip_640x360.mp4 (2 s) with a DVD subtitle track (language "fra") that
// shows a white box of 200x40 at 220,280 at the given times. Empty on failure.
std::string make_picture_subtitles(const std::filesystem::path& out,
                                   const std::vector<Shown>& shown) {
    const std::string video = test::fixture("clip_640x360.mp4").string();
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, video.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(in, nullptr) < 0) {
        return "cannot open " + video;
    }
    const int v = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVFormatContext* o = nullptr;
    avformat_alloc_output_context2(&o, nullptr, "matroska", out.string().c_str());
    AVStream* vs = avformat_new_stream(o, nullptr);
    // The pictures are copied packet by packet without being encoded again, so the new stream
    // needs the source's codec parameters.
    avcodec_parameters_copy(vs->codecpar, in->streams[v]->codecpar);
    // The tag belongs to the MP4 source; zero lets the Matroska muxer choose its own.
    vs->codecpar->codec_tag = 0;
    vs->time_base = in->streams[v]->time_base;

    AVCodecContext* enc = avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE));
    enc->width = 640;
    enc->height = 360;
    enc->time_base = {1, 1000};
    // Holds the first failure. Later steps are skipped once it is set, but control still reaches
    // the cleanup at the end; an empty string returned there means the file was written.
    std::string error;
    if (avcodec_open2(enc, enc->codec, nullptr) < 0) {
        error = "cannot open the DVD subtitle encoder";
    }
    AVStream* ss = avformat_new_stream(o, nullptr);
    // Taken only after the encoder is opened, because opening it fills in the extra data with the
    // picture size and palette that the track's header needs.
    avcodec_parameters_from_context(ss->codecpar, enc);
    ss->time_base = {1, 1000};
    av_dict_set(&ss->metadata, "language", "fra", 0);
    if (error.empty() && (avio_open(&o->pb, out.string().c_str(), AVIO_FLAG_WRITE) < 0 ||
                          avformat_write_header(o, nullptr) < 0)) {
        error = "cannot write " + out.string();
    }
    AVPacket* pkt = av_packet_alloc();
    std::vector<uint8_t> buffer(1 << 16);
    for (const Shown& s : shown) {
        if (!error.empty()) {
            break;
        }
        AVSubtitleRect rect{};
        rect.type = SUBTITLE_BITMAP;
        rect.x = 220;
        rect.y = 280;
        rect.w = 200;
        rect.h = 40;
        rect.nb_colors = 4;
        // Each pixel holds index 1, the opaque white entry of the palette below, so the whole
        // rectangle becomes a solid box. Entry 0 is fully transparent.
        std::vector<uint8_t> indexes(200 * 40, 1);
        uint32_t palette[4] = {0x00000000, 0xFFFFFFFF, 0xFF000000, 0xFF808080};
        rect.data[0] = indexes.data();
        rect.linesize[0] = 200;
        rect.data[1] = reinterpret_cast<uint8_t*>(palette);
        AVSubtitleRect* rects[] = {&rect};
        AVSubtitle sub{};
        sub.num_rects = 1;
        sub.rects = rects;
        // The subtitle's pts is in microseconds while its display time is in milliseconds counted
        // from that pts: the first entry gives 400000 and 900 - 400 = 500.
        sub.pts = s.start_ms * 1000;
        sub.end_display_time = static_cast<uint32_t>(s.end_ms - s.start_ms);
        const int size =
            avcodec_encode_subtitle(enc, buffer.data(), static_cast<int>(buffer.size()), &sub);
        if (size <= 0 || av_new_packet(pkt, size) < 0) {
            error = "cannot encode a DVD subtitle";
            break;
        }
        std::memcpy(pkt->data, buffer.data(), static_cast<size_t>(size));
        pkt->pts = pkt->dts = s.start_ms;
        pkt->duration = s.end_ms - s.start_ms;
        pkt->stream_index = ss->index;
        // Writing the header may have replaced the time base asked for above, so the stream's
        // present one is used instead of assuming milliseconds.
        av_packet_rescale_ts(pkt, {1, 1000}, ss->time_base);
        // This call takes over the packet's data and leaves the packet blank, ready for the next
        // round. The subtitles are handed in before any picture; the muxer queues them and sorts
        // by decoding time.
        if (av_interleaved_write_frame(o, pkt) < 0) {
            error = "cannot write a DVD subtitle";
        }
    }
    while (error.empty() && av_read_frame(in, pkt) >= 0) {
        // Packets of other streams are dropped, so the file made here has no sound track.
        if (pkt->stream_index == v) {
            av_packet_rescale_ts(pkt, in->streams[v]->time_base, vs->time_base);
            pkt->stream_index = vs->index;
            // The byte position refers to the source file and means nothing in the new one.
            pkt->pos = -1;
            if (av_interleaved_write_frame(o, pkt) < 0) {
                error = "cannot write a picture";
            }
        }
        av_packet_unref(pkt);
    }
    if (error.empty() && av_write_trailer(o) < 0) {
        error = "cannot finish " + out.string();
    }
    av_packet_free(&pkt);
    avcodec_free_context(&enc);
    // Freeing the format context does not close its output file, so that is done first. The
    // pointer is still null if an earlier error kept the file from being opened.
    if (o->pb != nullptr) {
        avio_closep(&o->pb);
    }
    avformat_free_context(o);
    avformat_close_input(&in);
    return error;
}

// Both spans lie within the clip's 2 s, with a gap between them, so the box has to appear, vanish
// and appear again.
const std::vector<Shown> kShown = {{400, 900}, {1200, 1600}};

TEST(EngineSubtitlePictures, OnlyTheContainersThatTakeThemKeepThem) {
    test::TempDir dir;
    const auto source = dir / "pictures.mkv";
    // Comparing with an empty string makes a failure print the helper's error text.
    ASSERT_EQ(make_picture_subtitles(source, kShown), "");
    const struct {
        std::string file, vcodec, acodec;
        std::string codec; // of the one subtitle track; empty = none
        std::string language;
    } rows[] = {
        {"a.mkv", "libx264", "aac", "dvd_subtitle", "fra"},
        // MPEG program streams have no place for a language.
        {"a.vob", "mpeg2video", "mp2", "dvd_subtitle", ""},
        {"a.mp4", "libx264", "aac", "", ""},
        {"a.webm", "libvpx", "libvorbis", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        OutputOptions out;
        out.video_codec = row.vcodec;
        out.audio_codec = row.acodec;
        auto info = test::convert(source, {}, dir / row.file, out);
        ASSERT_TRUE(info.finished) << info.error_text;
        const auto marks = test::ffprobe_marks(dir / row.file);
        const auto tracks = marks.of_type("subtitle");
        // An empty codec means that no subtitle track may be written, yet the conversion must
        // still finish. Stopping here on a wrong count also protects the access to the first track
        // below.
        ASSERT_EQ(tracks.size(), row.codec.empty() ? 0u : 1u);
        if (!row.codec.empty()) {
            EXPECT_EQ(tracks[0]->codec_name, row.codec);
            EXPECT_EQ(tracks[0]->language, row.language);
        }
    }
}

TEST(EngineSubtitlePictures, AreDrawnIntoThePictureAtTheirTimes) {
    test::TempDir dir;
    const auto source = dir / "pictures.mkv";
    ASSERT_EQ(make_picture_subtitles(source, kShown), "");
    OutputOptions out;
    out.video_codec = "libx264";
    out.extended_options = "qp=0"; // lossless
    out.max_frame_rate = "60";
    out.subtitles_disabled = true;
    // Scaled down: the box is drawn on the source's picture and shrinks with it.
    out.frame_size = "320x180";
    auto plain = test::convert(source, {}, dir / "plain.mkv", out);
    ASSERT_TRUE(plain.finished) << plain.error_text;
    // The only option that differs between the two conversions. With lossless encoding, any
    // difference between the files then comes from the drawn box.
    out.burn_subtitles = 1;
    auto burnt = test::convert(source, {}, dir / "burnt.mkv", out);
    ASSERT_TRUE(burnt.finished) << burnt.error_text;

    const auto change = test::ffprobe_changed_most(dir / "burnt.mkv", dir / "plain.mkv");
    // The exact count matters because the loop turns an index into a time: picture i is shown at i
    // * 40 ms.
    ASSERT_EQ(change.size(), 50u); // 2 s at 25 pictures a second
    for (size_t i = 0; i < change.size(); ++i) {
        const int64_t t_ms = static_cast<int64_t>(i) * 40;
        bool inside = false, near_edge = false;
        for (const Shown& s : kShown) {
            inside = inside || (t_ms >= s.start_ms && t_ms < s.end_ms);
            near_edge =
                near_edge || std::abs(t_ms - s.start_ms) <= 40 || std::abs(t_ms - s.end_ms) <= 40;
        }
        // Pictures within 40 ms of a start or end are left out, as rounding may put them on either
        // side. For 400 to 900 ms that skips pictures 9 to 11, 22 and 23, and leaves 12 to 21 to
        // show the box.
        if (near_edge) {
            continue;
        }
        if (inside) {
            EXPECT_GT(change[i], 100) << "no box in picture " << i;
        } else {
            EXPECT_EQ(change[i], 0) << "a box in picture " << i;
        }
    }
    // Where the box lands in the scaled picture: 110..210 x 140..160, white.
    const auto box = test::ffprobe_luma(dir / "burnt.mkv", 120, 142, 80, 16);
    // An area of the same size above the box. It must stay darker, which shows that the white
    // comes from the box and not from the picture as a whole.
    const auto beside = test::ffprobe_luma(dir / "burnt.mkv", 120, 100, 80, 16);
    ASSERT_EQ(box.size(), 50u);
    // Picture 15 is at 15 * 40 = 600 ms, well inside the first span.
    EXPECT_GT(box[15], 230) << "picture at 0.6 s";
    EXPECT_LT(beside[15], 230) << "picture at 0.6 s";
}

} // namespace
} // namespace movara::media
