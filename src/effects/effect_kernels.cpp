// The single frame effects. Every row loop that reads only other rows is written as
// a plain loop over bytes with restrict pointers, so that the compiler can use wide
// registers; the rows whose neighbours fold back onto themselves at the picture's
// edge go through a scalar loop that honours the visiting order exactly.

#include "effects/frame_effects.h"

#include "effects/effect_bands.h"
#include "effects/effect_passes.h"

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
    PixelMap map;
    map.table = table;
    ApplyPixelMap(p, map, 1);
}

void ApplyChannelTable(const RgbPictureView& p, const ByteTable& table, int channel) {
    FinishingPass pass;
    pass.channels.emplace();
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            (*pass.channels)[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
                c == channel ? table[static_cast<std::size_t>(i)] : static_cast<uint8_t>(i);
        }
    }
    EffectRandom unused;
    ApplyFinishingPass(p, pass, unused, 1);
}

void Saturate(const RgbPictureView& p, int factor) {
    PixelMap map;
    map.saturation.emplace(factor);
    ApplyPixelMap(p, map, 1);
}

void MosaicBlocks(const RgbPictureView& p, int n) {
    MosaicBlocksMapped(p, n, PixelMap{});
}

namespace {

// One row of an in-place pass of a filter over the four corner points at distance d
// and the centre. `Kernel` gives the new value from (centre, lowerLeft, lowerRight,
// upperLeft, upperRight).
template <typename Kernel>
void CornerRow(const RgbPictureView& p, int y, int d, const Kernel& kernel) {
    const int w = p.width;
    const int h = p.height;
    const int n = 3 * w;
    const int off = 3 * d;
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
            out[i] = kernel(out[i], below[i - off], below[i + off], above[i - off], above[i + off]);
        }
        for (int i = std::max(n - off, edge); i < n; ++i) { // right columns
            const int c = i % 3;
            const int l = std::max(i - off, c);
            const int r = n - 3 + c;
            out[i] = kernel(out[i], below[l], below[r], above[l], above[r]);
        }
        return;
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

// The whole pass, rows from the bottom up. A row between the first and the last reads
// only the rows d below (new values) and d above (old values), clamped to the bottom
// row (written first) and the top row (written last). So the rows 1 .. h - 2 fall
// into d chains, y mod d, that never read one another: after the bottom row, the
// chains run side by side, each from the bottom up, and the top row ends the pass.
// Every row reads exactly what it reads in the one-thread order.
template <typename Kernel>
void CornerPass(const RgbPictureView& p, int d, int bands, const Kernel& kernel) {
    const int h = p.height;
    if (bands <= 1 || d < 2 || h < 4) {
        for (int y = h - 1; y >= 0; --y) {
            CornerRow(p, y, d, kernel);
        }
        return;
    }
    CornerRow(p, h - 1, d, kernel);
    ForEachBand(d, bands, [&](int first, int last) {
        for (int chain = first; chain < last; ++chain) {
            // The lowest row of rows 1 .. h - 2 with y mod d == chain.
            int y = h - 2 - ((h - 2 - chain) % d + d) % d;
            for (; y >= 1; y -= d) {
                CornerRow(p, y, d, kernel);
            }
        }
    });
    CornerRow(p, 0, d, kernel);
}

constexpr auto kBlur = [](int, int ll, int lr, int ul, int ur) -> uint8_t {
    return static_cast<uint8_t>((ll + lr + ul + ur) >> 2);
};
// Centre -10, each corner 1: weight sum -6.
constexpr auto kSharpen = [](int c, int ll, int lr, int ul, int ur) -> uint8_t {
    return clamp_byte((-10 * c + ll + lr + ul + ur) / -6);
};
// Centre 10, lower corners 4, upper corners -4: weight sum 10.
constexpr auto kEmboss = [](int c, int ll, int lr, int ul, int ur) -> uint8_t {
    return clamp_byte((10 * c + 4 * ll + 4 * lr - 4 * ul - 4 * ur) / 10);
};

} // namespace

void SplitBlurBands(const RgbPictureView& p, int passes, int bands) {
    for (int d = 1; d <= passes; ++d) {
        CornerPass(p, d, bands, kBlur);
    }
}

void SharpenBands(const RgbPictureView& p, int distance, int bands) {
    CornerPass(p, distance, bands, kSharpen);
}

void EmbossBands(const RgbPictureView& p, int distance, int bands) {
    CornerPass(p, distance, bands, kEmboss);
}

void SplitBlur(const RgbPictureView& p, int passes) {
    SplitBlurBands(p, passes, 1);
}

void SharpenAt(const RgbPictureView& p, int distance) {
    SharpenBands(p, distance, 1);
}

void EmbossAt(const RgbPictureView& p, int distance) {
    EmbossBands(p, distance, 1);
}

void AddNoise(const RgbPictureView& p, int amount, EffectRandom& random) {
    if (amount < 1) {
        return;
    }
    FinishingPass pass;
    pass.noise = amount;
    ApplyFinishingPass(p, pass, random, 1);
}

} // namespace movara::media
