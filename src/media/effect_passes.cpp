// The fused per-pixel passes of the chain and the mosaic that maps only its samples.

#include "media/effect_passes.h"

#include "media/effect_bands.h"

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace movara::media {

namespace {

inline uint8_t clamp_byte(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// A table on every byte, eight bytes to a load and a store.
void TableBytes(uint8_t* __restrict row, std::size_t n, const uint8_t* __restrict t) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t in;
        std::memcpy(&in, row + i, 8);
        uint64_t out = 0;
        for (int k = 0; k < 8; ++k) {
            out |= uint64_t{t[(in >> (8 * k)) & 0xFF]} << (8 * k);
        }
        std::memcpy(row + i, &out, 8);
    }
    for (; i < n; ++i) {
        row[i] = t[row[i]];
    }
}

inline void SaturatePixel(uint8_t* px, const SaturationTables& s) {
    const int g = s.grey[px[0] + px[1] + px[2]];
    px[0] = clamp_byte(g + s.share[px[0]]);
    px[1] = clamp_byte(g + s.share[px[1]]);
    px[2] = clamp_byte(g + s.share[px[2]]);
}

void MapRow(uint8_t* row, int w, const PixelMap& map) {
    const std::size_t n = static_cast<std::size_t>(w) * 3;
    if (map.table && map.saturation) {
        const uint8_t* t = map.table->data();
        for (int x = 0; x < w; ++x, row += 3) {
            row[0] = t[row[0]];
            row[1] = t[row[1]];
            row[2] = t[row[2]];
            SaturatePixel(row, *map.saturation);
        }
    } else if (map.table) {
        TableBytes(row, n, map.table->data());
    } else if (map.saturation) {
        for (int x = 0; x < w; ++x, row += 3) {
            SaturatePixel(row, *map.saturation);
        }
    }
}

// c + r * amount / 65536 - amount / 2, clamped, for every byte of the row, with r the
// row's 16-bit random numbers in order.
void NoiseRow(uint8_t* row, std::size_t n, const EffectRandom::RowDraw& draw, int amount,
              std::vector<uint16_t>& scratch) {
    const int half = amount / 2;
    const uint32_t a = static_cast<uint32_t>(amount);
    std::size_t i = 0;
#if defined(__SSE2__)
    // The eight xorshift lanes of EffectRandom::fill_row in two registers: each step
    // gives the low halves of lanes 0..7 for bytes i..i+7 and the high halves for
    // bytes i+8..i+15.
    __m128i lanes_a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(draw.lane));
    __m128i lanes_b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(draw.lane + 4));
    const __m128i amount16 = _mm_set1_epi16(static_cast<int16_t>(amount));
    const __m128i half16 = _mm_set1_epi16(static_cast<int16_t>(half));
    const __m128i zero = _mm_setzero_si128();
    auto step = [](__m128i x) {
        x = _mm_xor_si128(x, _mm_slli_epi32(x, 13));
        x = _mm_xor_si128(x, _mm_srli_epi32(x, 17));
        return _mm_xor_si128(x, _mm_slli_epi32(x, 5));
    };
    for (; i + 16 <= n; i += 16) {
        lanes_a = step(lanes_a);
        lanes_b = step(lanes_b);
        // Sign-extended 16-bit halves pack without saturating: the bits stay.
        const __m128i low = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(lanes_a, 16), 16),
                                            _mm_srai_epi32(_mm_slli_epi32(lanes_b, 16), 16));
        const __m128i high =
            _mm_packs_epi32(_mm_srai_epi32(lanes_a, 16), _mm_srai_epi32(lanes_b, 16));
        const __m128i add_low = _mm_mulhi_epu16(low, amount16); // r * a >> 16
        const __m128i add_high = _mm_mulhi_epu16(high, amount16);
        uint8_t* at = row + i;
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // c + r' is at most 509; subtracting half stops at 0; packing clamps at 255.
        const __m128i out_low =
            _mm_subs_epu16(_mm_add_epi16(_mm_unpacklo_epi8(px, zero), add_low), half16);
        const __m128i out_high =
            _mm_subs_epu16(_mm_add_epi16(_mm_unpackhi_epi8(px, zero), add_high), half16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(out_low, out_high));
    }
    for (std::size_t t = 0; i < n; ++i, ++t) {
        row[i] = clamp_byte(row[i] + static_cast<int>((draw.tail[t] * a) >> 16) - half);
    }
#else
    scratch.resize(n);
    EffectRandom::fill_row(draw, scratch.data(), n);
    const uint16_t* __restrict r = scratch.data();
    uint8_t* __restrict out = row;
    for (; i < n; ++i) {
        // r * a >> 16 is uniform in 0 .. a - 1.
        out[i] = clamp_byte(out[i] + static_cast<int>((r[i] * a) >> 16) - half);
    }
#endif
    (void)scratch;
}

} // namespace

SaturationTables::SaturationTables(int factor) {
    for (int sum = 0; sum < 766; ++sum) {
        const int j = sum / 3 + 1;
        grey[sum] = static_cast<int16_t>(j - (factor * j) / 256);
    }
    for (int c = 0; c < 256; ++c) {
        share[c] = static_cast<int16_t>((factor * (c + 1)) / 256);
    }
}

void ApplyPixelMap(const RgbPictureView& p, const PixelMap& map, int bands) {
    if (map.empty() || p.width <= 0) {
        return;
    }
    ForEachBand(p.height, bands, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            MapRow(p.row(y), p.width, map);
        }
    });
}

void ApplyFinishingPass(const RgbPictureView& p, const FinishingPass& pass, EffectRandom& random,
                        int bands) {
    if (pass.empty() || p.width <= 0 || p.height <= 0) {
        return;
    }
    const std::size_t n = static_cast<std::size_t>(p.width) * 3;
    // The main sequence is drawn here, in row order, so that the bands can make their
    // numbers on their own threads.
    std::vector<EffectRandom::RowDraw> draws;
    if (pass.noise > 0) {
        draws.reserve(static_cast<std::size_t>(p.height));
        for (int y = 0; y < p.height; ++y) {
            draws.push_back(random.draw_row(n));
        }
    }
    ForEachBand(p.height, bands, [&](int first, int last) {
        std::vector<uint16_t> scratch;
        for (int y = first; y < last; ++y) {
            uint8_t* row = p.row(y);
            if (pass.noise > 0) {
                NoiseRow(row, n, draws[static_cast<std::size_t>(y)], pass.noise, scratch);
            }
            if (pass.saturation) {
                uint8_t* px = row;
                for (int x = 0; x < p.width; ++x, px += 3) {
                    SaturatePixel(px, *pass.saturation);
                }
            }
            if (pass.channels) {
                const uint8_t* r = (*pass.channels)[0].data();
                const uint8_t* g = (*pass.channels)[1].data();
                const uint8_t* b = (*pass.channels)[2].data();
                uint8_t* px = row;
                for (int x = 0; x < p.width; ++x, px += 3) {
                    px[0] = r[px[0]];
                    px[1] = g[px[1]];
                    px[2] = b[px[2]];
                }
            }
        }
    });
}

void MosaicBlocksMapped(const RgbPictureView& p, int n, const PixelMap& map) {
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
            uint8_t* block = &line[static_cast<std::size_t>(left) * 3];
            std::memcpy(block, sample + sx * 3, 3);
            MapRow(block, 1, map); // one pixel per block
            for (int x = left + 1; x < right; ++x) {
                std::memcpy(&line[static_cast<std::size_t>(x) * 3], block, 3);
            }
        }
        for (int y = top; y <= bottom; ++y) {
            std::memcpy(p.row(y), line.data(), line.size());
        }
    }
}

} // namespace movara::media
