#pragma once
// The frame reader: decodes the first video stream of a file picture by picture, for
// the editors' previews and the old-film texture. One thread at a time.

#include "media/picture.h"

#include <cstdint>
#include <string>

namespace movara::media {

class FrameReader {
public:
    virtual ~FrameReader() = default;

    // Opens `path` (UTF-8), closing what was open before. True when the file is
    // media, even without video (video_stream_count() is then 0); false with
    // last_error() telling what failed and for which file.
    virtual bool open(const std::string& path) = 0;
    virtual const std::string& last_error() const = 0;
    // Releases the file; harmless when nothing is open.
    virtual void close() = 0;

    virtual int video_stream_count() const = 0;
    // Size of the first video stream's pictures turned upright as the display matrix
    // says; 0 when unknown or without video.
    virtual int width() const = 0;
    virtual int height() const = 0;

    // Decodes the next picture of the first video stream. True when one was decoded;
    // false at the end of the stream (which sets the end flag), without video, or
    // when nothing is open.
    virtual bool decode_next_frame() = 0;
    // True after decoding ran into the end of the stream; cleared by seek().
    virtual bool end_of_stream() const = 0;

    // The last decoded picture converted to RGB at its own size and turned upright
    // (the crop and effects editors and snapshots see what a player shows); black at the
    // stream's size when there is none yet or the conversion fails; empty without
    // video.
    virtual RgbPicture picture() const = 0;

    // Goes to the key picture at or before `time_us` from the start of the file (0:
    // the beginning); the next decode_next_frame() reads from there. False when
    // nothing is open or the file cannot seek.
    virtual bool seek(int64_t time_us) = 0;
};

} // namespace movara::media
