#pragma once
// Row bands of a picture worked on side by side, one thread per band. The chain's
// passes whose rows are independent split the picture this way; each band writes only
// its own rows, so the bytes are the same whatever the number of bands.

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace movara::media {

// How many bands a pass over a width x height picture uses: `wanted` when it is above
// 0 (tests pin it), else one per core for pictures big enough to repay the threads.
inline int EffectBands(int wanted, int width, int height) {
    if (wanted > 0) {
        return wanted;
    }
    constexpr long kPixelsPerThread = 128L * 1024; // below this a thread costs more than it saves
    const long pixels = static_cast<long>(std::max(width, 0)) * std::max(height, 0);
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return static_cast<int>(std::clamp<long>(pixels / kPixelsPerThread, 1, std::min(cores, 8)));
}

// Calls fn(first, last) for `bands` consecutive ranges covering 0 .. count - 1, the
// first range on the calling thread and the others on threads of their own; returns
// when all have ended. A thread that cannot be started runs its range here instead.
template <typename F> void ForEachBand(int count, int bands, F&& fn) {
    bands = std::min(bands, count);
    if (bands <= 1) {
        if (count > 0) {
            fn(0, count);
        }
        return;
    }
    std::vector<std::thread> others;
    others.reserve(static_cast<std::size_t>(bands - 1));
    for (int b = 1; b < bands; ++b) {
        const int first = static_cast<int>(static_cast<long>(count) * b / bands);
        const int last = static_cast<int>(static_cast<long>(count) * (b + 1) / bands);
        try {
            others.emplace_back([&fn, first, last] { fn(first, last); });
        } catch (const std::system_error&) {
            fn(first, last);
        }
    }
    fn(0, count / bands);
    for (std::thread& t : others) {
        t.join();
    }
}

} // namespace movara::media
