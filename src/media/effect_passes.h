#pragma once
// The chain's per-pixel passes, fused: consecutive effects that change each pixel on
// its own (tables, saturation, noise) run as one walk over the picture in row bands.
// Used by the single effects (one band) and by the chain.

#include "media/frame_effects.h"

#include <optional>

namespace movara::media {

// Saturation with factor s as two tables: the grey part by channel sum, the channel's
// own share.
struct SaturationTables {
    explicit SaturationTables(int factor);
    int16_t grey[766];
    int16_t share[256];
};

// What happens to each pixel on its own: a table on every byte, then saturation.
struct PixelMap {
    std::optional<ByteTable> table;
    std::optional<SaturationTables> saturation;
    bool empty() const { return !table && !saturation; }
};

void ApplyPixelMap(const RgbPictureView& p, const PixelMap& map, int bands);

// The end of the chain: noise (amount 0 = none), then saturation, then a table per
// channel. The random numbers are drawn row by row from the top, as one band would.
struct FinishingPass {
    int noise = 0;
    std::optional<SaturationTables> saturation;
    std::optional<std::array<ByteTable, 3>> channels; // red, green, blue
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
