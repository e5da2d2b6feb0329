// The old-film effect: scratch lines, broken scratches and the film texture.

#include "effects/cpu_features.h"
#include "effects/effect_bands.h"
#include "effects/frame_effects.h"
#include "media/frame_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(MOVARA_X86_FEATURES)
#include <immintrin.h>
#endif

namespace movara::media {

namespace {

TOLDLine NewLine(EffectRandom& random, int width) {
    TOLDLine line;
    line.remaining = 10 + static_cast<int32_t>(random.below(90));
    line.speed = (static_cast<int>(random.below(10)) - 5) / 5.0;
    line.position = width > 0 ? static_cast<double>(random.below(static_cast<uint32_t>(width))) : 0;
    line.colour = 0;
    return line;
}

// Draws and moves every line once; returns the columns drawn, each once.
std::vector<int> DrawScratches(const RgbPictureView& p, OldFilmState& state,
                               std::vector<uint8_t>& saved) {
    std::vector<int> columns;
    if (state.ScratchWidth > 0 && state.ScratchWidth != p.width) {
        const double scale = static_cast<double>(p.width) / state.ScratchWidth;
        for (TOLDLine& line : state.ScratchLines) {
            line.position *= scale;
            line.speed *= scale;
        }
        state.ScratchWidth = p.width;
    }
    for (TOLDLine& line : state.ScratchLines) {
        const double rounded = std::nearbyint(line.position); // halves to even
        if (rounded >= 0 && rounded < p.width) {
            const int x = static_cast<int>(rounded);
            if (std::find(columns.begin(), columns.end(), x) == columns.end()) {
                // Keep the column as it was: the broken scratches restore from it.
                columns.push_back(x);
                for (int y = 0; y < p.height; ++y) {
                    const uint8_t* px = p.row(y) + 3 * x;
                    saved.insert(saved.end(), px, px + 3);
                }
            }
            for (int y = 0; y < p.height; ++y) {
                std::memset(p.row(y) + 3 * x, 0, 3);
            }
        }
        line.position += line.speed;
        line.remaining -= 1;
        line.dead = line.remaining <= 0;
    }
    const int width = p.width;
    auto& lines = state.ScratchLines;
    const std::size_t before = lines.size();
    lines.erase(
        std::remove_if(lines.begin(), lines.end(), [](const TOLDLine& l) { return l.dead; }),
        lines.end());
    for (std::size_t k = lines.size(); k < before; ++k) {
        lines.push_back(NewLine(state.random, width));
    }
    return columns;
}

// W x H times one byte of the 3 x W x H is set back to its value before the
// scratches. Only bytes of scratched columns differ, so only the draws that land there
// matter: the gaps between them are geometric, which gives the same distribution with
// a handful of draws instead of millions.
void BreakScratches(const RgbPictureView& p, const std::vector<int>& columns,
                    const std::vector<uint8_t>& saved, EffectRandom& random) {
    if (columns.empty()) {
        return;
    }
    const int64_t trials = static_cast<int64_t>(p.width) * p.height;
    const double q = static_cast<double>(columns.size()) / p.width; // chance a draw hits
    const double log_miss = q < 1.0 ? std::log1p(-q) : 0.0;
    auto gap = [&]() -> int64_t {
        if (q >= 1.0) {
            return 0;
        }
        const double g = std::floor(std::log(random.unit_open_zero()) / log_miss);
        return g > 1e18 ? int64_t{1} << 62 : static_cast<int64_t>(g);
    };
    const uint32_t bytes_per_column = static_cast<uint32_t>(p.height) * 3;
    for (int64_t t = gap(); t < trials; t += 1 + gap()) {
        const uint32_t k = random.below(static_cast<uint32_t>(columns.size()));
        const uint32_t b = random.below(bytes_per_column); // row * 3 + channel
        const int y = static_cast<int>(b / 3);
        p.row(y)[3 * columns[k] + static_cast<int>(b % 3)] = saved[k * bytes_per_column + b];
    }
}

// One region row times the film: for each byte, the film byte blended from rows `a`
// and `b` (8.8 fixed point) with weights wa + wb = 256 and rounded, then
// value := value * film / 256.
void FilmRow(uint8_t* __restrict row, const uint16_t* __restrict a, const uint16_t* __restrict b,
             uint32_t wa, uint32_t wb, std::size_t start, std::size_t n) {
    for (std::size_t i = start; i < n; ++i) {
        const uint32_t f = (a[i] * wa + b[i] * wb + 32768) >> 16;
        row[i] = static_cast<uint8_t>((row[i] * f) >> 8);
    }
}

#if defined(MOVARA_X86_FEATURES)
// The film bytes of 8 places: the blend needs 32-bit lanes (a * wa reaches 2^24).
__attribute__((target("avx2"))) inline __m256i FilmBytes8(const uint16_t* a, const uint16_t* b,
                                                          __m256i wa, __m256i wb) {
    const __m256i fa = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)));
    const __m256i fb = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    const __m256i sum =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(fa, wa), _mm256_mullo_epi32(fb, wb)),
                         _mm256_set1_epi32(32768));
    return _mm256_srli_epi32(sum, 16);
}

// value * film / 256 for 16 places, in 16-bit lanes (at most 255 * 255 before the shift).
__attribute__((target("avx2"))) inline __m256i
FilmTimes16(const uint8_t* row, const uint16_t* a, const uint16_t* b, __m256i wa, __m256i wb) {
    // Packing works within each 128-bit half: the places are put back in order after.
    const __m256i film = _mm256_permute4x64_epi64(
        _mm256_packus_epi32(FilmBytes8(a, b, wa, wb), FilmBytes8(a + 8, b + 8, wa, wb)), 0xD8);
    const __m256i value =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)));
    return _mm256_srli_epi16(_mm256_mullo_epi16(value, film), 8);
}

// FilmRow on whole groups of 32 bytes; returns how many bytes it did.
__attribute__((target("avx2"))) std::size_t FilmRowAvx2(uint8_t* row, const uint16_t* a,
                                                        const uint16_t* b, uint32_t wa, uint32_t wb,
                                                        std::size_t n) {
    const __m256i wa8 = _mm256_set1_epi32(static_cast<int>(wa));
    const __m256i wb8 = _mm256_set1_epi32(static_cast<int>(wb));
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i first = FilmTimes16(row + i, a + i, b + i, wa8, wb8);
        const __m256i second = FilmTimes16(row + i + 16, a + i + 16, b + i + 16, wa8, wb8);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), bytes);
    }
    return i;
}
#endif

// Multiplies every byte by the film picture scaled bilinearly to the region:
// value := value * film / 256. Each film row is first interpolated across to the
// region's width (16.16 steps, 8-bit weights), then each region row blends two of
// those rows.
void MultiplyFilm(const RgbPictureView& p, const RgbPicture& film, int bands) {
    const int w = p.width;
    const int h = p.height;
    const int fw = film.width;
    const int fh = film.height;
    const std::size_t n = static_cast<std::size_t>(w) * 3;
    // Pixel centres map onto pixel centres.
    auto source_pos = [](int i, int out_size, int in_size) {
        const int64_t pos =
            ((2 * int64_t{i} + 1) * in_size * 65536) / (2 * int64_t{out_size}) - 32768; // 16.16
        const int64_t max = int64_t{in_size - 1} * 65536;
        return std::clamp<int64_t>(pos, 0, max);
    };
    std::vector<int> x0(static_cast<std::size_t>(w));
    std::vector<int> x1(static_cast<std::size_t>(w));
    std::vector<int> wx(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        const int64_t pos = source_pos(x, w, fw);
        x0[x] = static_cast<int>(pos >> 16);
        x1[x] = std::min(x0[x] + 1, fw - 1);
        wx[x] = static_cast<int>((pos >> 8) & 0xFF);
    }
    // The film rows that some region row blends, and for each region row its two.
    std::vector<int> y0(static_cast<std::size_t>(h));
    std::vector<int> y1(static_cast<std::size_t>(h));
    std::vector<uint32_t> wy(static_cast<std::size_t>(h));
    std::vector<char> used(static_cast<std::size_t>(fh), 0);
    for (int y = 0; y < h; ++y) {
        const int64_t pos = source_pos(y, h, fh);
        y0[y] = static_cast<int>(pos >> 16);
        y1[y] = std::min(y0[y] + 1, fh - 1);
        wy[y] = static_cast<uint32_t>((pos >> 8) & 0xFF);
        used[static_cast<std::size_t>(y0[y])] = 1;
        used[static_cast<std::size_t>(y1[y])] = 1;
    }
    // 8.8 fixed point; kept from picture to picture on this thread, so that a picture
    // does not pay for fresh pages.
    // The bands reach it through `film_rows`: on their threads the name would be theirs.
    thread_local std::vector<uint16_t> across;
    across.resize(std::max(across.size(), static_cast<std::size_t>(fh) * n));
    uint16_t* const film_rows = across.data();
    ForEachBand(fh, bands, [&](int first, int last) {
        for (int fy = first; fy < last; ++fy) {
            if (!used[static_cast<std::size_t>(fy)]) {
                continue;
            }
            const uint8_t* src = film.row(fy);
            uint16_t* dst = film_rows + static_cast<std::size_t>(fy) * n;
            for (int x = 0; x < w; ++x) {
                const uint8_t* a = src + 3 * x0[x];
                const uint8_t* b = src + 3 * x1[x];
                for (int c = 0; c < 3; ++c) {
                    dst[3 * x + c] = static_cast<uint16_t>(a[c] * (256 - wx[x]) + b[c] * wx[x]);
                }
            }
        }
    });
    ForEachBand(h, bands, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const uint16_t* __restrict a = film_rows + static_cast<std::size_t>(y0[y]) * n;
            const uint16_t* __restrict b = film_rows + static_cast<std::size_t>(y1[y]) * n;
            const uint32_t wb = wy[y];
            const uint32_t wa = 256 - wb;
            uint8_t* row = p.row(y);
            std::size_t done = 0;
#if defined(MOVARA_X86_FEATURES)
            if (CpuHasAvx2()) {
                done = FilmRowAvx2(row, a, b, wa, wb, n);
            }
#endif
            FilmRow(row, a, b, wa, wb, done, n);
        }
    });
}

} // namespace

void RebuildScratchLines(OldFilmState& state, int count, int width) {
    state.ScratchLines.clear();
    state.ScratchWidth = std::max(width, 0);
    for (int i = 0; i < count; ++i) {
        state.ScratchLines.push_back(NewLine(state.random, width));
    }
}

RgbPicture NextFilmPicture(FrameReader& film, const std::function<void()>& deliver_events) {
    film.decode_next_frame();
    // A clip that gives no picture even after winding back (or a reader with nothing
    // open) would keep this loop going for ever: give up after a few rounds.
    int rounds = 0;
    while (!film.decode_next_frame()) {
        if (++rounds > 4) {
            return {};
        }
        if (deliver_events) {
            deliver_events();
        }
        if (film.end_of_stream()) {
            film.seek(0);
        }
        film.decode_next_frame();
    }
    return film.picture();
}

void OldFilmPass(const RgbPictureView& p, OldFilmState& state) {
    if (p.width <= 0 || p.height <= 0) {
        return;
    }
    std::vector<uint8_t> saved;
    const std::vector<int> columns = DrawScratches(p, state, saved);
    BreakScratches(p, columns, saved, state.random);
    if (state.film != nullptr) {
        const RgbPicture film = NextFilmPicture(*state.film, state.deliver_events);
        if (!film.empty()) {
            MultiplyFilm(p, film, EffectBands(state.threads, p.width, p.height));
        }
    }
}

} // namespace movara::media
