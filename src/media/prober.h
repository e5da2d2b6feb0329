#pragma once
// The prober: opens one media file at a time and tells what it holds.

#include <cstdint>
#include <string>
#include <vector>

namespace movara::media {

// A cover picture (attached picture) is never the default video stream, nor counted
// as one.
struct VideoStreamInfo {
    std::string codec_name; // e.g. "h264"; empty when the file has no video stream
    // Pixels of the picture turned upright as its display matrix says (a phone's
    // portrait clip stored as 640x360 and turned 90 degrees is 360x640); -1 when the
    // file has no video stream or it is unknown.
    int width = -1;
    int height = -1;
    int frame_rate_num = 0; // frame rate as a reduced fraction; 0/0 when unknown
    int frame_rate_den = 0;
    // The shape of one pixel of the upright picture (64:45 for a 16:9 PAL DVD); 1:1
    // when square or unknown. The displayed width is width * num / den.
    int sample_aspect_num = 1;
    int sample_aspect_den = 1;
    int rotation = 0;      // degrees clockwise the stored picture is turned: 0, 90, 180, 270
    bool mirrored = false; // and mirrored
};

struct AudioStreamInfo {
    std::string codec_name;   // e.g. "aac"; empty when the file has no audio stream
    int64_t bitrate_bps = -1; // each -1 when unknown or when the file has no audio
    int sample_rate_hz = -1;
    int channels = -1;
};

// One track a player offers: a picture, sound or subtitle stream of the file (cover
// pictures are no track).
struct TrackInfo {
    std::string kind;       // "video", "audio" or "subtitle"
    std::string codec_name; // e.g. "aac"
    // As the file tags it ("eng", "deu"); empty when untagged or "und".
    std::string language;
    std::string title; // empty when it has none
    bool is_default = false;
    bool forced = false;
    int channels = -1; // sound only; -1 when unknown
    int sample_rate_hz = -1;
    int64_t bitrate_bps = -1;

    bool operator==(const TrackInfo&) const = default;
};

class Prober {
public:
    virtual ~Prober() = default;

    // Opens `path` (UTF-8). True when the file is recognised as media; false with
    // last_error() telling what failed and for which file. Closes what was open before.
    virtual bool open(const std::string& path) = 0;
    virtual const std::string& last_error() const = 0;
    // Releases the file; harmless when nothing is open.
    virtual void close() = 0;

    // Lines ending in CR LF: "File Name: ", "File Size: ", "Duration: ", "Bit Rate: ",
    // "Format Name: ", "Format Long Name: " and one line per stream containing
    // "Video: " or "Audio: " followed by the codec name and a comma. Empty when
    // nothing is open.
    //
    // In this order:
    //   File Size: 459.00 KB
    //   Format Name: mov,mp4,m4a,3gp,3g2,mj2
    //   Format Long Name: QuickTime / MOV
    //   Duration: 00:00:02.000                (or N/A)
    //   StartTime: 00:00:00.000               (only when the container tells it)
    //   Bit Rate: 1880 kb/s                   (or N/A)
    //   Stream #0: Video: h264, yuv420p, 640x360, 1739 kb/s, 25 fps
    //     (the upright size; a turned picture adds "rotated 90" or "rotated 90
    //     mirrored" after it, non-square pixels "SAR 64:45 DAR 16:9")
    //   Stream #1: Audio: aac, 44100 Hz, stereo, fltp, 127 kb/s
    //   File Name: /full/path/clip.mp4
    // Other streams are "Cover: " (an attached picture), "Subtitle: ", "Data: ",
    // "Attachment: " or "Unknown: " lines. The path comes last so that a path holding a
    // label's text cannot shadow the real line for a reader that searches the text.
    virtual std::string report() const = 0;

    // The open file's container: short name ("mov,mp4,m4a,3gp,3g2,mj2") and
    // description ("QuickTime / MOV"); empty when nothing is open.
    virtual std::string format_name() const = 0;
    virtual std::string format_long_name() const = 0;
    // The whole file's bit rate in bit/s; -1 when unknown or nothing is open.
    virtual int64_t bitrate_bps() const = 0;
    // Size of the open file in bytes; -1 when nothing is open.
    virtual int64_t file_size_bytes() const = 0;

    virtual int64_t duration_us() const = 0; // 0 when unknown
    virtual int audio_stream_count() const = 0;
    virtual int video_stream_count() const = 0;
    virtual VideoStreamInfo default_video() const = 0;
    virtual AudioStreamInfo default_audio() const = 0;
    // Every track of the open file in file order; empty when nothing is open.
    virtual std::vector<TrackInfo> tracks() const = 0;
};

} // namespace movara::media
