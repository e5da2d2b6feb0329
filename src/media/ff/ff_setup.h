#pragma once
// What FFmpeg is told once per process, before any part of the layer calls it: where
// its log goes (ff_log) and how much memory one allocation of it may take. Every part
// that calls FFmpeg (prober, engine, frame reader, player, image writer) calls
// set_up() first; harmless to call again.

#include <cstddef>

namespace movara::media::ff {

// The most one allocation of FFmpeg may take. A damaged header can name any size, and
// FFmpeg allocates and zeroes what a field announces before it reads the data (a
// 243-byte WAV file whose INFO entry claims 1.1 GB took seconds and that much memory).
// What real files need fits under it: the largest, an 8K picture with 16 bits per
// channel of RGBA, is 265 MB (253 MiB).
constexpr std::size_t kMaxAllocation = 256u << 20;

void set_up();

} // namespace movara::media::ff
