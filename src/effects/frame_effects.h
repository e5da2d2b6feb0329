#pragma once
// The twelve picture effects of a job: plain integer pixel arithmetic on 8-bit RGB
// pictures, in place. The effects editor runs the chain on its preview picture; the
// conversion runs it from the engine's frame hook on every decoded picture of a job
// with effects. Both share one OldFilmState, so the preview shows what the conversion
// will write. No Qt, no FFmpeg: a picture in memory is all it needs.
//
// Pictures are RgbPictureView: three bytes per pixel (red, green, blue), rows from the
// top. The in-place neighbourhood filters visit rows from the bottom one up and each
// row from left to right; a neighbour already visited is read with its new value.

#include "effects/effect_random.h"
#include "media/picture.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace movara::media {

class FrameReader;

// The twelve levels; 0 = off. Ranges: Brightness, Contrast, Saturation, Red, Green,
// Blue -255..255; Mosaic and Old Film 0..30; Blur, Sharpen, Emboss 0..10; Noise 0..255.
struct EffectLevels {
    int32_t Brightness = 0;
    int32_t Contrast = 0;
    int32_t Saturation = 0;
    int32_t Mosaic = 0;
    int32_t Blur = 0;
    int32_t Sharpen = 0;
    int32_t Emboss = 0;
    int32_t Noise = 0;
    int32_t OldFilm = 0;
    int32_t Red = 0;
    int32_t Green = 0;
    int32_t Blue = 0;

    bool operator==(const EffectLevels&) const = default;
};

// The effect fields of a job that the conversion reads: the rectangle in source
// pixels (right and bottom exclusive) or the whole frame, and the levels.
struct FrameEffectSettings {
    bool EffectWholeFrame = false;
    int32_t EffectLeft = 0;
    int32_t EffectTop = 0;
    int32_t EffectRight = 0;
    int32_t EffectBottom = 0;
    EffectLevels levels;
};

// One vertical scratch of the old-film effect.
struct TOLDLine {
    double position = 0; // x in region pixels
    double speed = 0;    // change of position per picture
    int32_t remaining = 0;
    uint32_t colour = 0; // always black
    bool dead = false;
};

// What the old-film effect carries from picture to picture: the scratch lines, the
// film texture clip and the random numbers of every effect. One per program, shared
// by the editor's preview and the conversion, which never run at the same time.
struct OldFilmState {
    std::vector<TOLDLine> ScratchLines;
    // The width, in pixels, that the lines' positions and speeds were made for: the
    // editor makes them for its view, the conversion draws them on frames of their own
    // size, so a picture of another width takes them scaled across it. 0: they are in
    // the pixels of whatever picture comes.
    int ScratchWidth = 0;
    EffectRandom random;
    // The film texture (data/oldfilm.dat), opened by the owner; null = no texture.
    FrameReader* film = nullptr;
    // Called while the film clip is wound back (the editor delivers window events);
    // empty in the conversion.
    std::function<void()> deliver_events;
    // How many threads the chain's passes may use: 0 = one per core for pictures big
    // enough to gain from it. The bytes never depend on it.
    int threads = 0;
};

using ByteTable = std::array<uint8_t, 256>;

// Fills T[from .. to] with a line from `first` to `last` in 16.16 fixed point (bits
// 16..23 of the accumulator); nothing when to <= from. All four arguments 0..255.
void Ramp(ByteTable& table, int from, int to, int first, int last);
// a in -255..255: 0 is the identity; a > 0 lifts the dark end to a, a < 0 lowers the
// bright end to 255 + a.
ByteTable LightnessTable(int a);
// a in -255..255: a < 0 flattens toward 128 and past -128 inverts; a >= 128 is a
// threshold at 256 - a.
ByteTable ContrastTable(int a);

// The single effects, exposed for tests and the benchmark. All in place.
void ApplyTable(const RgbPictureView& p, const ByteTable& table); // all three channels
// One channel only: 0 red, 1 green, 2 blue.
void ApplyChannelTable(const RgbPictureView& p, const ByteTable& table, int channel);
void Saturate(const RgbPictureView& p, int factor); // factor >= 0; 256 keeps the colours
void MosaicBlocks(const RgbPictureView& p, int n);  // n >= 1
void SplitBlur(const RgbPictureView& p, int passes);
void SharpenAt(const RgbPictureView& p, int distance);
void EmbossAt(const RgbPictureView& p, int distance);
void AddNoise(const RgbPictureView& p, int amount, EffectRandom& random); // 1..255
void OldFilmPass(const RgbPictureView& p, OldFilmState& state);

// Empties ScratchLines and adds `count` new random lines with positions in
// 0 .. width - 1, made for pictures `width` pixels wide.
void RebuildScratchLines(OldFilmState& state, int count, int width);

// The whole chain on a region picture, in place, in its fixed order; each step only
// when its level is not 0.
void ApplyEffectChain(const RgbPictureView& region, const EffectLevels& levels,
                      OldFilmState& state);

// The conversion path: with EffectWholeFrame the rectangle becomes the whole frame
// (written back into `settings`); the chain then runs on that rectangle of `frame`,
// clipped to the frame, and leaves every other pixel alone.
void ApplyFrameEffects(const RgbPictureView& frame, FrameEffectSettings& settings,
                       OldFilmState& state);

// The next film texture picture: decodes one picture and then, as long as decoding
// fails, winds the clip back to its start at the end of the stream and decodes again;
// so the clip advances by at least two pictures per use and loops. Empty when the
// reader gives nothing even after winding back.
RgbPicture NextFilmPicture(FrameReader& film, const std::function<void()>& deliver_events);

} // namespace movara::media
