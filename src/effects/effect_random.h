#pragma once
// The random numbers of the frame effects (noise, old film). One generator per
// effect state, seeded by its owner: the program from the clock, the tests with a
// fixed number so that a run can be compared byte for byte.

#include <cstddef>
#include <cstdint>

namespace movara::media {

class EffectRandom {
public:
    EffectRandom() { reseed(1); }
    explicit EffectRandom(uint64_t seed) { reseed(seed); }

    // Starts the sequence anew; equal seeds give equal sequences.
    void reseed(uint64_t seed) {
        for (auto& word : s_) {
            word = static_cast<uint32_t>(splitmix(seed) >> 32);
        }
        if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) {
            s_[0] = 1; // the one state xoshiro never leaves
        }
    }

    // 32 uniform bits (xoshiro128**).
    uint32_t next() {
        const uint32_t result = rotl(s_[1] * 5, 7) * 9;
        const uint32_t t = s_[1] << 9;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 11);
        return result;
    }

    // A uniform integer in 0 .. n - 1 (n >= 1), by multiply and shift: no division,
    // and a bias below n / 2^32.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>((uint64_t{next()} * n) >> 32); }

    // A uniform number in (0, 1].
    double unit_open_zero() { return (static_cast<double>(next()) + 1.0) / 4294967296.0; }

    // What one row of 16-bit numbers takes from the main sequence: the seeds of the
    // eight lanes and, past the last whole group of 16, the numbers of the tail.
    static constexpr int kLanes = 8;
    struct RowDraw {
        uint32_t lane[kLanes];
        uint16_t tail[2 * kLanes - 1];
    };
    // Draws a row's share of the main sequence; fill_row then makes the numbers from it
    // on any thread. Together they give exactly what fill16 gives.
    RowDraw draw_row(std::size_t n) {
        RowDraw d{};
        for (auto& l : d.lane) {
            l = next() | 1u; // xorshift32 must not start at 0
        }
        for (std::size_t i = 0; i < n % (2 * kLanes); ++i) {
            d.tail[i] = static_cast<uint16_t>(next() >> 16);
        }
        return d;
    }
    static void fill_row(RowDraw d, uint16_t* out, std::size_t n) {
        std::size_t i = 0;
        for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
            for (int k = 0; k < kLanes; ++k) {
                uint32_t x = d.lane[k];
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                d.lane[k] = x;
                out[i + k] = static_cast<uint16_t>(x);
                out[i + kLanes + k] = static_cast<uint16_t>(x >> 16);
            }
        }
        for (std::size_t t = 0; i < n; ++i, ++t) {
            out[i] = d.tail[t];
        }
    }

    // Fills `out` with n uniform 16-bit numbers. Eight xorshift lanes seeded from the
    // main sequence run side by side, so the loop uses wide registers; the noise effect
    // draws three numbers per pixel and needs them cheap.
    void fill16(uint16_t* out, std::size_t n) { fill_row(draw_row(n), out, n); }

private:
    static uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
    static uint64_t splitmix(uint64_t& state) {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    uint32_t s_[4] = {};
};

} // namespace movara::media
