#pragma once
// Pictures the media layer hands to the program: 8-bit RGB, three bytes per pixel in
// the order red, green, blue, rows from the top.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace movara::media {

// An owned picture; rows are packed (stride = 3 * width).
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
    int stride() const { return width * 3; }
    uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * stride(); }
    const uint8_t* row(int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * stride();
    }
};

// A picture owned by someone else, valid only for the duration of the call that
// hands it out. Rows may be padded: the next row starts stride_bytes after this one.
struct RgbPictureView {
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride_bytes = 0;

    uint8_t* row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * stride_bytes; }
};

} // namespace movara::media
