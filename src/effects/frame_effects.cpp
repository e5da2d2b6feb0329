// The effect chain and the conversion's entry to it.

#include "effects/frame_effects.h"

#include "effects/effect_bands.h"
#include "effects/effect_passes.h"

#include <algorithm>

namespace movara::media {

void ApplyEffectChain(const RgbPictureView& region, const EffectLevels& v, OldFilmState& state) {
    if (region.width <= 0 || region.height <= 0) {
        return;
    }
    const int bands = EffectBands(state.threads, region.width, region.height);
    if (v.OldFilm > 0) {
        OldFilmPass(region, state);
    }
    // Brightness, mosaic, contrast, saturation: the two tables and the saturation
    // change each pixel on its own and the mosaic only copies pixels, so one table
    // (contrast after brightness) and the saturation run in one walk, or on the
    // mosaic's samples alone: the same bytes as one step after the other.
    PixelMap early;
    if (v.Brightness != 0) {
        early.table = LightnessTable(v.Brightness);
    }
    if (v.Contrast != 0) {
        const ByteTable contrast = ContrastTable(v.Contrast);
        if (early.table) {
            for (uint8_t& entry : *early.table) {
                entry = contrast[entry];
            }
        } else {
            early.table = contrast;
        }
    }
    // One of the two alone is a ramp, worked out rather than looked up.
    if ((v.Brightness != 0) != (v.Contrast != 0)) {
        const auto ramp =
            v.Brightness != 0 ? LightnessRamp(v.Brightness) : ContrastRamp(v.Contrast);
        if (ramp) {
            early.ramps.emplace(std::array<RampForm, 3>{*ramp, *ramp, *ramp});
        }
    }
    if (v.Saturation != 0 && v.OldFilm == 0) {
        early.saturation.emplace(std::max(v.Saturation + 256, 0));
    }
    if (v.Mosaic >= 1) {
        MosaicBlocksMapped(region, v.Mosaic, early);
    } else {
        ApplyPixelMap(region, early, bands);
    }
    if (v.Blur != 0) {
        SplitBlurBands(region, v.Blur, bands);
    }
    if (v.Sharpen != 0) {
        SharpenBands(region, v.Sharpen, bands);
    }
    if (v.Emboss != 0) {
        EmbossBands(region, v.Emboss, bands);
    }
    // Noise, the old film's colour and the three channel tables: one walk again.
    FinishingPass late;
    late.noise = std::max(v.Noise, 0);
    if (v.OldFilm != 0) {
        late.saturation.emplace(std::max(0, 128 - 4 * v.OldFilm));
    }
    if (v.Red != 0 || v.Green != 0 || v.Blue != 0) {
        late.channels.emplace();
        const int levels[3] = {v.Red, v.Green, v.Blue};
        for (std::size_t c = 0; c < 3; ++c) {
            (*late.channels)[c] = LightnessTable(levels[c]); // level 0: the identity
        }
        const auto r = LightnessRamp(v.Red);
        const auto g = LightnessRamp(v.Green);
        const auto b = LightnessRamp(v.Blue);
        if (r && g && b) {
            late.channel_ramps.emplace(std::array<RampForm, 3>{*r, *g, *b});
        }
    }
    ApplyFinishingPass(region, late, state.random, bands);
}

void ApplyFrameEffects(const RgbPictureView& frame, FrameEffectSettings& settings,
                       OldFilmState& state) {
    if (settings.EffectWholeFrame) {
        settings.EffectLeft = 0;
        settings.EffectTop = 0;
        settings.EffectRight = frame.width;
        settings.EffectBottom = frame.height;
    }
    // A rectangle stored for a larger picture is cut to this one. The chain reads
    // nothing outside its region, so it runs on the frame's own rows in place: the
    // same result as copying the region out and drawing it back.
    const int left = std::max(settings.EffectLeft, 0);
    const int top = std::max(settings.EffectTop, 0);
    const int right = std::min(settings.EffectRight, frame.width);
    const int bottom = std::min(settings.EffectBottom, frame.height);
    if (right <= left || bottom <= top) {
        return;
    }
    const RgbPictureView region{frame.row(top) + 3 * left, right - left, bottom - top,
                                frame.stride_bytes};
    ApplyEffectChain(region, settings.levels, state);
}

} // namespace movara::media
