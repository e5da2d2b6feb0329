// The chain's fast paths give the bytes of the plain ones: bands on several threads
// against one band, the fused passes against the single effects one after another,
// the wide noise against the rule with the generator's own numbers.

#include "effects/effect_passes.h"
#include "effects/frame_effects.h"
#include "effects/frame_effects_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace movara {
namespace {

using media::EffectLevels;
using media::OldFilmState;
using media::RgbPicture;
using test::FakeFilm;
using test::pattern_picture;
using test::view_of;

// A film clip with detail, smaller than the regions, so that the scaling blends.
FakeFilm detailed_film() {
    FakeFilm film({60, 120, 180, 240, 200, 100, 150}, 5, 3);
    film.uniform = false;
    return film;
}

// Three pictures in a row through ApplyFrameEffects with `threads`, all bytes kept.
std::vector<uint8_t> run_frames(const RgbPicture& source, const std::array<int, 4>& rect,
                                const EffectLevels& levels, int threads) {
    FakeFilm film = detailed_film();
    OldFilmState state;
    state.random.reseed(99);
    state.film = &film;
    state.threads = threads;
    media::RebuildScratchLines(state, 4, rect[2] - rect[0]);
    RgbPicture p = source;
    std::vector<uint8_t> all;
    for (int frame = 0; frame < 3; ++frame) {
        media::FrameEffectSettings s{false, rect[0], rect[1], rect[2], rect[3], levels};
        media::ApplyFrameEffects(view_of(p), s, state);
        all.insert(all.end(), p.pixels.begin(), p.pixels.end());
    }
    return all;
}

struct BandRow {
    const char* name;
    int w, h;                // the frame
    std::array<int, 4> rect; // left, top, right, bottom
    EffectLevels levels;
};

EffectLevels only(int EffectLevels::*field, int v) {
    EffectLevels l;
    l.*field = v;
    return l;
}

const EffectLevels kMid{60, 40, 100, 0, 5, 4, 3, 90, 15, 30, -30, 20};

class Bands : public testing::TestWithParam<BandRow> {};

// Frames with odd heights and rectangles that fit no band boundary; the corner
// filters at distances above the region's height, where some chains of rows are empty.
TEST_P(Bands, GiveTheBytesOfOneBand) {
    const BandRow& row = GetParam();
    const RgbPicture source = pattern_picture(row.w, row.h, row.w * 7 + row.h);
    const std::vector<uint8_t> one = run_frames(source, row.rect, row.levels, 1);
    for (int threads : {2, 3, 4, 7}) {
        EXPECT_EQ(run_frames(source, row.rect, row.levels, threads), one) << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(
    FrameEffects, Bands,
    testing::Values(
        BandRow{"AllAtMidStrength", 50, 41, {3, 2, 46, 39}, kMid},
        BandRow{"WithoutOldFilm",
                50,
                41,
                {3, 2, 46, 39},
                [] {
                    EffectLevels l = kMid;
                    l.OldFilm = 0;
                    return l;
                }()},
        BandRow{"WithMosaic",
                31,
                23,
                {1, 1, 30, 22},
                [] {
                    EffectLevels l = kMid;
                    l.Mosaic = 4;
                    return l;
                }()},
        BandRow{"Blur10", 40, 33, {0, 5, 37, 33}, only(&EffectLevels::Blur, 10)},
        BandRow{"Sharpen2", 40, 33, {0, 0, 40, 33}, only(&EffectLevels::Sharpen, 2)},
        BandRow{"EmbossAboveTheHeight", 20, 9, {2, 1, 19, 8}, only(&EffectLevels::Emboss, 9)},
        BandRow{"BlurOnFourRows", 12, 9, {0, 2, 12, 6}, only(&EffectLevels::Blur, 6)},
        BandRow{"SharpenOnFiveRows", 12, 9, {1, 2, 11, 7}, only(&EffectLevels::Sharpen, 3)},
        BandRow{"BlurOnThreeRows", 12, 9, {1, 2, 11, 5}, only(&EffectLevels::Blur, 3)},
        BandRow{"NoiseWithATail", 50, 41, {3, 2, 46, 39}, only(&EffectLevels::Noise, 255)},
        BandRow{"OldFilmOnly", 50, 41, {3, 2, 46, 39}, only(&EffectLevels::OldFilm, 30)},
        BandRow{"OneRow", 50, 41, {3, 20, 46, 21}, kMid}),
    [](const testing::TestParamInfo<BandRow>& row) { return std::string(row.param.name); });

// The single effects in the chain's order, each a walk of its own.
void one_by_one(const media::RgbPictureView& v, const EffectLevels& l, OldFilmState& state) {
    if (l.OldFilm > 0) {
        media::OldFilmPass(v, state);
    }
    if (l.Brightness != 0) {
        media::ApplyTable(v, media::LightnessTable(l.Brightness));
    }
    if (l.Mosaic != 0) {
        media::MosaicBlocks(v, l.Mosaic);
    }
    if (l.Contrast != 0) {
        media::ApplyTable(v, media::ContrastTable(l.Contrast));
    }
    if (l.Saturation != 0 && l.OldFilm == 0) {
        media::Saturate(v, std::max(l.Saturation + 256, 0));
    }
    if (l.Blur != 0) {
        media::SplitBlur(v, l.Blur);
    }
    if (l.Sharpen != 0) {
        media::SharpenAt(v, l.Sharpen);
    }
    if (l.Emboss != 0) {
        media::EmbossAt(v, l.Emboss);
    }
    if (l.Noise != 0) {
        media::AddNoise(v, l.Noise, state.random);
    }
    if (l.OldFilm != 0) {
        media::Saturate(v, std::max(0, 128 - 4 * l.OldFilm));
    }
    const int channels[3] = {l.Red, l.Green, l.Blue};
    for (int c = 0; c < 3; ++c) {
        if (channels[c] != 0) {
            media::ApplyChannelTable(v, media::LightnessTable(channels[c]), c);
        }
    }
}

struct FusedRow {
    const char* name;
    EffectLevels levels;
};

class Fused : public testing::TestWithParam<FusedRow> {};

// Brightness and contrast become one table, saturation joins their walk, the mosaic
// maps only its samples; noise, the old film's colour and the channel tables share
// the last walk.
TEST_P(Fused, ChainEqualsTheSingleEffectsInOrder) {
    const EffectLevels& levels = GetParam().levels;
    const RgbPicture source = pattern_picture(29, 21, 5);
    FakeFilm film_a = detailed_film();
    FakeFilm film_b = detailed_film();
    OldFilmState a;
    OldFilmState b;
    a.film = &film_a;
    b.film = &film_b;
    a.random.reseed(3);
    b.random.reseed(3);
    media::RebuildScratchLines(a, 3, 29);
    media::RebuildScratchLines(b, 3, 29);
    RgbPicture fused = source;
    RgbPicture plain = source;
    for (int frame = 0; frame < 2; ++frame) {
        media::ApplyEffectChain(view_of(fused), levels, a);
        one_by_one(view_of(plain), levels, b);
        ASSERT_EQ(fused.pixels, plain.pixels) << "picture " << frame;
    }
    EXPECT_NE(fused.pixels, source.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    FrameEffects, Fused,
    testing::Values(FusedRow{"BrightnessContrast", {90, -70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                    FusedRow{"BrightnessContrastSaturation",
                             {-40, 120, 150, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                    FusedRow{"ContrastSaturation", {0, 30, -200, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                    FusedRow{"MosaicBetweenTheTables", {70, 50, 80, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
                    FusedRow{"MosaicOne", {0, -150, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
                    FusedRow{"MosaicAlone", {0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0}},
                    FusedRow{"NoiseAndChannels", {0, 0, 0, 0, 0, 0, 0, 77, 0, 100, 0, -90}},
                    FusedRow{"OldFilmColourAndNoise", {0, 0, 0, 0, 0, 0, 0, 33, 20, 0, 40, 0}},
                    FusedRow{"Everything", {60, 40, 100, 3, 2, 2, 1, 40, 15, 30, -30, 20}}),
    [](const testing::TestParamInfo<FusedRow>& row) { return std::string(row.param.name); });

// The wide noise path against the rule, with the numbers fill16 gives: every width
// leaves a different tail past the last group of 16 bytes (or 32, where rows are made
// a few at a time); seven rows make a group of four and one of three; amounts beyond
// what the 16-bit lanes hold take the plain path.
TEST(FrameEffects, NoiseAddsTheGeneratorsNumbersByTheRule) {
    for (int w : {1, 5, 6, 16, 27, 43, 301}) {
        for (int amount : {1, 2, 77, 128, 255, 32767, 65535}) {
            const RgbPicture source = pattern_picture(w, 7, amount);
            RgbPicture got = source;
            media::EffectRandom random(amount * 1000 + w);
            media::EffectRandom numbers = random;
            media::AddNoise(view_of(got), amount, random);
            const std::size_t n = static_cast<std::size_t>(w) * 3;
            std::vector<uint16_t> r(n);
            for (int y = 0; y < source.height; ++y) {
                numbers.fill16(r.data(), n);
                for (std::size_t i = 0; i < n; ++i) {
                    const int want = std::clamp(
                        source.row(y)[i] + static_cast<int>((r[i] * uint32_t(amount)) >> 16) -
                            amount / 2,
                        0, 255);
                    ASSERT_EQ(got.row(y)[i], want)
                        << "width " << w << " amount " << amount << " row " << y << " byte " << i;
                }
            }
            // Both generators have drawn the same share of the main sequence.
            EXPECT_EQ(random.next(), numbers.next());
        }
    }
}

// Saturation sixteen pixels at a time against the rule, pixel by pixel: rows of 37
// pixels leave five for the plain loop; the factors cover grey, the Old Film range,
// the identity, the slider's top and factors beyond what the wide lanes hold.
TEST(FrameEffects, SaturationFollowsTheRuleOnWideRows) {
    const RgbPicture source = pattern_picture(37, 4, 11);
    for (int factor : {0, 1, 8, 68, 128, 255, 256, 300, 511, 2047, 2048, 5000}) {
        RgbPicture got = source;
        media::Saturate(view_of(got), factor);
        for (std::size_t i = 0; i < source.pixels.size(); i += 3) {
            const uint8_t* px = &source.pixels[i];
            const int j = (px[0] + px[1] + px[2]) / 3 + 1;
            const int grey = j - (factor * j) / 256;
            for (std::size_t c = 0; c < 3; ++c) {
                const int want = std::clamp(grey + (factor * (px[c] + 1)) / 256, 0, 255);
                ASSERT_EQ(got.pixels[i + c], want) << "factor " << factor << " byte " << i + c;
            }
        }
    }
}

// A picture whose rows hold every byte value at every place of a 48-byte group and
// in the tail after the last group.
RgbPicture every_byte_picture() {
    RgbPicture p{101, 9, {}};
    for (int i = 0; i < 101 * 9 * 3; ++i) {
        p.pixels.push_back(static_cast<uint8_t>((i * 7 + i / 256) & 0xFF));
    }
    return p;
}

// Brightness or contrast alone, and the channel levels, are ramps worked out sixteen
// bytes at a time: every level against the table looked up.
TEST(FrameEffects, RampsGiveTheTablesBytesAtEveryLevel) {
    const RgbPicture source = every_byte_picture();
    for (int a = -255; a <= 255; ++a) {
        // Every lightness table and the contrast tables down to -128 have a ramp (a
        // falling contrast ramp is looked up).
        EXPECT_TRUE(media::LightnessRamp(a).has_value()) << a;
        EXPECT_EQ(media::ContrastRamp(a).has_value(), a >= -128) << a;
        for (bool contrast : {false, true}) {
            RgbPicture got = source;
            RgbPicture want = source;
            OldFilmState state;
            media::ApplyEffectChain(view_of(got),
                                    contrast ? only(&EffectLevels::Contrast, a)
                                             : only(&EffectLevels::Brightness, a),
                                    state);
            media::ApplyTable(view_of(want),
                              contrast ? media::ContrastTable(a) : media::LightnessTable(a));
            ASSERT_EQ(got.pixels, want.pixels) << (contrast ? "contrast " : "lightness ") << a;
        }
        RgbPicture got = source;
        RgbPicture want = source;
        EffectLevels l;
        l.Red = a;
        l.Green = -a / 2;
        l.Blue = (a * 7) % 256;
        OldFilmState state;
        media::ApplyEffectChain(view_of(got), l, state);
        media::ApplyChannelTable(view_of(want), media::LightnessTable(l.Red), 0);
        media::ApplyChannelTable(view_of(want), media::LightnessTable(l.Green), 1);
        media::ApplyChannelTable(view_of(want), media::LightnessTable(l.Blue), 2);
        ASSERT_EQ(got.pixels, want.pixels) << "channels " << a;
    }
}

} // namespace
} // namespace movara
