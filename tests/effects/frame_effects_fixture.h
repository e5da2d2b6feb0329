#pragma once
// Small pictures and a film clip in memory for the frame-effect tests.

#include "media/frame_reader.h"
#include "media/picture.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace movara::test {

// A picture with every channel of a pixel equal: rows of grey values.
inline media::RgbPicture grey_picture(std::initializer_list<std::initializer_list<int>> rows) {
    media::RgbPicture p;
    p.height = static_cast<int>(rows.size());
    p.width = static_cast<int>(rows.begin()->size());
    for (const auto& row : rows) {
        for (int v : row) {
            for (int c = 0; c < 3; ++c) {
                p.pixels.push_back(static_cast<uint8_t>(v));
            }
        }
    }
    return p;
}

// A picture whose bytes follow a fixed pattern with colour in it.
inline media::RgbPicture pattern_picture(int w, int h, int seed = 0) {
    media::RgbPicture p{w, h, std::vector<uint8_t>(static_cast<std::size_t>(w) * h * 3)};
    uint32_t x = 2463534242u + static_cast<uint32_t>(seed);
    for (auto& b : p.pixels) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x >> 24);
    }
    return p;
}

inline media::RgbPictureView view_of(media::RgbPicture& p) {
    return {p.pixels.data(), p.width, p.height, p.stride()};
}

// A film clip of uniform pictures with the given grey values, read one by one, that
// reports its end like the real reader.
class FakeFilm final : public media::FrameReader {
public:
    explicit FakeFilm(std::vector<int> greys, int w = 2, int h = 2)
        : greys_(std::move(greys)), w_(w), h_(h) {}
    bool open(const std::string&) override { return true; }
    const std::string& last_error() const override { return error_; }
    void close() override {}
    int video_stream_count() const override { return 1; }
    int width() const override { return w_; }
    int height() const override { return h_; }
    bool decode_next_frame() override {
        ++decodes;
        if (next_ >= greys_.size()) {
            end_ = true;
            return false;
        }
        current_ = greys_[next_++];
        return true;
    }
    bool end_of_stream() const override { return end_; }
    media::RgbPicture picture() const override {
        media::RgbPicture p{w_, h_, std::vector<uint8_t>(static_cast<std::size_t>(w_) * h_ * 3)};
        for (std::size_t i = 0; i < p.pixels.size(); ++i) {
            // A pattern around the grey value, so that scaling is exercised.
            p.pixels[i] = static_cast<uint8_t>(current_ + static_cast<int>(i % 7));
        }
        if (uniform) {
            std::fill(p.pixels.begin(), p.pixels.end(), static_cast<uint8_t>(current_));
        }
        return p;
    }
    bool seek(int64_t) override {
        ++seeks;
        next_ = 0;
        end_ = false;
        return true;
    }

    bool uniform = true;
    int decodes = 0;
    int seeks = 0;

private:
    std::vector<int> greys_;
    int w_;
    int h_;
    std::size_t next_ = 0;
    int current_ = 0;
    bool end_ = false;
    std::string error_;
};

} // namespace movara::test
