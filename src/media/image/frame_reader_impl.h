#pragma once
#include "media/ff/ff_handles.h"
#include "media/ff/orientation.h"
#include "media/frame_reader.h"

namespace movara::media {

class FrameReaderImpl final : public FrameReader {
public:
    FrameReaderImpl();
    bool open(const std::string& path) override;
    const std::string& last_error() const override { return error_; }
    void close() override;
    int video_stream_count() const override { return video_streams_; }
    int width() const override;
    int height() const override;
    bool decode_next_frame() override;
    bool end_of_stream() const override { return end_; }
    RgbPicture picture() const override;
    bool seek(int64_t time_us) override;

private:
    ff::InputContext ctx_;
    ff::CodecContext decoder_;
    int stream_ = -1;
    int video_streams_ = 0;
    Orientation orientation_; // of the first video stream
    bool end_ = false;
    bool draining_ = false; // the demuxer is done; the decoder gives what it holds
    bool have_picture_ = false;
    ff::Frame frame_; // the last decoded picture
    ff::Frame next_;
    ff::Packet packet_;
    mutable ff::Sws sws_;
    std::string error_;
};

} // namespace movara::media
