/*
 * Answers the Prober calls without touching a file: open() fails for every path and keeps a
 * message naming it for last_error(), while the report, duration, counts and default streams hold
 * only empty or default values.
 */
#pragma once
#include "media/prober.h"

namespace movara::media {

class ProberImpl final : public Prober {
public:
    bool open(const std::string& path) override {
        error_ = "cannot open " + path;
        return false;
    }
    const std::string& last_error() const override { return error_; }
    void close() override {}
    std::string report() const override { return {}; }
    int64_t duration_us() const override { return 0; }
    int audio_stream_count() const override { return 0; }
    int video_stream_count() const override { return 0; }
    VideoStreamInfo default_video() const override { return {}; }
    AudioStreamInfo default_audio() const override { return {}; }

private:
    std::string error_;
};

} // namespace movara::media
