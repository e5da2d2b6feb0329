#pragma once
// The prober on the FFmpeg libraries. Everything the accessors return is read once,
// when the file is opened; the file itself stays open until close() or the next open().
// Not synchronised: use one prober per thread.

#include "media/prober.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct AVFormatContext;

namespace movara::media {

class ProberImpl final : public Prober {
public:
    ProberImpl();
    ~ProberImpl() override;
    ProberImpl(const ProberImpl&) = delete;
    ProberImpl& operator=(const ProberImpl&) = delete;

    bool open(const std::string& path) override;
    // The same reading of a file held in memory, which must outlive the opening (the
    // fuzzer's way in: no file, no protocol). `name` stands for the file in messages.
    bool open_bytes(const uint8_t* data, std::size_t size, const std::string& name);
    const std::string& last_error() const override { return error_; }
    void close() override;

    std::string report() const override { return report_; }
    std::string format_name() const override { return format_name_; }
    std::string format_long_name() const override { return format_long_name_; }
    int64_t bitrate_bps() const override { return bitrate_bps_; }
    int64_t file_size_bytes() const override { return file_size_bytes_; }

    int64_t duration_us() const override { return duration_us_; }
    int audio_stream_count() const override { return audio_count_; }
    int video_stream_count() const override { return video_count_; }
    VideoStreamInfo default_video() const override { return video_; }
    AudioStreamInfo default_audio() const override { return audio_; }
    std::vector<TrackInfo> tracks() const override { return tracks_; }

private:
    struct InputCloser {
        void operator()(AVFormatContext* input) const;
    };

    struct MemoryInput;
    struct MemoryInputCloser {
        void operator()(MemoryInput* memory) const;
    };

    bool fail(const std::string& path, const std::string& reason);
    bool read_streams(const std::string& path);
    void read_facts(const std::string& path);

    std::unique_ptr<AVFormatContext, InputCloser> input_;
    // Declared after input_ so that it is released after the context that reads it.
    std::unique_ptr<MemoryInput, MemoryInputCloser> memory_;
    std::string error_;
    std::string report_;
    std::string format_name_;
    std::string format_long_name_;
    int64_t bitrate_bps_ = -1;
    int64_t file_size_bytes_ = -1;
    int64_t duration_us_ = 0;
    int audio_count_ = 0;
    int video_count_ = 0;
    VideoStreamInfo video_;
    AudioStreamInfo audio_;
    std::vector<TrackInfo> tracks_;
};

} // namespace movara::media
