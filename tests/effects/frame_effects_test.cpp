/*
 * Checks the frame effects at four depths: lookup tables entry by entry, single effects on tiny
 * pictures with hand-worked pixels, filters and mosaic against a slow restatement of their rule,
 * and whole runs folded into one checksum. The effects write through a view into the caller's
 * pixels, so a test keeps an untouched source beside the picture it changes. What lasts from one
 * picture to the next sits in OldFilmState: the random generator, the film clip and the scratch
 * lines. Tests that need repeatable numbers therefore reseed it before anything draws from it, and
 * tests that compare two runs with a film give each run its own state and clip.
 */
#include "effects/frame_effects.h"
#include "effects/frame_effects_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace movara {
namespace {

using media::ByteTable;
using media::EffectLevels;
using media::OldFilmState;
using media::RgbPicture;
using test::FakeFilm;
using test::grey_picture;
using test::pattern_picture;
using test::view_of;

// ---- Tables -------------------------------------------------------------------------

struct TableRow {
    const char* name;
    // A function rather than a finished table, so that the table is built inside the running test
    // and not while the parameters are being registered.
    std::function<ByteTable()> make;
    // The expectation is worked out per index, independently of the table code, so a row can state
    // a whole ramp as one formula.
    std::function<int(int)> expected; // value at each index
};

class Tables : public testing::TestWithParam<TableRow> {};

TEST_P(Tables, EveryEntry) {
    const ByteTable t = GetParam().make();
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(t[static_cast<std::size_t>(i)], GetParam().expected(i)) << "index " << i;
    }
}

// Formulas for ramps must repeat the truncation of the 16.16 step, not the ideal slope. Lightness
// 100 has the step 156 * 65536 / 255 = 40092, so entry 255 is (6553600 + 255 * 40092) >> 16 = 255;
// a step rounded up would carry that entry to 256.
INSTANTIATE_TEST_SUITE_P(
    FrameEffects, Tables,
    testing::Values(
        TableRow{"Lightness0", [] { return media::LightnessTable(0); }, [](int i) { return i; }},
        TableRow{"Contrast0", [] { return media::ContrastTable(0); }, [](int i) { return i; }},
        TableRow{"LightnessMinus255", [] { return media::LightnessTable(-255); },
                 [](int) { return 0; }},
        TableRow{"Lightness255", [] { return media::LightnessTable(255); },
                 [](int) { return 255; }},
        TableRow{"ContrastMinus128", [] { return media::ContrastTable(-128); },
                 [](int) { return 128; }},
        // The 16.16 ramp falls one short of a full inversion at its bright end: the
        // step is truncated toward zero, so the last two entries are 1.
        TableRow{"ContrastMinus255", [] { return media::ContrastTable(-255); },
                 [](int i) { return i >= 254 ? 1 : 255 - i; }},
        TableRow{"Contrast200", [] { return media::ContrastTable(200); },
                 [](int i) { return i < 56 ? 0 : 255; }},
        // Lightness 100 lifts the dark end to 100: 100 + i * 156 / 256 in fixed point.
        TableRow{"Lightness100", [] { return media::LightnessTable(100); },
                 [](int i) { return (100 * 65536 + i * ((156 * 65536) / 255)) >> 16; }},
        // Contrast 50: zeros, a ramp from 50 to 205, 255 from 206.
        TableRow{"Contrast50", [] { return media::ContrastTable(50); },
                 [](int i) {
                     // The ramp is symmetric: 50 entries are cut off at the dark end, and 256 - 50
                     // = 206 is the first one at full brightness.
                     if (i < 50) {
                         return 0;
                     }
                     if (i >= 206) {
                         return 255;
                     }
                     // The step is 16777216 / 155 = 108240 after truncation. Entry 50 gives 0,
                     // entry 51 gives 1, and entry 205 gives 155 * 108240 >> 16 = 255, so the ramp
                     // meets the constant part without a jump.
                     return static_cast<int>(((i - 50) * ((256 * 65536) / 155)) >> 16);
                 }}),
    [](const testing::TestParamInfo<TableRow>& row) { return std::string(row.param.name); });

// ---- Pictures with exact expected pixels --------------------------------------------

struct PictureRow {
    const char* name;
    RgbPicture input;
    // Receives a view of the test's own copy and changes it in place; there is no result to
    // return.
    std::function<void(const media::RgbPictureView&)> apply;
    RgbPicture expected;
};

class Pictures : public testing::TestWithParam<PictureRow> {};

TEST_P(Pictures, ExactPixels) {
    // The parameter is const and the effect writes in place, so it works on a copy.
    RgbPicture p = GetParam().input;
    GetParam().apply(view_of(p));
    // Only the bytes are compared, not width and height: an expected picture of another shape with
    // the same bytes would also pass.
    EXPECT_EQ(p.pixels, GetParam().expected.pixels);
}

// The effect is chosen by a pointer to member; the other levels keep their defaults, so a row
// shows one effect by itself.
EffectLevels only(int EffectLevels::*field, int v) {
    EffectLevels l;
    l.*field = v;
    return l;
}

// The levels are captured by value because the returned function runs long after this parameter is
// gone. Each call starts with a new state, so rows cannot influence each other, and no film clip
// is attached.
std::function<void(const media::RgbPictureView&)> chain(EffectLevels levels) {
    return [levels](const media::RgbPictureView& v) {
        OldFilmState state;
        media::ApplyEffectChain(v, levels, state);
    };
}

// Bytes are given as pixel triples, row by row from the top. The caller must supply exactly w * h
// * 3 of them, because the size is taken from w and h and not from the list.
RgbPicture rgb(std::initializer_list<int> bytes, int w, int h) {
    RgbPicture p{w, h, {}};
    for (int b : bytes) {
        p.pixels.push_back(static_cast<uint8_t>(b));
    }
    return p;
}

// Three rows traced. SaturationPureRed8: the mean plus one is 86, grey is 86 - 8 * 86 / 256 = 84,
// red adds 8 * 256 / 256 = 8, which gives 92, 84, 84. BlurOneRow: (0 + 40) / 2 = 20, then (20 +
// 80) / 2 = 50, (50 + 120) / 2 = 85 and (85 + 120) / 2 = 102, each using the new left neighbour.
// Noise1: an amount of 1 scales every 16-bit number down to 0 and subtracts 1 / 2 = 0, so nothing
// changes.
INSTANTIATE_TEST_SUITE_P(
    FrameEffects, Pictures,
    testing::Values(
        PictureRow{"Lightness255", grey_picture({{0, 77}, {200, 255}}),
                   chain(only(&EffectLevels::Brightness, 255)),
                   grey_picture({{255, 255}, {255, 255}})},
        PictureRow{"SaturationPureRed256", rgb({255, 0, 0}, 1, 1),
                   [](const media::RgbPictureView& v) { media::Saturate(v, 256); },
                   rgb({255, 1, 1}, 1, 1)},
        PictureRow{"SaturationPureRed8", rgb({255, 0, 0}, 1, 1),
                   [](const media::RgbPictureView& v) { media::Saturate(v, 8); },
                   rgb({92, 84, 84}, 1, 1)},
        // The chain's level 0 is off; level -255 is factor 1: grey with a rounding.
        PictureRow{"SaturationLevelMinus255", rgb({255, 0, 0, 30, 60, 90}, 2, 1),
                   chain(only(&EffectLevels::Saturation, -255)),
                   rgb({87, 86, 86, 61, 61, 61}, 2, 1)},
        PictureRow{"RedOnly", rgb({10, 10, 10, 250, 250, 250}, 2, 1),
                   chain(only(&EffectLevels::Red, -255)), rgb({0, 10, 10, 0, 250, 250}, 2, 1)},
        PictureRow{"BlueOnly", rgb({10, 10, 10}, 1, 1), chain(only(&EffectLevels::Blue, 255)),
                   rgb({10, 10, 255}, 1, 1)},
        // Mosaic 1: every pixel takes its upper-right neighbour; the last column and
        // the top row repeat.
        PictureRow{"Mosaic1", grey_picture({{1, 2, 3}, {4, 5, 6}}),
                   chain(only(&EffectLevels::Mosaic, 1)), grey_picture({{2, 3, 3}, {2, 3, 3}})},
        // Mosaic 2 from the bottom-left corner: the top band and the right column of
        // blocks are cut short.
        PictureRow{"Mosaic2", grey_picture({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}),
                   chain(only(&EffectLevels::Mosaic, 2)),
                   grey_picture({{2, 2, 3}, {5, 5, 6}, {5, 5, 6}})},
        // A one-pixel-high region: above and below are the same row, read in the
        // visiting order (left neighbours already new).
        PictureRow{"BlurOneRow", grey_picture({{0, 40, 80, 120}}),
                   chain(only(&EffectLevels::Blur, 1)), grey_picture({{20, 50, 85, 102}})},
        PictureRow{"SharpenOneRow", grey_picture({{0, 40, 80, 120}}),
                   chain(only(&EffectLevels::Sharpen, 1)), grey_picture({{0, 40, 80, 133}})},
        PictureRow{"EmbossOneRow", grey_picture({{0, 40, 80, 120}}),
                   chain(only(&EffectLevels::Emboss, 1)), grey_picture({{0, 40, 80, 120}})},
        // Two rows: the bottom row reads itself below and the top row above; the top
        // row then reads the bottom row's new values below.
        PictureRow{"BlurTwoRows", grey_picture({{0, 100}, {200, 40}}),
                   chain(only(&EffectLevels::Blur, 1)), grey_picture({{60, 75}, {85, 56}})},
        PictureRow{"EmbossTwoRows", grey_picture({{0, 100}, {200, 40}}),
                   chain(only(&EffectLevels::Emboss, 1)), grey_picture({{109, 165}, {255, 118}})},
        PictureRow{"SharpenUniform", grey_picture({{90, 90, 90}, {90, 90, 90}}),
                   chain(only(&EffectLevels::Sharpen, 3)),
                   grey_picture({{90, 90, 90}, {90, 90, 90}})},
        PictureRow{"Noise1", grey_picture({{0, 128, 255}, {1, 2, 3}}),
                   chain(only(&EffectLevels::Noise, 1)), grey_picture({{0, 128, 255}, {1, 2, 3}})}),
    [](const testing::TestParamInfo<PictureRow>& row) { return std::string(row.param.name); });

// ---- The neighbourhood filters against a literal reading of their rule --------------

// Every channel of every pixel, bottom row first, left to right, reading the picture
// as it is at that moment.
void literal_pass(RgbPicture& p, int d, int c, int ll, int lr, int ul, int ur, int divisor) {
    // Coordinates outside the picture repeat its edge. The value is read from p at the time of the
    // call, so pixels already visited give their new values.
    auto at = [&](int x, int y, int ch) -> int {
        x = std::clamp(x, 0, p.width - 1);
        y = std::clamp(y, 0, p.height - 1);
        return p.row(y)[3 * x + ch];
    };
    // The order is part of the result. Going from the bottom row up, the lower neighbours are
    // already filtered and the upper ones are still old; another direction would give other bytes.
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                // Row numbers grow downward, so y + d is the lower pair of corners and y - d the
                // upper pair.
                const int sum = c * at(x, y, ch) + ll * at(x - d, y + d, ch) +
                                lr * at(x + d, y + d, ch) + ul * at(x - d, y - d, ch) +
                                ur * at(x + d, y - d, ch);
                // The division truncates toward zero before the clamp, also with a negative
                // divisor: sharpening a 120 at the right end of 0, 40, 80, 120 gives (-1200 + 400)
                // / -6 = 133. Storing at once is what lets the next pixel see this result.
                p.row(y)[3 * x + ch] = static_cast<uint8_t>(std::clamp(sum / divisor, 0, 255));
            }
        }
    }
}

struct FilterRow {
    // The level is the distance to the corner pixels; for blur it is also the number of passes.
    int w, h, level;
};

class Filters : public testing::TestWithParam<FilterRow> {};

TEST_P(Filters, MatchTheLiteralRule) {
    const auto [w, h, level] = GetParam();
    // The seed depends on the size, so pictures of different sizes do not share one run of bytes.
    const RgbPicture source = pattern_picture(w, h, w * 100 + h);
    {
        RgbPicture got = source;
        RgbPicture want = source;
        media::SplitBlur(view_of(got), level);
        // Blur is a series of passes at distances 1 to level, each on the result of the one
        // before. The centre has weight 0 and the four corners are averaged.
        for (int d = 1; d <= level; ++d) {
            literal_pass(want, d, 0, 1, 1, 1, 1, 4);
        }
        EXPECT_EQ(got.pixels, want.pixels) << "blur";
    }
    {
        RgbPicture got = source;
        RgbPicture want = source;
        media::SharpenAt(view_of(got), level);
        // A single pass at the full distance. The weights add up to -10 + 4 = -6, the same as the
        // divisor, so a flat area keeps its value.
        literal_pass(want, level, -10, 1, 1, 1, 1, -6);
        EXPECT_EQ(got.pixels, want.pixels) << "sharpen";
    }
    {
        RgbPicture got = source;
        RgbPicture want = source;
        media::EmbossAt(view_of(got), level);
        // The lower corners add and the upper ones subtract, so they cancel on a flat area and the
        // centre is left as 10 / 10 of itself.
        literal_pass(want, level, 10, 4, 4, -4, -4, 10);
        EXPECT_EQ(got.pixels, want.pixels) << "emboss";
    }
}

// The small sizes matter most: one pixel, one row, one column, and a 3 x 3 picture at distance 10,
// where every corner read falls outside and is clamped.
INSTANTIATE_TEST_SUITE_P(FrameEffects, Filters,
                         testing::Values(FilterRow{1, 1, 1}, FilterRow{5, 1, 2}, FilterRow{1, 6, 3},
                                         FilterRow{7, 5, 1}, FilterRow{7, 5, 2},
                                         FilterRow{40, 9, 10}, FilterRow{33, 17, 4},
                                         FilterRow{3, 3, 10}));

// Mosaic of every block size against the rule: the pixel half a block right and up
// from the block's bottom-left corner, clamped.
TEST(FrameEffects, MosaicOfEveryBlockSizeTakesTheBlocksSample) {
    const RgbPicture source = pattern_picture(23, 17);
    // Block sizes run past both the width of 23 and the height of 17, so the case of one block
    // covering the whole picture is included.
    for (int n = 1; n <= 30; ++n) {
        RgbPicture got = source;
        media::MosaicBlocks(view_of(got), n);
        // Rounded up, so that block size 1 still has an offset of 1 and takes a neighbour instead
        // of the pixel itself.
        const int half = (n + 1) / 2;
        for (int y = 0; y < source.height; ++y) {
            // Blocks are counted from the bottom row, so a cut-short block lies at the top. With n
            // = 5 and y = 3: (16 - 3) / 5 = 2 blocks up, bottom = 16 - 10 = 6, and the sample row
            // is 6 - 3 = 3. For y = 1 the bottom is 1, and the sample is clamped to row 0.
            const int bottom = source.height - 1 - ((source.height - 1 - y) / n) * n;
            const int sy = std::max(bottom - half, 0);
            for (int x = 0; x < source.width; ++x) {
                // Columns are counted from the left, so the clamp works at the right edge: with n
                // = 5, x = 21 asks for column 20 + 3 = 23 and gets 22.
                const int sx = std::min((x / n) * n + half, source.width - 1);
                for (int c = 0; c < 3; ++c) {
                    // The expected byte comes from the untouched source: a sample must not be one
                    // that an earlier block has already overwritten.
                    ASSERT_EQ(got.row(y)[3 * x + c], source.row(sy)[3 * sx + c])
                        << "n " << n << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(FrameEffects, NoiseStaysWithinHalfTheAmountAndVaries) {
    const RgbPicture source = grey_picture({{100, 100, 100, 100}, {100, 100, 100, 100}});
    RgbPicture p = source;
    media::EffectRandom random(7);
    media::AddNoise(view_of(p), 21, random);
    // Both start at the opposite extreme, so the first byte replaces them.
    int low = 255;
    int high = 0;
    for (uint8_t b : p.pixels) {
        low = std::min<int>(low, b);
        high = std::max<int>(high, b);
    }
    // Amount 21 gives numbers from 0 to 20, less 21 / 2 = 10, so the change lies between -10 and
    // 10 around 100.
    EXPECT_GE(low, 90);
    EXPECT_LE(high, 110);
    // Guards against noise that adds the same number everywhere, which the two limits above would
    // let through.
    EXPECT_LT(low, high);
}

// ---- Old film -----------------------------------------------------------------------

TEST(FrameEffects, OldFilmWithoutScratchLinesMultipliesTheFilmAndDesaturates) {
    // One use of the clip reads two pictures, so three are enough without winding back. They are
    // uniform, so scaling 2 x 2 to 2 x 1 leaves 128.
    FakeFilm film({128, 128, 128});
    OldFilmState state;
    state.film = &film;
    RgbPicture p = rgb({200, 100, 50, 0, 0, 0}, 2, 1);
    EffectLevels levels;
    levels.OldFilm = 1;
    media::ApplyEffectChain(view_of(p), levels, state);
    // Halved by the film (128 / 256), then factor 124: grey 31 and 1.
    EXPECT_EQ(p.pixels, (std::vector<uint8_t>{79, 55, 43, 1, 1, 1}));
    // The chain only ages and replaces lines that exist; it does not make the first ones.
    EXPECT_TRUE(state.ScratchLines.empty());
}

TEST(FrameEffects, SaturationIsIgnoredWhileOldFilmIsOn) {
    // Each run needs its own clip and state, because a chain call moves the film on; with a shared
    // clip the second run would be multiplied by other pictures.
    FakeFilm film_a({255, 255});
    FakeFilm film_b({255, 255});
    OldFilmState a;
    OldFilmState b;
    a.film = &film_a;
    b.film = &film_b;
    RgbPicture pa = pattern_picture(6, 4);
    RgbPicture pb = pa;
    EffectLevels la;
    la.OldFilm = 5;
    EffectLevels lb = la;
    lb.Saturation = 200;
    media::ApplyEffectChain(view_of(pa), la, a);
    media::ApplyEffectChain(view_of(pb), lb, b);
    EXPECT_EQ(pa.pixels, pb.pixels);
}

TEST(FrameEffects, ScratchLinesAreDrawnAtTheRoundedPositionAndMove) {
    OldFilmState state; // no film: only the scratches
    // The first three values are position, speed and remaining life in pictures; the last is the
    // dead flag.
    state.ScratchLines = {{2.5, 0.5, 5, 0, false}, {3.5, -1.0, 5, 0, false}};
    const RgbPicture source = grey_picture({{9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9}});
    RgbPicture p = source;
    media::OldFilmPass(view_of(p), state);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int v = p.row(y)[3 * x + c];
                if (x == 2 || x == 4) {                             // 2.5 and 3.5 round to even
                    EXPECT_TRUE(v == 0 || v == 9) << x << "," << y; // broken or not
                } else {
                    EXPECT_EQ(v, 9) << x << "," << y;
                }
            }
        }
    }
    ASSERT_EQ(state.ScratchLines.size(), 2u);
    // A line is drawn first and moved afterwards. Moving first would put the first line at 3.0 and
    // mark column 3, which the loop above requires to be untouched.
    EXPECT_DOUBLE_EQ(state.ScratchLines[0].position, 3.0);
    EXPECT_DOUBLE_EQ(state.ScratchLines[1].position, 2.5);
    EXPECT_EQ(state.ScratchLines[0].remaining, 4);
}

TEST(FrameEffects, BrokenScratchesRestoreAboutAQuarterOfTheScratch) {
    // W x H draws over 3 x W x H bytes: each scratched byte comes back with chance
    // 1 - (1 - 1 / 3WH)^(WH), about 28 %.
    OldFilmState state;
    // A fixed seed makes the share the same on every run, so the tolerance below cannot fail by
    // chance.
    state.random.reseed(3);
    const int w = 50;
    const int h = 400;
    RgbPicture p{w, h, std::vector<uint8_t>(static_cast<std::size_t>(w) * h * 3, 200)};
    // Speed 0 at column 10, so the bytes to count start at 3 * 10 = 30 in each row. The ground of
    // 200 tells a restored byte from a black one.
    state.ScratchLines = {{10, 0, 50, 0, false}};
    media::OldFilmPass(view_of(p), state);
    int restored = 0;
    for (int y = 0; y < h; ++y) {
        for (int c = 0; c < 3; ++c) {
            restored += p.row(y)[30 + c] == 200 ? 1 : 0;
        }
    }
    const double share = restored / (3.0 * h);
    // For a large picture the chance tends to 1 - exp(-1/3) = 0.283. Over 1200 bytes the spread is
    // about 0.013, so 0.06 leaves wide room while still rejecting a clearly different number of
    // draws.
    EXPECT_NEAR(share, 1 - std::exp(-1.0 / 3), 0.06);
}

TEST(FrameEffects, DeadLinesAreReplacedByNewOnes) {
    OldFilmState state;
    // The first line has one picture left and dies in this pass; the second lives on.
    state.ScratchLines = {{1, 0, 1, 0, false}, {2, 0, 30, 0, false}};
    RgbPicture p = pattern_picture(8, 2);
    media::OldFilmPass(view_of(p), state);
    ASSERT_EQ(state.ScratchLines.size(), 2u);
    // The survivor has moved up to index 0 with 30 - 1 = 29 pictures left, and the replacement
    // stands behind it. The number of lines stays the same.
    EXPECT_EQ(state.ScratchLines[0].remaining, 29);
    const auto& fresh = state.ScratchLines[1];
    EXPECT_GE(fresh.remaining, 10);
    EXPECT_LE(fresh.remaining, 99);
    EXPECT_GE(fresh.position, 0);
    EXPECT_LE(fresh.position, 7);
    EXPECT_FALSE(fresh.dead);
}

TEST(FrameEffects, LinesMadeForTheEditorsViewSpreadAcrossAWiderFrame) {
    // Made in a 280-pixel view, drawn on a 1920-pixel frame: a line at 140 stands in
    // the middle there too, and moves as far across it per picture.
    OldFilmState state;
    media::RebuildScratchLines(state, 1, 280);
    // Only the line is replaced. The width of 280 noted by the rebuild stays in the state, and the
    // pass needs it to work out the scale.
    state.ScratchLines[0] = {140, 1, 50, 0, false};
    RgbPicture wide{1920, 20, std::vector<uint8_t>(1920u * 20 * 3, 200)};
    media::OldFilmPass(view_of(wide), state);
    const double scale = 1920.0 / 280;
    // Drawn at 140 x 1920 / 280 = 960 (a broken scratch gives some bytes back).
    int black_at_960 = 0, black_at_140 = 0;
    for (int y = 0; y < wide.height; ++y) {
        for (int c = 0; c < 3; ++c) {
            black_at_960 += wide.row(y)[3 * 960 + c] == 0;
            black_at_140 += wide.row(y)[3 * 140 + c] == 0;
        }
    }
    // The column has 20 * 3 = 60 bytes, of which about 28 % come back, leaving some 43 black; 30
    // allows for the spread.
    EXPECT_GT(black_at_960, 30);
    EXPECT_EQ(black_at_140, 0);
    // The state now holds the new width together with converted lines. Both must change together,
    // or the next pass would scale the lines a second time.
    EXPECT_EQ(state.ScratchWidth, 1920);
    EXPECT_DOUBLE_EQ(state.ScratchLines[0].speed, scale);
    // The speed is scaled before the move: 1 becomes about 6.857, and the line goes from 960 to
    // about 966.857.
    EXPECT_DOUBLE_EQ(state.ScratchLines[0].position, 960 + scale);
    // The next picture of that size takes them as they are.
    RgbPicture again = wide;
    media::OldFilmPass(view_of(again), state);
    // One more step of the same length and no new scaling, since the widths now agree.
    EXPECT_DOUBLE_EQ(state.ScratchLines[0].position, 960 + 2 * scale);
}

TEST(FrameEffects, RebuiltLinesLiveWithinTheirRanges) {
    OldFilmState state;
    // Leftover lines that the rebuild must discard: adding to them would give twelve instead of
    // three.
    state.ScratchLines.resize(9);
    media::RebuildScratchLines(state, 3, 20);
    ASSERT_EQ(state.ScratchLines.size(), 3u);
    for (const auto& line : state.ScratchLines) {
        EXPECT_GE(line.remaining, 10);
        EXPECT_LE(line.remaining, 99);
        EXPECT_GE(line.position, 0);
        EXPECT_LE(line.position, 19);
        EXPECT_EQ(line.position, std::floor(line.position));
        // Maps the ten possible speeds to the whole numbers 0 to 9. The tolerance is needed
        // because 0.2 has no exact binary form.
        const double steps = (line.speed + 1.0) * 5; // -1.0 .. 0.8 in steps of 0.2
        EXPECT_NEAR(steps, std::round(steps), 1e-9);
        EXPECT_GE(line.speed, -1.0);
        EXPECT_LE(line.speed, 0.8 + 1e-9);
    }
}

TEST(FrameEffects, TheFilmClipAdvancesTwoPicturesPerUseAndLoops) {
    FakeFilm film({10, 20, 30, 40, 50});
    std::vector<int> seen;
    int events = 0;
    for (int i = 0; i < 5; ++i) {
        const RgbPicture p = media::NextFilmPicture(film, [&] { ++events; });
        ASSERT_FALSE(p.empty());
        // The clip's pictures are uniform, so the first byte names the picture that was returned.
        seen.push_back(p.pixels[0]);
    }
    // 10 20 | 30 40 | 50, end, wound back, 10 20 | 30 40 | 50, end, 10 20
    EXPECT_EQ(seen, (std::vector<int>{20, 40, 20, 40, 20}));
    EXPECT_EQ(film.seeks, 2);
    // The callback runs once for each time the clip is wound back.
    EXPECT_EQ(events, 2);
}

TEST(FrameEffects, AFilmClipWithoutPicturesGivesUpInsteadOfSpinning) {
    FakeFilm film({});
    // Winding back succeeds here but decoding still yields nothing, so a loop that trusted the
    // seek would never end.
    EXPECT_TRUE(media::NextFilmPicture(film, {}).empty());
    // A loose upper bound: the exact number of attempts is left open.
    EXPECT_LT(film.decodes, 20);
}

// ---- The conversion path ------------------------------------------------------------

TEST(FrameEffects, OnlyTheRectangleChanges) {
    const RgbPicture source = pattern_picture(5, 4);
    RgbPicture p = source;
    media::FrameEffectSettings s;
    s.EffectLeft = 1;
    s.EffectTop = 1;
    // Right and bottom are exclusive: the rectangle covers columns 1 to 3 and rows 1 to 2.
    s.EffectRight = 4;
    s.EffectBottom = 3;
    // Full brightness turns every byte into 255, so the expected inside needs no calculation.
    s.levels.Brightness = 255;
    media::OldFilmState state;
    media::ApplyFrameEffects(view_of(p), s, state);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(p.row(y)[3 * x + c], inside ? 255 : source.row(y)[3 * x + c])
                    << x << "," << y;
            }
        }
    }
}

TEST(FrameEffects, FilterReadsStayInsideTheRectangle) {
    // Blur at the rectangle's edge clamps to the rectangle, not to the frame: the same
    // as running it on the cut-out region.
    const RgbPicture source = pattern_picture(9, 7);
    RgbPicture frame = source;
    media::FrameEffectSettings s{false, 2, 1, 7, 6, {}};
    s.levels.Blur = 3;
    s.levels.Emboss = 2;
    media::OldFilmState state;
    media::ApplyFrameEffects(view_of(frame), s, state);

    RgbPicture region{5, 5, {}};
    for (int y = 1; y < 6; ++y) {
        // Columns 2 to 6 of the source: bytes 3 * 2 = 6 up to, but not including, 3 * 7 = 21.
        region.pixels.insert(region.pixels.end(), source.row(y) + 6, source.row(y) + 21);
    }
    // The state can be used again because blur and emboss take nothing from it.
    media::ApplyEffectChain(view_of(region), s.levels, state);
    for (int y = 1; y < 6; ++y) {
        EXPECT_TRUE(std::equal(region.row(y - 1), region.row(y - 1) + 15, frame.row(y) + 6));
    }
}

TEST(FrameEffects, WholeFrameIgnoresTheStoredRectangle) {
    const RgbPicture source = pattern_picture(6, 5);
    std::vector<std::vector<uint8_t>> results;
    // An empty rectangle, one inside the picture and one reaching beyond every side; with the
    // whole-frame flag set, none of them may matter.
    for (const auto& rect : {std::array<int, 4>{0, 0, 0, 0}, std::array<int, 4>{1, 2, 3, 4},
                             std::array<int, 4>{-5, -5, 99, 99}}) {
        RgbPicture p = source;
        media::FrameEffectSettings s{true, rect[0], rect[1], rect[2], rect[3], {}};
        s.levels.Contrast = 60;
        s.levels.Mosaic = 2;
        media::OldFilmState state;
        media::ApplyFrameEffects(view_of(p), s, state);
        // The call writes the rectangle it used back into the settings, so the caller finds the
        // real frame size there afterwards.
        EXPECT_EQ(s.EffectRight, 6);
        EXPECT_EQ(s.EffectBottom, 5);
        EXPECT_EQ(s.EffectLeft, 0);
        EXPECT_EQ(s.EffectTop, 0);
        results.push_back(p.pixels);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
    // Without this the equal results could also mean that no effect ran at all.
    EXPECT_NE(results[0], source.pixels);
}

TEST(FrameEffects, ARectangleOutsideThePictureTouchesNothing) {
    const RgbPicture source = pattern_picture(4, 4);
    RgbPicture p = source;
    // Left equals the width of 4, so the rectangle starts one column past the last and its overlap
    // with the picture is empty.
    media::FrameEffectSettings s{false, 4, 0, 9, 4, {}};
    s.levels.Brightness = -255;
    media::OldFilmState state;
    media::ApplyFrameEffects(view_of(p), s, state);
    EXPECT_EQ(p.pixels, source.pixels);
}

// ---- Every effect at once, seeded ---------------------------------------------------

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) {
        // Xor before multiply makes the result depend on the order of the bytes as well as their
        // values. The product wraps modulo 2^64, which is well defined for unsigned numbers. The
        // stored checksums belong to these two constants and to this order of operations.
        h = (h ^ b) * 1099511628211ull;
    }
    return h;
}

struct SeededRow {
    const char* name;
    // Sets the old film level and, through it, the number of scratch lines.
    int old_film;
    uint64_t checksum;
};

class Seeded : public testing::TestWithParam<SeededRow> {};

// Three pictures in a row through the chain at mid strength with a fixed seed: a
// change to any effect's arithmetic or to the order of the chain shows up here.
TEST_P(Seeded, AllEffectsAtMidStrength) {
    // Three pictures use six of the seven film pictures, so the clip is not wound back here.
    FakeFilm film({60, 120, 180, 240, 200, 100, 150}, 5, 3);
    film.uniform = false;
    OldFilmState state;
    // The seed must be set before the scratch lines are made: lines from other numbers would
    // change the checksum.
    state.random.reseed(20261215);
    state.film = &film;
    // The values are matched to the fields by position, with old film ninth. At level 15 the
    // saturation of 100 is ignored and the film's own factor 128 - 4 * 15 = 68 applies; at level 0
    // the factor is 100 + 256 = 356.
    const EffectLevels levels{60, 40, 100, 3, 2, 2, 1, 40, GetParam().old_film, 30, -30, 20};
    // Gives 15 / 5 + 1 = 4 lines, or one at level 0. The width equals the picture's, so the lines
    // are not rescaled.
    media::RebuildScratchLines(state, GetParam().old_film / 5 + 1, 64);
    RgbPicture p = pattern_picture(64, 48);
    std::vector<uint8_t> all;
    for (int frame = 0; frame < 3; ++frame) {
        // The picture is not reset between rounds: each works on the last one's result, so a small
        // difference is carried on and grows more visible.
        media::ApplyEffectChain(view_of(p), levels, state);
        all.insert(all.end(), p.pixels.begin(), p.pixels.end());
    }
    // The message prints the computed value in hex, the form in which the expected ones are
    // written below.
    EXPECT_EQ(fnv1a(all), GetParam().checksum) << std::hex << fnv1a(all);
}

INSTANTIATE_TEST_SUITE_P(FrameEffects, Seeded,
                         testing::Values(SeededRow{"WithOldFilm", 15, 0x67b6d37aa0e9fcedull},
                                         SeededRow{"WithoutOldFilm", 0, 0x7950bd3d544c9e21ull}),
                         [](const testing::TestParamInfo<SeededRow>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
} // namespace movara
