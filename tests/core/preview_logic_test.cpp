// The preview pane's arithmetic and tables: the time text, the enabling by event,
// the slider and its bar, the snapshot's file name.

#include "preview/preview_logic.h"

#include <gtest/gtest.h>

#include <ostream>

namespace movara {
namespace {

struct TimeCase {
    int64_t us;
    const char* text;
};

void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.us;
}

class PlayTimeText : public ::testing::TestWithParam<TimeCase> {};

TEST_P(PlayTimeText, IsHoursMinutesSecondsAndTruncatedMilliseconds) {
    EXPECT_EQ(FormatPlayTime(GetParam().us), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Preview, PlayTimeText,
    ::testing::Values(TimeCase{0, "00:00:00.000"}, TimeCase{3723004500, "01:02:03.004"},
                      TimeCase{999, "00:00:00.000"}, TimeCase{1999, "00:00:00.001"},
                      TimeCase{59999999, "00:00:59.999"}, TimeCase{60000000, "00:01:00.000"},
                      TimeCase{86400000000, "24:00:00.000"},
                      TimeCase{360000000000, "100:00:00.000"}));

using E = PreviewEnabling;
constexpr auto unchanged = std::nullopt;

struct EnablingCase {
    PreviewMoment moment;
    PreviewEnabling expected;
};

void PrintTo(const EnablingCase& c, std::ostream* os) {
    *os << "moment " << static_cast<int>(c.moment);
}

class EnablingByEvent : public ::testing::TestWithParam<EnablingCase> {};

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

struct SliderCase {
    int64_t position_us, duration_us;
    int value;
};

void PrintTo(const SliderCase& c, std::ostream* os) {
    *os << c.position_us << " of " << c.duration_us;
}

class SliderFromPosition : public ::testing::TestWithParam<SliderCase> {};

TEST_P(SliderFromPosition, IsMaxTimesPositionDivDurationInRange) {
    EXPECT_EQ(SliderValueFor(GetParam().position_us, GetParam().duration_us), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Preview, SliderFromPosition,
    ::testing::Values(SliderCase{0, 2000000, 0}, SliderCase{1000000, 2000000, 135},
                      SliderCase{7407, 2000000, 0}, // 0.99989 truncated
                      SliderCase{7408, 2000000, 1}, SliderCase{2000000, 2000000, 270},
                      SliderCase{2500000, 2000000, 270}, // past the end
                      SliderCase{-40000, 2000000, 0},
                      // Long files: the product needs 64 bits.
                      SliderCase{36000000000, 72000000000, 135}, SliderCase{1000000, 0, 0}));

struct SeekCase {
    int value;
    int64_t duration_us, position_us;
};

void PrintTo(const SeekCase& c, std::ostream* os) {
    *os << c.value << " of " << c.duration_us;
}

class SeekFromSlider : public ::testing::TestWithParam<SeekCase> {};

TEST_P(SeekFromSlider, IsDurationTimesValueDivMax) {
    EXPECT_EQ(SeekPositionFor(GetParam().value, GetParam().duration_us), GetParam().position_us);
}

INSTANTIATE_TEST_SUITE_P(Preview, SeekFromSlider,
                         ::testing::Values(SeekCase{0, 2000000, 0}, SeekCase{270, 2000000, 2000000},
                                           SeekCase{1, 2000000, 7407}, // 7407.4 truncated
                                           SeekCase{135, 2000000, 1000000},
                                           SeekCase{200, 360000000000, 266666666666}));

struct BarCase {
    int value, width;
};

void PrintTo(const BarCase& c, std::ostream* os) {
    *os << c.value;
}

class PlayBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(PlayBar, IsValueLessElevenPercentHalvesToEven) {
    EXPECT_EQ(PlayBarWidth(GetParam().value), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(Preview, PlayBar,
                         ::testing::Values(BarCase{0, 0}, BarCase{1, 1}, BarCase{10, 9},
                                           BarCase{50, 44},     // 44.5 -> even 44
                                           BarCase{150, 134},   // 133.5 -> even 134
                                           BarCase{250, 222},   // 222.5 -> even 222
                                           BarCase{51, 45},     // 45.39
                                           BarCase{270, 240})); // 240.3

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

TEST_P(SnapshotName, IsFolderBaseNumberAndExtension) {
    const NameCase& c = GetParam();
    EXPECT_EQ(SnapshotFileName(c.folder, c.file, c.count, c.format), c.name);
}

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
