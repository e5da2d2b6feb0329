// The effect chain and the conversion's entry to it.

#include "media/frame_effects.h"

#include <algorithm>

namespace movara::media {

void ApplyEffectChain(const RgbPictureView& region, const EffectLevels& v, OldFilmState& state) {
    if (region.width <= 0 || region.height <= 0) {
        return;
    }
    if (v.OldFilm > 0) {
        OldFilmPass(region, state);
    }
    if (v.Brightness != 0) {
        ApplyTable(region, LightnessTable(v.Brightness));
    }
    if (v.Mosaic != 0) {
        MosaicBlocks(region, v.Mosaic);
    }
    if (v.Contrast != 0) {
        ApplyTable(region, ContrastTable(v.Contrast));
    }
    if (v.Saturation != 0 && v.OldFilm == 0) {
        Saturate(region, std::max(v.Saturation + 256, 0));
    }
    if (v.Blur != 0) {
        SplitBlur(region, v.Blur);
    }
    if (v.Sharpen != 0) {
        SharpenAt(region, v.Sharpen);
    }
    if (v.Emboss != 0) {
        EmbossAt(region, v.Emboss);
    }
    if (v.Noise != 0) {
        AddNoise(region, v.Noise, state.random);
    }
    if (v.OldFilm != 0) {
        Saturate(region, std::max(0, 128 - 4 * v.OldFilm));
    }
    if (v.Red != 0) {
        ApplyChannelTable(region, LightnessTable(v.Red), 0);
    }
    if (v.Green != 0) {
        ApplyChannelTable(region, LightnessTable(v.Green), 1);
    }
    if (v.Blue != 0) {
        ApplyChannelTable(region, LightnessTable(v.Blue), 2);
    }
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
