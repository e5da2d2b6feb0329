#pragma once
// The chain's per-pixel passes, fused: consecutive effects that change each pixel on
// its own (tables, saturation, noise) run as one walk over the picture in row bands.
// Used by the single effects (one band) and by the chain.

#include "effects/frame_effects.h"

#include <optional>

namespace movara::media {

// Saturation with factor s as two tables: the grey part by channel sum, the channel's
// own share.
struct SaturationTables {
    explicit SaturationTables(int factor);
    int factor;
    int16_t grey[766];
    int16_t share[256];
};

// A table that is one 16.16 ramp between a run of 0 and a run of 255, as the
// lightness and contrast tables are: entry c is 255 above `hi`, 0 below `lo`, else
// bits 0..7 of first + ((c - lo) * step >> 16). Such tables are worked out sixteen
// bytes at a time instead of looked up.
struct RampForm {
    int lo = 0;
    int hi = 255;
    int first = 0;
    int32_t step = 0; // 0 .. 256 * 65536
};
uint8_t RampEntry(const RampForm& form, int c);
// The ramp of the lightness or contrast table of level a, when the table has one
// (checked entry by entry against the table); none for falling ramps.
std::optional<RampForm> LightnessRamp(int a);
std::optional<RampForm> ContrastRamp(int a);

// One ramp per channel (red, green, blue), as 16-bit lanes in the order of the
// channels in 48 bytes of pixels.
struct RampLanes {
    explicit RampLanes(const std::array<RampForm, 3>& forms);
    std::array<RampForm, 3> forms;
    // [register of the 48 bytes][lane of the 16]
    alignas(16) uint16_t first[3][16];
    alignas(16) uint16_t lo[3][16];
    alignas(16) uint16_t step_high[3][16];
    alignas(16) uint16_t step_low[3][16];
    alignas(16) uint8_t lo8[3][16];
    alignas(16) uint8_t above8[3][16];    // hi + 1, or 255 with no run of 255
    alignas(16) uint8_t has_above[3][16]; // 0xFF where there is a run of 255
};

// What happens to each pixel on its own: a table on every byte, then saturation.
// With `ramps` the table is that ramp on every channel.
struct PixelMap {
    std::optional<ByteTable> table;
    std::optional<SaturationTables> saturation;
    std::optional<RampLanes> ramps;
    bool empty() const { return !table && !saturation; }
};

void ApplyPixelMap(const RgbPictureView& p, const PixelMap& map, int bands);

// The end of the chain: noise (amount 0 = none), then saturation, then a table per
// channel. The random numbers are drawn row by row from the top, as one band would.
struct FinishingPass {
    int noise = 0;
    std::optional<SaturationTables> saturation;
    std::optional<std::array<ByteTable, 3>> channels; // red, green, blue
    std::optional<RampLanes> channel_ramps;           // the same, when all are ramps
    bool empty() const { return noise <= 0 && !saturation && !channels; }
};

void ApplyFinishingPass(const RgbPictureView& p, const FinishingPass& pass, EffectRandom& random,
                        int bands);

// Mosaic whose blocks take the sample's colour after `map`: the same as the map over
// the mosaic picture, since the mosaic only copies pixels.
void MosaicBlocksMapped(const RgbPictureView& p, int n, const PixelMap& map);

// The in-place corner filters with rows of one distance class side by side.
void SplitBlurBands(const RgbPictureView& p, int passes, int bands);
void SharpenBands(const RgbPictureView& p, int distance, int bands);
void EmbossBands(const RgbPictureView& p, int distance, int bands);

} // namespace movara::media
