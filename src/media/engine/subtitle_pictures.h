#pragma once
// A subtitle track made of pictures (DVD, Blu-ray, DVB) drawn into the source's
// pictures, where its images were placed when it was made: the worker decodes the
// track's packets as they are read, the picture thread draws the image shown at each
// picture's time before the crop and the scaling, so that it is placed and sized with
// the picture. The two meet in a locked list of images.

#include "media/ff/ff_handles.h"
#include "media/result.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace movara::media {

class SubtitlePictures {
public:
    // Opens the track's decoder. Worker thread, before the pictures start.
    Status open(const AVStream* stream, const std::string& file);

    // Decodes one packet of the track; `begin_us` moves the file's clock onto the
    // output's time line. An image without an end lasts until the next one. Worker
    // thread.
    Status add(AVPacket* pkt, int64_t begin_us);

    // Draws the image shown at the picture's time (its pts, on the output's time line)
    // into `frame`, which is made writable first; 8-bit to 16-bit planar YUV and RGB24
    // pictures take it, others are left as they are. `bt709` chooses the colour
    // matrix of YUV pictures. Picture thread.
    Status draw(AVFrame* frame, bool bt709);

private:
    struct Image {
        int x = 0, y = 0, width = 0, height = 0;
        std::vector<uint32_t> argb; // 0xAARRGGBB, row after row
    };
    struct Shown {
        int64_t start_us = 0;
        int64_t end_us = INT64_MAX;
        std::vector<Image> images;
    };

    ff::CodecContext decoder_;
    std::string file_;
    std::mutex mutex_;
    std::deque<Shown> shown_; // in time order
};

} // namespace movara::media
