// The preview pane's arithmetic and tables: the time text, the enabling by event,
// the slider and its bar, the snapshot's file name.

#include "preview/preview_logic.h"

#include <gtest/gtest.h>

#include <ostream>

namespace movara {
namespace {

// A time in microseconds and the exact text it must give. The text is a string literal, so a case
// can be copied freely and owns nothing.
struct TimeCase {
    int64_t us;
    const char* text;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing case would be shown as the raw bytes of the struct. The other PrintTo
// functions here serve their types in the same way.
void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.us;
}

class PlayTimeText : public ::testing::TestWithParam<TimeCase> {};

TEST_P(PlayTimeText, IsHoursMinutesSecondsAndTruncatedMilliseconds) {
    EXPECT_EQ(FormatPlayTime(GetParam().us), GetParam().text);
}

// 3723004500 is 3723 s and 4500 us: 1 h, 2 min, 3 s, and 4.5 ms cut to 004. Rounding would break
// 1999, which must stay at 001, and 59999999, which must not tip over into the next minute. Hours
// do not wrap into days: 24 h stays 24, and 100 h takes a third digit.
INSTANTIATE_TEST_SUITE_P(
    Preview, PlayTimeText,
    ::testing::Values(TimeCase{0, "00:00:00.000"}, TimeCase{3723004500, "01:02:03.004"},
                      TimeCase{999, "00:00:00.000"}, TimeCase{1999, "00:00:00.001"},
                      TimeCase{59999999, "00:00:59.999"}, TimeCase{60000000, "00:01:00.000"},
                      TimeCase{86400000000, "24:00:00.000"},
                      TimeCase{360000000000, "100:00:00.000"}));

using E = PreviewEnabling;
// The event leaves that control as it is, which differs from false (disable it) and from 0 (put
// the slider back to its start). One constant serves the bool and the int fields because
// std::nullopt converts to an optional of either.
constexpr auto unchanged = std::nullopt;

struct EnablingCase {
    PreviewMoment moment;
    PreviewEnabling expected;
};

void PrintTo(const EnablingCase& c, std::ostream* os) {
    *os << "moment " << static_cast<int>(c.moment);
}

class EnablingByEvent : public ::testing::TestWithParam<EnablingCase> {};

// The whole row is compared, so a control that is set where the event should leave it alone fails
// just like one with the wrong state.
TEST_P(EnablingByEvent, SetsExactlyTheControlsOfItsRow) {
    EXPECT_EQ(EnablingFor(GetParam().moment), GetParam().expected);
}

// play, pause, stop, snapshot, slider, slider value, volume
INSTANTIATE_TEST_SUITE_P(
    Preview, EnablingByEvent,
    ::testing::Values(
        EnablingCase{PreviewMoment::ProgramStart,
                     E{false, false, false, false, false, unchanged, false}},
        EnablingCase{PreviewMoment::NewFile,
                     E{true, false, false, false, unchanged, unchanged, unchanged}},
        EnablingCase{PreviewMoment::NothingSelected,
                     E{false, false, false, false, false, 0, false}},
        EnablingCase{PreviewMoment::FileOpen, E{true, false, false, false, true, 0, true}},
        EnablingCase{PreviewMoment::PlayPressed,
                     E{false, true, true, true, true, unchanged, unchanged}},
        EnablingCase{PreviewMoment::Paused,
                     E{true, false, true, true, unchanged, unchanged, unchanged}},
        EnablingCase{PreviewMoment::Stopped, E{true, false, false, false, false, 0, unchanged}},
        EnablingCase{PreviewMoment::ResumedAfterDrag,
                     E{false, true, true, true, unchanged, unchanged, unchanged}}));

// The slider's range is its width in pixels: 270 as designed, wider in a larger window
// (542 on a maximised 1600 x 1000 window, 1642 on a 2560-pixel screen).
struct SliderCase {
    // max is both the slider's width and its highest value, so value runs from 0 to max inclusive.
    int64_t position_us, duration_us;
    int max, value;
};

void PrintTo(const SliderCase& c, std::ostream* os) {
    *os << c.position_us << " of " << c.duration_us << " on 0.." << c.max;
}

class SliderFromPosition : public ::testing::TestWithParam<SliderCase> {};

// The multiplication has to come before the division: 7408 * 270 / 2000000 is 2000160 / 2000000
// and gives 1, while dividing first would give 0 for each position before the end.
TEST_P(SliderFromPosition, IsMaxTimesPositionDivDurationInRange) {
    const SliderCase& c = GetParam();
    EXPECT_EQ(SliderValueFor(c.position_us, c.duration_us, c.max), c.value);
}

// Positions outside the file are held to the ends: 2500000 of 2000000 gives 270, and -40000 gives
// 0. A duration of 0 must give 0 and not a division by zero. For the 20-hour file the product is
// 36000000000 * 270, about 9.7e12, far beyond 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Preview, SliderFromPosition,
    ::testing::Values(SliderCase{0, 2000000, 270, 0}, SliderCase{1000000, 2000000, 270, 135},
                      SliderCase{7407, 2000000, 270, 0}, // 0.99989 truncated
                      SliderCase{7408, 2000000, 270, 1}, SliderCase{2000000, 2000000, 270, 270},
                      SliderCase{2500000, 2000000, 270, 270}, // past the end
                      SliderCase{-40000, 2000000, 270, 0},
                      // Long files: the product needs 64 bits.
                      SliderCase{36000000000, 72000000000, 270, 135},
                      SliderCase{1000000, 0, 270, 0},
                      // A wider slider: the same places on its own scale.
                      SliderCase{1000000, 2000000, 542, 271},
                      SliderCase{3690, 2000000, 542, 0}, // 0.99999 truncated
                      SliderCase{3691, 2000000, 542, 1}, SliderCase{2000000, 2000000, 542, 542},
                      SliderCase{2500000, 2000000, 542, 542}, SliderCase{-40000, 2000000, 542, 0},
                      SliderCase{36000000000, 72000000000, 1642, 821},
                      SliderCase{1000000, 2000000, 0, 0})); // no slider to speak of

struct SeekCase {
    int value;
    int64_t duration_us;
    int max;
    int64_t position_us;
};

void PrintTo(const SeekCase& c, std::ostream* os) {
    *os << c.value << " on 0.." << c.max << " of " << c.duration_us;
}

class SeekFromSlider : public ::testing::TestWithParam<SeekCase> {};

// This is the way back from SliderFromPosition, but not an exact inverse, as both directions
// truncate: value 1 of 270 seeks to 7407, and 7407 is shown at value 0 again.
TEST_P(SeekFromSlider, IsDurationTimesValueDivMax) {
    const SeekCase& c = GetParam();
    EXPECT_EQ(SeekPositionFor(c.value, c.duration_us, c.max), c.position_us);
}

// Both ends must be hit exactly: 0 gives the start and max the full duration. A max of 0 leaves
// nothing to divide by and gives position 0, even for value 5.
INSTANTIATE_TEST_SUITE_P(Preview, SeekFromSlider,
                         ::testing::Values(SeekCase{0, 2000000, 270, 0},
                                           SeekCase{270, 2000000, 270, 2000000},
                                           SeekCase{1, 2000000, 270, 7407}, // 7407.4 truncated
                                           SeekCase{135, 2000000, 270, 1000000},
                                           SeekCase{200, 360000000000, 270, 266666666666},
                                           // A wider slider: finer steps over the same duration.
                                           SeekCase{1, 2000000, 542, 3690}, // 3690.04 truncated
                                           SeekCase{271, 2000000, 542, 1000000},
                                           SeekCase{542, 2000000, 542, 2000000},
                                           SeekCase{1000, 360000000000, 1642, 219244823386},
                                           SeekCase{5, 2000000, 0, 0}));

struct BarCase {
    int value, max, width;
};

void PrintTo(const BarCase& c, std::ostream* os) {
    *os << c.value << " on 0.." << c.max;
}

class PlayBar : public ::testing::TestWithParam<BarCase> {};

// v - 0.11 v on the designed slider; on a wider one the thumb's share is the same
// 29.7 pixels at the end, so the bar still reaches it: v - 29.7 v / max.
TEST_P(PlayBar, IsValueLessTheThumbsShareHalvesToEven) {
    const BarCase& c = GetParam();
    EXPECT_EQ(PlayBarWidth(c.value, c.max), c.width);
}

INSTANTIATE_TEST_SUITE_P(Preview, PlayBar,
                         ::testing::Values(BarCase{0, 270, 0}, BarCase{1, 270, 1},
                                           BarCase{10, 270, 9},
                                           BarCase{50, 270, 44},   // 44.5 -> even 44
                                           BarCase{150, 270, 134}, // 133.5 -> even 134
                                           BarCase{250, 270, 222}, // 222.5 -> even 222
                                           BarCase{51, 270, 45},   // 45.39
                                           BarCase{270, 270, 240}, // 240.3
                                           BarCase{100, 540, 94},  // 94.5 -> even 94
                                           BarCase{300, 540, 284}, // 283.5 -> even 284
                                           BarCase{540, 540, 510}, // 510.3: 29.7 short, as on 270
                                           BarCase{271, 542, 256}, // 256.15
                                           BarCase{542, 542, 512}, BarCase{1, 542, 1},
                                           BarCase{1642, 1642, 1612}, BarCase{10, 0, 0}));

// The name carries count + 1, so a count of 0 gives the first number, 1. format picks the
// extension by index, from 0 to 5.
struct NameCase {
    const char* folder;
    const char* file;
    int64_t count;
    int format;
    const char* name;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class SnapshotName : public ::testing::TestWithParam<NameCase> {};

// The base loses its folder and only what follows the last dot, so a.b.mkv keeps a.b, and a name
// without a dot is kept whole. A folder that already ends in a slash gets no second one.
TEST_P(SnapshotName, IsFolderBaseNumberAndExtension) {
    const NameCase& c = GetParam();
    EXPECT_EQ(SnapshotFileName(c.folder, c.file, c.count, c.format), c.name);
}

// The last case adds 1 to 2147483647, the largest 32-bit int, so the number must be computed in 64
// bits to come out as 2147483648.
INSTANTIATE_TEST_SUITE_P(
    Preview, SnapshotName,
    ::testing::Values(
        NameCase{"/home/u/Snapshot", "/v/holiday.avi", 2, 0, "/home/u/Snapshot/holiday_3.JPG"},
        NameCase{"/home/u/Snapshot/", "/v/holiday.avi", 0, 5, "/home/u/Snapshot/holiday_1.PNG"},
        NameCase{"/s", "/v/a.b.mkv", 9, 1, "/s/a.b_10.BMP"},
        NameCase{"/s", "/v/noext", 0, 2, "/s/noext_1.TGA"},
        NameCase{"/s", "/v/x.mp4", 0, 3, "/s/x_1.TIFF"},
        NameCase{"/s", "/v/x.mp4", 0, 4, "/s/x_1.GIF"},
        NameCase{"/s", "/v/x.mp4", 0, 17, "/s/x_1.JPG"}, // out of range: the first format
        NameCase{"/s", "/v/clip.mp4", 2147483647, 0, "/s/clip_2147483648.JPG"}));

} // namespace
} // namespace movara
