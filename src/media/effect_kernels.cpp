// The single frame effects. Every row loop that reads only other rows is written as
// a plain loop over bytes with restrict pointers, so that the compiler can use wide
// registers; the rows whose neighbours fold back onto themselves at the picture's
// edge go through a scalar loop that honours the visiting order exactly.

#include "media/frame_effects.h"

#include <algorithm>
#include <cstring>

namespace movara::media {

namespace {

inline uint8_t clamp_byte(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

} // namespace

void Ramp(ByteTable& table, int from, int to, int first, int last) {
    if (to <= from) {
        return;
    }
    const int32_t step = ((last - first + 1) * 65536) / (to - from);
    int32_t acc = first * 65536;
    for (int k = 0; k <= to - from; ++k) {
        table[static_cast<std::size_t>(from + k)] =
            static_cast<uint8_t>((static_cast<uint32_t>(acc) >> 16) & 0xFF);
        acc += step;
    }
}

ByteTable LightnessTable(int a) {
    ByteTable t{};
    if (a < 0) {
        Ramp(t, 0, 255, 0, 255 + std::max(a, -255));
    } else {
        Ramp(t, 0, 255, std::min(a, 255), 255);
    }
    return t;
}

ByteTable ContrastTable(int a) {
    ByteTable t{};
    if (a < 0) {
        a = std::max(a, -255);
        Ramp(t, 0, 255, -a, 255 + a);
        return t;
    }
    const int s = std::min(a, 255);
    std::fill(t.begin(), t.begin() + s, uint8_t{0});
    Ramp(t, s, 255 - s, 0, 255);
    std::fill(t.begin() + (256 - s), t.end(), uint8_t{255});
    return t;
}

void ApplyTable(const RgbPictureView& p, const ByteTable& table) {
    const std::size_t n = static_cast<std::size_t>(p.width) * 3;
    for (int y = 0; y < p.height; ++y) {
        uint8_t* row = p.row(y);
        for (std::size_t i = 0; i < n; ++i) {
            row[i] = table[row[i]];
        }
    }
}

void ApplyChannelTable(const RgbPictureView& p, const ByteTable& table, int channel) {
    for (int y = 0; y < p.height; ++y) {
        uint8_t* row = p.row(y) + channel;
        for (int x = 0; x < p.width; ++x) {
            row[3 * x] = table[row[3 * x]];
        }
    }
}

void Saturate(const RgbPictureView& p, int factor) {
    // grey by the channel sum (766 entries) and the channel's own share (256).
    int16_t grey[766];
    int16_t share[256];
    for (int sum = 0; sum < 766; ++sum) {
        const int j = sum / 3 + 1;
        grey[sum] = static_cast<int16_t>(j - (factor * j) / 256);
    }
    for (int c = 0; c < 256; ++c) {
        share[c] = static_cast<int16_t>((factor * (c + 1)) / 256);
    }
    for (int y = 0; y < p.height; ++y) {
        uint8_t* px = p.row(y);
        for (int x = 0; x < p.width; ++x, px += 3) {
            const int g = grey[px[0] + px[1] + px[2]];
            px[0] = clamp_byte(g + share[px[0]]);
            px[1] = clamp_byte(g + share[px[1]]);
            px[2] = clamp_byte(g + share[px[2]]);
        }
    }
}

void MosaicBlocks(const RgbPictureView& p, int n) {
    if (n < 1 || p.width <= 0 || p.height <= 0) {
        return;
    }
    const int half = (n + 1) / 2;
    const int w = p.width;
    std::vector<uint8_t> line(static_cast<std::size_t>(w) * 3);
    // Bands of n rows from the bottom row up; the sample row of a band lies inside it
    // (n >= 2) or in the row above, not yet visited (n = 1), so it is read before the
    // band is written.
    for (int bottom = p.height - 1; bottom >= 0; bottom -= n) {
        const int top = std::max(bottom - n + 1, 0);
        const uint8_t* sample = p.row(std::max(bottom - half, 0));
        for (int left = 0; left < w; left += n) {
            const int sx = std::min(left + half, w - 1);
            const int right = std::min(left + n, w);
            for (int x = left; x < right; ++x) {
                std::memcpy(&line[static_cast<std::size_t>(x) * 3], sample + sx * 3, 3);
            }
        }
        for (int y = top; y <= bottom; ++y) {
            std::memcpy(p.row(y), line.data(), line.size());
        }
    }
}

namespace {

// One in-place pass of a filter over the four corner points at distance d and the
// centre. `Kernel` gives the new value from (centre, lowerLeft, lowerRight,
// upperLeft, upperRight).
template <typename Kernel> void CornerPass(const RgbPictureView& p, int d, Kernel kernel) {
    const int w = p.width;
    const int h = p.height;
    const int n = 3 * w;
    const int off = 3 * d;
    for (int y = h - 1; y >= 0; --y) {
        const int yb = std::min(y + d, h - 1);
        const int ya = std::max(y - d, 0);
        uint8_t* row = p.row(y);
        if (yb != y && ya != y) {
            // Both neighbour rows are other rows: the row below already holds its new
            // values, the row above its old ones, and nothing in this row is read
            // but the centre itself.
            const uint8_t* __restrict below = p.row(yb);
            const uint8_t* __restrict above = p.row(ya);
            uint8_t* __restrict out = row;
            const int edge = std::min(off, n);
            for (int i = 0; i < edge; ++i) { // left columns: x - d clamps to 0
                const int c = i % 3;
                const int l = c;
                const int r = std::min(i + off, n - 3 + c);
                out[i] = kernel(out[i], below[l], below[r], above[l], above[r]);
            }
            for (int i = edge; i < n - off; ++i) {
                out[i] =
                    kernel(out[i], below[i - off], below[i + off], above[i - off], above[i + off]);
            }
            for (int i = std::max(n - off, edge); i < n; ++i) { // right columns
                const int c = i % 3;
                const int l = std::max(i - off, c);
                const int r = n - 3 + c;
                out[i] = kernel(out[i], below[l], below[r], above[l], above[r]);
            }
            continue;
        }
        // The bottom or the top row (or a one-row picture): a neighbour row is this
        // row, so read it pixel by pixel in the visiting order.
        const uint8_t* below = p.row(yb);
        const uint8_t* above = p.row(ya);
        for (int x = 0; x < w; ++x) {
            const int xl = 3 * std::max(x - d, 0);
            const int xr = 3 * std::min(x + d, w - 1);
            for (int c = 0; c < 3; ++c) {
                uint8_t& v = row[3 * x + c];
                v = kernel(v, below[xl + c], below[xr + c], above[xl + c], above[xr + c]);
            }
        }
    }
}

} // namespace

void SplitBlur(const RgbPictureView& p, int passes) {
    for (int d = 1; d <= passes; ++d) {
        CornerPass(p, d, [](int, int ll, int lr, int ul, int ur) -> uint8_t {
            return static_cast<uint8_t>((ll + lr + ul + ur) >> 2);
        });
    }
}

void SharpenAt(const RgbPictureView& p, int distance) {
    // Centre -10, each corner 1: weight sum -6.
    CornerPass(p, distance, [](int c, int ll, int lr, int ul, int ur) -> uint8_t {
        return clamp_byte((-10 * c + ll + lr + ul + ur) / -6);
    });
}

void EmbossAt(const RgbPictureView& p, int distance) {
    // Centre 10, lower corners 4, upper corners -4: weight sum 10.
    CornerPass(p, distance, [](int c, int ll, int lr, int ul, int ur) -> uint8_t {
        return clamp_byte((10 * c + 4 * ll + 4 * lr - 4 * ul - 4 * ur) / 10);
    });
}

void AddNoise(const RgbPictureView& p, int amount, EffectRandom& random) {
    if (amount < 1) {
        return;
    }
    const std::size_t n = static_cast<std::size_t>(p.width) * 3;
    std::vector<uint16_t> r(n);
    const int half = amount / 2;
    const uint32_t a = static_cast<uint32_t>(amount);
    for (int y = 0; y < p.height; ++y) {
        random.fill16(r.data(), n);
        uint8_t* __restrict row = p.row(y);
        const uint16_t* __restrict rr = r.data();
        for (std::size_t i = 0; i < n; ++i) {
            // r * a >> 16 is uniform in 0 .. a - 1.
            const int v = row[i] + static_cast<int>((rr[i] * a) >> 16) - half;
            row[i] = clamp_byte(v);
        }
    }
}

} // namespace movara::media
