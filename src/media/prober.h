#pragma once
// The prober: opens one media file at a time and tells what it holds.

#include <cstdint>
#include <string>

namespace movara::media {

struct VideoStreamInfo {
    int width = -1; // pixels; -1 when the file has no video stream
    int height = -1;
    int frame_rate_num = 0; // frame rate as a fraction; 0/0 when unknown
    int frame_rate_den = 0;
};

struct AudioStreamInfo {
    int64_t bitrate_bps = -1; // each -1 when unknown or when the file has no audio
    int sample_rate_hz = -1;
    int channels = -1;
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
    virtual std::string report() const = 0;

    virtual int64_t duration_us() const = 0; // 0 when unknown
    virtual int audio_stream_count() const = 0;
    virtual int video_stream_count() const = 0;
    virtual VideoStreamInfo default_video() const = 0;
    virtual AudioStreamInfo default_audio() const = 0;
};

} // namespace movara::media
