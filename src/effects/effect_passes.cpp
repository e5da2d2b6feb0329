// The fused per-pixel passes of the chain and the mosaic that maps only its samples.

#include "effects/effect_passes.h"

#include "effects/cpu_features.h"
#include "effects/effect_bands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define MOVARA_SSSE3_SATURATION 1
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define MOVARA_AVX2_NOISE 1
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

#if defined(MOVARA_SSSE3_SATURATION)
// Byte shuffles between 48 bytes of red-green-blue pixels (three registers) and one
// register of 16 bytes per channel.
struct ShuffleMasks {
    // split[channel][register]: that register's bytes of the channel, at their pixel.
    alignas(16) uint8_t split[3][3][16];
    // join[register][channel]: the channel's bytes that belong in that register.
    alignas(16) uint8_t join[3][3][16];
};

constexpr ShuffleMasks MakeShuffleMasks() {
    ShuffleMasks m{};
    for (int ch = 0; ch < 3; ++ch) {
        for (int reg = 0; reg < 3; ++reg) {
            for (int k = 0; k < 16; ++k) {
                const int at = 3 * k + ch; // pixel k's byte of the channel
                m.split[ch][reg][k] = at / 16 == reg ? static_cast<uint8_t>(at % 16) : 0x80;
                const int p = 16 * reg + k; // byte k of the register
                m.join[reg][ch][k] = p % 3 == ch ? static_cast<uint8_t>(p / 3) : 0x80;
            }
        }
    }
    return m;
}

constexpr ShuffleMasks kShuffles = MakeShuffleMasks();

// (a * b) >> 8 of 16-bit lanes whose product fits in 24 bits.
__attribute__((target("ssse3"))) inline __m128i MulShift8(__m128i a, __m128i b) {
    return _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epu16(a, b), 8),
                        _mm_srli_epi16(_mm_mullo_epi16(a, b), 8));
}

// Saturation of eight pixels as 16-bit lanes, by the rule of SaturatePixel.
__attribute__((target("ssse3"))) inline void SaturateLanes(__m128i& r, __m128i& g, __m128i& b,
                                                           __m128i s) {
    const __m128i one = _mm_set1_epi16(1);
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(r, g), b);
    // sum div 3 = sum * 43691 >> 17 for every 16-bit sum.
    const __m128i j =
        _mm_add_epi16(_mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(-21845)), 1), one);
    const __m128i grey = _mm_sub_epi16(j, MulShift8(s, j));
    r = _mm_add_epi16(grey, MulShift8(s, _mm_add_epi16(r, one)));
    g = _mm_add_epi16(grey, MulShift8(s, _mm_add_epi16(g, one)));
    b = _mm_add_epi16(grey, MulShift8(s, _mm_add_epi16(b, one)));
}

// Sixteen pixels at a time; returns how many pixels it did.
__attribute__((target("ssse3"))) int SaturateWide(uint8_t* row, int w, int factor) {
    const __m128i s = _mm_set1_epi16(static_cast<int16_t>(factor));
    const __m128i zero = _mm_setzero_si128();
    auto mask = [](const uint8_t* m) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
    };
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        __m128i* at = reinterpret_cast<__m128i*>(row + 3 * x);
        const __m128i in[3] = {_mm_loadu_si128(at), _mm_loadu_si128(at + 1),
                               _mm_loadu_si128(at + 2)};
        __m128i ch[3];
        for (int c = 0; c < 3; ++c) {
            ch[c] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[0], mask(kShuffles.split[c][0])),
                                              _mm_shuffle_epi8(in[1], mask(kShuffles.split[c][1]))),
                                 _mm_shuffle_epi8(in[2], mask(kShuffles.split[c][2])));
        }
        __m128i lo[3];
        __m128i hi[3];
        for (int c = 0; c < 3; ++c) {
            lo[c] = _mm_unpacklo_epi8(ch[c], zero);
            hi[c] = _mm_unpackhi_epi8(ch[c], zero);
        }
        SaturateLanes(lo[0], lo[1], lo[2], s);
        SaturateLanes(hi[0], hi[1], hi[2], s);
        for (int c = 0; c < 3; ++c) {
            ch[c] = _mm_packus_epi16(lo[c], hi[c]); // clamps to 0..255
        }
        for (int reg = 0; reg < 3; ++reg) {
            const __m128i out =
                _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(ch[0], mask(kShuffles.join[reg][0])),
                                          _mm_shuffle_epi8(ch[1], mask(kShuffles.join[reg][1]))),
                             _mm_shuffle_epi8(ch[2], mask(kShuffles.join[reg][2])));
            _mm_storeu_si128(at + reg, out);
        }
    }
    return x;
}

#endif

void SaturateRow(uint8_t* row, int w, const SaturationTables& s) {
    int x = 0;
#if defined(MOVARA_SSSE3_SATURATION)
    // The lanes hold every intermediate of factors up to 2047 in 16 bits.
    if (CpuHasSsse3() && s.factor >= 0 && s.factor <= 2047) {
        x = SaturateWide(row, w, s.factor);
    }
#endif
    for (uint8_t* px = row + 3 * x; x < w; ++x, px += 3) {
        SaturatePixel(px, s);
    }
}

#if defined(__SSE2__)
// The ramps on whole groups of 48 bytes; returns how many bytes it did.
std::size_t RampsWide(uint8_t* row, std::size_t n, const RampLanes& l) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low_byte = _mm_set1_epi16(0x00FF);
    auto load = [](const void* at) { return _mm_load_si128(reinterpret_cast<const __m128i*>(at)); };
    std::size_t i = 0;
    for (; i + 48 <= n; i += 48) {
        for (int reg = 0; reg < 3; ++reg) {
            __m128i* at = reinterpret_cast<__m128i*>(row + i) + reg;
            const __m128i c = _mm_loadu_si128(at);
            __m128i half[2] = {_mm_unpacklo_epi8(c, zero), _mm_unpackhi_epi8(c, zero)};
            for (int h = 0; h < 2; ++h) {
                // Below lo the lanes hold nothing useful; the masks below replace them.
                const __m128i k = _mm_sub_epi16(half[h], load(&l.lo[reg][8 * h]));
                const __m128i v = _mm_add_epi16(_mm_mullo_epi16(k, load(&l.step_high[reg][8 * h])),
                                                _mm_mulhi_epu16(k, load(&l.step_low[reg][8 * h])));
                half[h] = _mm_and_si128(_mm_add_epi16(load(&l.first[reg][8 * h]), v), low_byte);
            }
            const __m128i ramp = _mm_packus_epi16(half[0], half[1]);
            const __m128i below =
                _mm_xor_si128(_mm_cmpeq_epi8(_mm_max_epu8(c, load(l.lo8[reg])), c),
                              _mm_set1_epi8(-1)); // c < lo
            const __m128i above = _mm_and_si128(
                _mm_cmpeq_epi8(_mm_max_epu8(c, load(l.above8[reg])), c), load(l.has_above[reg]));
            _mm_storeu_si128(at, _mm_or_si128(_mm_andnot_si128(below, ramp), above));
        }
    }
    return i;
}
#endif

void RampsRow(uint8_t* row, std::size_t n, const RampLanes& lanes) {
    std::size_t i = 0;
#if defined(__SSE2__)
    i = RampsWide(row, n, lanes);
#endif
    for (; i < n; ++i) { // i is a multiple of 3 at the start: a pixel's first byte
        row[i] = RampEntry(lanes.forms[i % 3], row[i]);
    }
}

void MapRow(uint8_t* row, int w, const PixelMap& map) {
    const std::size_t n = static_cast<std::size_t>(w) * 3;
    // Each pixel on its own: the table over the whole row, then the saturation, gives
    // what table-then-saturation pixel by pixel gives.
    if (map.ramps) {
        RampsRow(row, n, *map.ramps);
    } else if (map.table) {
        TableBytes(row, n, map.table->data());
    }
    if (map.saturation) {
        SaturateRow(row, w, *map.saturation);
    }
}

// c + r * amount / 65536 - amount / 2, clamped, for every byte of the row, with r the
// row's 16-bit random numbers in order. With `lanes`, the first `start` bytes (a
// multiple of 16) are done already and `lanes` holds the lanes stepped that far.
void NoiseRow(uint8_t* row, std::size_t n, const EffectRandom::RowDraw& draw, int amount,
              std::vector<uint16_t>& scratch, const uint32_t* lanes = nullptr,
              std::size_t start = 0) {
    const int half = amount / 2;
    const uint32_t a = static_cast<uint32_t>(amount);
    std::size_t i = 0;
#if defined(__SSE2__)
    // c + r' fits the 16-bit lanes for every amount up to 32767 (the levels go to 255).
    if (amount > 32767) {
        scratch.resize(n);
        EffectRandom::fill_row(draw, scratch.data(), n);
        for (; i < n; ++i) {
            row[i] = clamp_byte(row[i] + static_cast<int>((scratch[i] * a) >> 16) - half);
        }
        return;
    }
    // The eight xorshift lanes of EffectRandom::fill_row in two registers: each step
    // gives the low halves of lanes 0..7 for bytes i..i+7 and the high halves for
    // bytes i+8..i+15.
    if (lanes == nullptr) {
        lanes = draw.lane;
    } else {
        i = start;
    }
    __m128i lanes_a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
    __m128i lanes_b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 4));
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
    (void)lanes;
    (void)start;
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

// Rows whose noise is made together: each row's numbers come from lanes of its own, so
// the chains of xorshift steps, which bound one row's pace, run side by side.
constexpr int kNoiseRows = 4;

#if defined(MOVARA_AVX2_NOISE)

// The sixteen numbers of the next 16 bytes, in fill_row's order (the low halves of
// lanes 0..7, then their high halves), from the eight lanes in `x`, stepped.
__attribute__((target("avx2"))) inline __m256i NoiseNumbers(__m256i& x) {
    x = _mm256_xor_si256(x, _mm256_slli_epi32(x, 13));
    x = _mm256_xor_si256(x, _mm256_srli_epi32(x, 17));
    x = _mm256_xor_si256(x, _mm256_slli_epi32(x, 5));
    // Packing works within each 128-bit half: lanes 0..3 and 4..7 are put back in order
    // afterwards.
    const __m256i packed = _mm256_packus_epi32(_mm256_and_si256(x, _mm256_set1_epi32(0xFFFF)),
                                               _mm256_srli_epi32(x, 16));
    return _mm256_permute4x64_epi64(packed, 0xD8);
}

// c + r * a >> 16 - half for the 16 bytes at `at`, in 16-bit lanes: at most 509 before
// the subtraction, which stops at 0.
__attribute__((target("avx2"))) inline __m256i NoiseAdded(const uint8_t* at, __m256i& x,
                                                          __m256i amount16, __m256i half16) {
    const __m256i c = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    const __m256i r = _mm256_mulhi_epu16(NoiseNumbers(x), amount16);
    return _mm256_subs_epu16(_mm256_add_epi16(c, r), half16);
}

// The noise of `R` rows on their whole groups of 32 bytes. Takes each row's lanes and
// gives them back stepped; returns how many bytes of each row it did.
template <int R>
__attribute__((target("avx2"))) std::size_t NoiseWideAvx2(uint8_t* const* rows, std::size_t n,
                                                          uint32_t (*lanes)[EffectRandom::kLanes],
                                                          int amount) {
    __m256i x[R];
    for (int r = 0; r < R; ++r) {
        x[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes[r]));
    }
    const __m256i amount16 = _mm256_set1_epi16(static_cast<int16_t>(amount));
    const __m256i half16 = _mm256_set1_epi16(static_cast<int16_t>(amount / 2));
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        for (int r = 0; r < R; ++r) {
            const __m256i first = NoiseAdded(rows[r] + i, x[r], amount16, half16);
            const __m256i second = NoiseAdded(rows[r] + i + 16, x[r], amount16, half16);
            // Packing clamps at 255, again within each half.
            const __m256i bytes =
                _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows[r] + i), bytes);
        }
    }
    for (int r = 0; r < R; ++r) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes[r]), x[r]);
    }
    return i;
}
#endif

// The noise of rows y .. y + count - 1 (count at most kNoiseRows), each with its draw.
void NoiseRows(const RgbPictureView& p, int y, int count, std::size_t n,
               const EffectRandom::RowDraw* draws, int amount, std::vector<uint16_t>& scratch) {
#if defined(MOVARA_AVX2_NOISE)
    if (amount <= 32767 && CpuHasAvx2()) {
        uint8_t* rows[kNoiseRows] = {};
        uint32_t lanes[kNoiseRows][EffectRandom::kLanes] = {};
        for (int r = 0; r < count; ++r) {
            rows[r] = p.row(y + r);
            std::memcpy(lanes[r], draws[r].lane, sizeof lanes[r]);
        }
        std::size_t done = 0;
        switch (count) {
        case 4:
            done = NoiseWideAvx2<4>(rows, n, lanes, amount);
            break;
        case 3:
            done = NoiseWideAvx2<3>(rows, n, lanes, amount);
            break;
        case 2:
            done = NoiseWideAvx2<2>(rows, n, lanes, amount);
            break;
        default:
            done = NoiseWideAvx2<1>(rows, n, lanes, amount);
            break;
        }
        for (int r = 0; r < count; ++r) {
            NoiseRow(rows[r], n, draws[r], amount, scratch, lanes[r], done);
        }
        return;
    }
#endif
    for (int r = 0; r < count; ++r) {
        NoiseRow(p.row(y + r), n, draws[r], amount, scratch);
    }
}

} // namespace

uint8_t RampEntry(const RampForm& f, int c) {
    if (c > f.hi) {
        return 255;
    }
    if (c < f.lo) {
        return 0;
    }
    return static_cast<uint8_t>((f.first + ((static_cast<int64_t>(c - f.lo) * f.step) >> 16)) &
                                0xFF);
}

namespace {

std::optional<RampForm> Checked(const RampForm& form, const ByteTable& table) {
    if (form.step < 0 || form.step > 256 * 65536 || form.lo < 0 || form.lo > 255 || form.hi < 0 ||
        form.hi > 255) {
        return std::nullopt;
    }
    for (int c = 0; c < 256; ++c) {
        if (RampEntry(form, c) != table[static_cast<std::size_t>(c)]) {
            return std::nullopt;
        }
    }
    return form;
}

} // namespace

std::optional<RampForm> LightnessRamp(int a) {
    const int v = std::clamp(a, -255, 255);
    RampForm f;
    f.first = std::max(v, 0);
    f.step = ((v < 0 ? 256 + v : 256 - v) * 65536) / 255;
    return Checked(f, LightnessTable(a));
}

std::optional<RampForm> ContrastRamp(int a) {
    const int v = std::clamp(a, -255, 255);
    RampForm f;
    if (v < 0) {
        f.first = -v;
        f.step = ((256 + 2 * v) * 65536) / 255; // falls below -128: no form
    } else if (255 - v > v) {
        f.lo = v;
        f.hi = 255 - v;
        f.step = (256 * 65536) / (255 - 2 * v);
    } else { // a threshold
        f.lo = 256 - v;
        f.hi = 255 - v;
    }
    return Checked(f, ContrastTable(a));
}

RampLanes::RampLanes(const std::array<RampForm, 3>& forms_) : forms(forms_) {
    for (int reg = 0; reg < 3; ++reg) {
        for (int k = 0; k < 16; ++k) {
            const RampForm& f = forms[static_cast<std::size_t>((16 * reg + k) % 3)];
            first[reg][k] = static_cast<uint16_t>(f.first);
            lo[reg][k] = static_cast<uint16_t>(f.lo);
            step_high[reg][k] = static_cast<uint16_t>(f.step >> 16);
            step_low[reg][k] = static_cast<uint16_t>(f.step & 0xFFFF);
            lo8[reg][k] = static_cast<uint8_t>(f.lo);
            above8[reg][k] = static_cast<uint8_t>(f.hi < 255 ? f.hi + 1 : 255);
            has_above[reg][k] = f.hi < 255 ? 0xFF : 0;
        }
    }
}

SaturationTables::SaturationTables(int factor_) : factor(factor_) {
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
            // The noise runs a few rows ahead of the rest of the pass.
            if (pass.noise > 0 && (y - first) % kNoiseRows == 0) {
                NoiseRows(p, y, std::min(kNoiseRows, last - y), n,
                          &draws[static_cast<std::size_t>(y)], pass.noise, scratch);
            }
            if (pass.saturation) {
                SaturateRow(row, p.width, *pass.saturation);
            }
            if (pass.channel_ramps) {
                RampsRow(row, n, *pass.channel_ramps);
            } else if (pass.channels) {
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
