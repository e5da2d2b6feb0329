// The clip editor as plain logic: typed times, the markers' arithmetic and their
// 7-pixel limit, typed and taken times, Reset, the play-selection rules, what the
// player's events do, OK, and the "Clip" branch.

#include "editing/clip_editor_model.h"
#include "jobs/job_tree.h"
#include "preview/preview_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace movara {
namespace {

constexpr int64_t k399s = 399000000;
constexpr int64_t k10s = 10000000;

struct ParseRow {
    const char* name;
    const char* text;
    int64_t expected;
};

class ParsePlayTimeRows : public ::testing::TestWithParam<ParseRow> {};

TEST_P(ParsePlayTimeRows, ReadsThreeNumbersOrGivesMinusOne) {
    EXPECT_EQ(ParsePlayTime(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    ClipTimes, ParsePlayTimeRows,
    ::testing::Values(ParseRow{"ShortForm", "0:0:5", 5000000},
                      ParseRow{"AsShown", "00:00:10.000", 10000000},
                      ParseRow{"Milliseconds", "00:01:02.345", 62345000},
                      ParseRow{"FractionsInEveryPart", "0.5:1.5:0.25",
                               1800000000 + 90000000 + 250000},
                      ParseRow{"HoursBeyond99", "100:00:00", 360000000000},
                      ParseRow{"BlanksSplitToo", "1 2 3", 3723000000},
                      ParseRow{"BlanksAroundColonsCountOnce", "  0 : 0 :  5 ", 5000000},
                      ParseRow{"TwoParts", "00:05", -1}, ParseRow{"OnePart", "5", -1},
                      ParseRow{"FourParts", "0:0:0:5", -1}, ParseRow{"TrailingColon", "0:0:5:", -1},
                      ParseRow{"EmptyPart", "0::5", -1}, ParseRow{"Empty", "", -1},
                      ParseRow{"Letters", "0:0:5s", -1}, ParseRow{"LetterPart", "a:b:c", -1},
                      ParseRow{"CommaAsPoint", "0:0:5,5", -1}, ParseRow{"MinusOne", "0:-1:0", -1},
                      ParseRow{"Negative", "0:0:-2", -1}, ParseRow{"Exponent", "0:0:1e3", -1},
                      ParseRow{"Infinity", "0:0:inf", -1}, ParseRow{"Huge", "9999999999:0:0", -1}),
    [](const ::testing::TestParamInfo<ParseRow>& row) { return std::string(row.param.name); });

// The scale is rounded to whole microseconds per pixel, but a place is worked out from the
// duration itself. Dividing 5 s by the rounded 25063 would give 199.497 and the place 221, while 5
// s of 10 s is 199.5, which rounds to 200 and gives 222.
TEST(ClipMarkers, ScaleAndPlaces) {
    EXPECT_EQ(MarkerScaleFor(k399s), 1000000);
    EXPECT_EQ(MarkerScaleFor(k10s), 25063); // 25 062.66
    EXPECT_EQ(MarkerScaleFor(0), 0);
    // 10 s on a 399-s file: 10 pixels right of 22.
    EXPECT_EQ(MarkerPlaceFor(10000000, k399s), 32);
    // 5 s of 10 s is 199.5 pixels: halves go to the even 200.
    EXPECT_EQ(MarkerPlaceFor(5000000, k10s), 222);
    EXPECT_EQ(MarkerPlaceFor(5000000, k10s, 28), 228);
    // Beyond the file: right of 421.
    EXPECT_EQ(MarkerPlaceFor(20000000, k10s), 820);
    // Unknown duration: the origin.
    EXPECT_EQ(MarkerPlaceFor(5000000, 0), 22);
}

TEST(ClipMarkers, PlayBarWidth) {
    const std::pair<int, int> rows[] = {{0, 0}, {1, 1}, {20, 18}, {40, 37}, {60, 56}, {406, 376}};
    for (const auto& [value, width] : rows) {
        EXPECT_EQ(ClipPlayBarWidth(value), width) << value; // v - 0.075 v, halves to even
    }
}

// Opens the file before the job, since stored clip times are turned into marker places with the
// file's duration. Without a stored clip the whole file is chosen.
ClipEditorModel opened(int64_t duration, const TTree& job = {}) {
    ClipEditorModel m;
    m.FileOpened(duration);
    m.Open(job);
    return m;
}

// A whole-file clip has a bar of 395 pixels, one more than the 394 that end minus start minus 5
// gives and that a drag sets. Opening and Reset() both have to give 395, and both leave
// play_selection off.
TEST(ClipEditorOpening, WholeFileAndResetEndAtTheFilesDuration) {
    // A 10-second file: 399 x 25 063 would be 10 000 137 us, past the file's end.
    ClipEditorModel m = opened(k10s);
    EXPECT_EQ(m.start_x(), 22);
    EXPECT_EQ(m.end_x(), 421);
    EXPECT_EQ(m.bar_left(), 28);
    EXPECT_EQ(m.bar_width(), 395);
    EXPECT_EQ(m.MarkStart(), 0);
    EXPECT_EQ(m.MarkEnd(), k10s);
    EXPECT_EQ(m.start_text(), "00:00:00.000");
    EXPECT_EQ(m.end_text(), "00:00:10.000");
    EXPECT_EQ(m.length_text(), "00:00:10.000");
    EXPECT_FALSE(m.buttons().play_selection);
    EXPECT_FALSE(m.buttons().take_start);
    EXPECT_FALSE(m.buttons().take_end);

    m.ApplyStartText("0:0:2");
    m.ApplyEndText("0:0:4");
    EXPECT_TRUE(m.buttons().play_selection);
    m.Reset();
    EXPECT_EQ(m.start_x(), 22);
    EXPECT_EQ(m.end_x(), 421);
    EXPECT_EQ(m.bar_left(), 28);
    EXPECT_EQ(m.bar_width(), 395);
    EXPECT_EQ(m.MarkStart(), 0);
    EXPECT_EQ(m.MarkEnd(), k10s);
    EXPECT_FALSE(m.buttons().play_selection);
}

TEST(ClipEditorOpening, TheWholeFileEndsAtItsLastMillisecond) {
    // 399 x 20 050 = 7 999 950 us would show an 8-second file's end as 07.999; a drag
    // back to the bar's end gives the duration again.
    constexpr int64_t k8s = 8000000;
    ClipEditorModel m = opened(k8s);
    EXPECT_EQ(m.MarkEnd(), k8s);
    EXPECT_EQ(m.end_text(), "00:00:08.000");
    // Moves count from the pointer's last place: 500 to 400 takes the end to 321, and 400 to 600
    // asks for 521, which is held at 421. At that place the end is the duration itself and not 399
    // times the rounded scale.
    m.MarkerDown(500);
    m.EndMarkerMove(400);
    EXPECT_LT(m.MarkEnd(), k8s);
    m.EndMarkerMove(600);
    EXPECT_EQ(m.end_x(), 421);
    EXPECT_EQ(m.MarkEnd(), k8s);
    EXPECT_EQ(m.length_text(), "00:00:08.000");
}

TEST(ClipEditorOpening, AStoredClipIsShown) {
    TTree job;
    job.HasClip = true;
    job.ClipStart = 2000000;
    job.ClipEnd = 3000000;
    ClipEditorModel m = opened(k10s, job);
    EXPECT_EQ(m.start_x(), 102); // 22 + 79.8
    EXPECT_EQ(m.end_x(), 142);   // 22 + 119.7
    EXPECT_EQ(m.bar_left(), 108);
    EXPECT_EQ(m.bar_width(), 35);
    EXPECT_EQ(m.start_text(), "00:00:02.000");
    EXPECT_EQ(m.end_text(), "00:00:03.000");
    EXPECT_EQ(m.length_text(), "00:00:01.000");
    EXPECT_TRUE(m.buttons().play_selection); // the stored stretch can be played

    // Ends less than 6 pixels apart: the end marker is placed from 28.
    job.ClipStart = 1000000;
    job.ClipEnd = 1100000;
    // Placed from 22 the end would be at 66, just 4 pixels right of the start at 62, so it is
    // counted from 28 and lands at 72.
    ClipEditorModel close = opened(k10s, job);
    EXPECT_EQ(close.start_x(), 62); // 22 + 39.9
    EXPECT_EQ(close.end_x(), 72);   // 28 + 43.9

    // Without HasClip stored times are not shown (a switched-off clip).
    job.HasClip = false;
    EXPECT_EQ(opened(k10s, job).MarkStart(), 0);
}

// One drag of either marker. The moves are pointer positions, and what counts is the step from one
// to the next: after the press at 1000, 1004 and 1010 move the start by 4 and by 6, to 32.
// play_selection is expected off when both markers end up at the bar's ends.
struct DragRow {
    const char* name;
    bool start_marker;
    std::vector<int> moves; // pointer's screen x after the press at 1000
    int expected_x;
    int64_t expected_time;
    bool play_selection;
};

class ClipDrags : public ::testing::TestWithParam<DragRow> {};

TEST_P(ClipDrags, OnA399SecondFile) {
    const DragRow& row = GetParam();
    ClipEditorModel m = opened(k399s);
    m.MarkerDown(1000);
    for (int x : row.moves) {
        row.start_marker ? m.StartMarkerMove(x) : m.EndMarkerMove(x);
    }
    m.MarkerUp();
    if (row.start_marker) {
        EXPECT_EQ(m.start_x(), row.expected_x);
        EXPECT_EQ(m.MarkStart(), row.expected_time);
        EXPECT_EQ(m.start_text(), FormatPlayTime(row.expected_time));
    } else {
        EXPECT_EQ(m.end_x(), row.expected_x);
        EXPECT_EQ(m.MarkEnd(), row.expected_time);
        EXPECT_EQ(m.end_text(), FormatPlayTime(row.expected_time));
    }
    EXPECT_EQ(m.bar_left(), m.start_x() + 6);
    EXPECT_EQ(m.bar_width(), m.end_x() - m.start_x() - 5);
    EXPECT_EQ(m.length_text(), FormatPlayTime(m.MarkEnd() - m.MarkStart()));
    EXPECT_EQ(m.buttons().play_selection, row.play_selection);
    // A move after the release does nothing.
    row.start_marker ? m.StartMarkerMove(2000) : m.EndMarkerMove(0);
    EXPECT_EQ(row.start_marker ? m.start_x() : m.end_x(), row.expected_x);
}

// The markers stay 7 pixels apart: the start stops at 421 - 7 = 414, which is 392 s, and the end
// at 22 + 7 = 29, which is 7 s. In the stepped row 1391 gives 413, 1392 gives 414 and 1393 changes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    ClipMarkers, ClipDrags,
    ::testing::Values(
        DragRow{"StartTenPixels", true, {1004, 1010}, 32, 10000000, true},
        DragRow{"StartLeftOfTheBarStays", true, {990}, 22, 0, false},
        DragRow{"StartThereAndBack", true, {1050, 1000}, 22, 0, false},
        DragRow{"StartOvershootSnapsSevenBeforeTheEnd", true, {1500}, 414, 392000000, true},
        DragRow{"StartToTheLimitInSteps", true, {1300, 1391, 1392, 1393}, 414, 392000000, true},
        DragRow{"EndTenPixels", false, {990}, 411, 389000000, true},
        DragRow{"EndRightOfTheBarStays", false, {1010}, 421, 399000000, false},
        DragRow{"EndOvershootSnapsSevenAfterTheStart", false, {400}, 29, 7000000, true}),
    [](const ::testing::TestParamInfo<DragRow>& row) { return std::string(row.param.name); });

// A drag held at the limit goes on from the held place: from -301 back to -290 is 11 pixels, so
// 229 becomes 240. This plain TEST can share the name ClipDrags because the parameterised tests
// run under ClipMarkers/ClipDrags, so the two fixtures do not meet in one suite.
TEST(ClipDrags, MarkersNeverComeCloserThanSevenPixels) {
    ClipEditorModel m = opened(k399s);
    m.MarkerDown(0);
    m.StartMarkerMove(200); // start at 222
    m.MarkerUp();
    m.MarkerDown(0);
    m.EndMarkerMove(-300); // end would pass the start: 229
    EXPECT_EQ(m.end_x(), 229);
    m.EndMarkerMove(-301); // still held against the limit
    EXPECT_EQ(m.end_x(), 229);
    m.EndMarkerMove(-290); // and back out by the pointer's motion
    EXPECT_EQ(m.end_x(), 240);
    m.MarkerUp();
    EXPECT_EQ(m.MarkLength(), 18000000);
}

struct TypeRow {
    const char* name;
    bool start;
    const char* text;
    int64_t mark_start;
    int64_t mark_end;
    const char* shown;
    int x;
};

class ClipTyping : public ::testing::TestWithParam<TypeRow> {};

TEST_P(ClipTyping, OnATenSecondFile) {
    const TypeRow& row = GetParam();
    ClipEditorModel m = opened(k10s);
    row.start ? m.ApplyStartText(row.text) : m.ApplyEndText(row.text);
    EXPECT_EQ(m.MarkStart(), row.mark_start);
    EXPECT_EQ(m.MarkEnd(), row.mark_end);
    EXPECT_EQ(row.start ? m.start_text() : m.end_text(), row.shown);
    EXPECT_EQ(row.start ? m.start_x() : m.end_x(), row.x);
    EXPECT_EQ(m.length_text(), FormatPlayTime(row.mark_end - row.mark_start));
}

// A start at or past the end is refused and the field shows the old time again, while an end past
// the file is cut to the duration. 7.5 s is 299.25 pixels, so the end marker goes to 22 + 299 =
// 321.
INSTANTIATE_TEST_SUITE_P(
    ClipTimes, ClipTyping,
    ::testing::Values(
        TypeRow{"StartShortForm", true, "0:0:5", 5000000, k10s, "00:00:05.000", 222},
        TypeRow{"StartTwoPartsRejected", true, "00:05", 0, k10s, "00:00:00.000", 22},
        TypeRow{"StartLettersRejected", true, "0:0:x", 0, k10s, "00:00:00.000", 22},
        TypeRow{"StartAtTheEndRejected", true, "0:0:10", 0, k10s, "00:00:00.000", 22},
        TypeRow{"StartBeyondTheFileRejected", true, "0:0:99", 0, k10s, "00:00:00.000", 22},
        TypeRow{"EndBeyondTheFileIsTheEnd", false, "0:0:99", 0, k10s, "00:00:10.000", 421},
        TypeRow{"EndAtTheStartRejected", false, "0:0:0", 0, k10s, "00:00:10.000", 421},
        TypeRow{"EndInside", false, "00:00:07.5", 0, 7500000, "00:00:07.500", 321}),
    [](const ::testing::TestParamInfo<TypeRow>& row) { return std::string(row.param.name); });

// A taken end is placed from 28 and a typed one from 22, so the same 5 s gives 228 here and 222
// there. A take on the wrong side of the other marker, or right on it, changes nothing.
TEST(ClipTakePositions, OnlyInsideTheStretchAndTheEndSixPixelsFurther) {
    ClipEditorModel m = opened(k10s);
    m.Position(5000000, false);
    ASSERT_TRUE(m.buttons().take_start);
    ASSERT_TRUE(m.buttons().take_end);
    m.TakeEnd(5000000);
    EXPECT_EQ(m.MarkEnd(), 5000000);
    EXPECT_EQ(m.end_x(), 228); // typing 0:0:5 puts it at 222
    EXPECT_FALSE(m.buttons().take_start);
    m.TakeStart(5000000); // not before the end: nothing
    EXPECT_EQ(m.MarkStart(), 0);
    m.TakeStart(2000000);
    EXPECT_EQ(m.MarkStart(), 2000000);
    EXPECT_EQ(m.start_text(), "00:00:02.000");
    EXPECT_EQ(m.start_x(), 102);
    EXPECT_FALSE(m.buttons().take_end);
    m.TakeEnd(1000000); // not after the start: nothing
    EXPECT_EQ(m.MarkEnd(), 5000000);
    EXPECT_EQ(m.length_text(), "00:00:03.000");
}

// With the clip from 2 s to 4 s, take_start is on while the position is before the end and
// take_end while it is after the start, so past the end a new end can still be taken. In the
// expected effects the first flag is the pause and the fourth value the slider place, where -1
// leaves the slider alone.
TEST(ClipPlayerEvents, PositionsDriveTheSliderTheTakeButtonsAndThePlaySelection) {
    ClipEditorModel m = opened(k10s);
    m.ApplyStartText("0:0:2");
    m.ApplyEndText("0:0:4");
    m.PlayPressed();
    m.PlaySelectionPressed();
    struct Row {
        int64_t pts;
        bool held;
        ClipEventEffect effect;
        bool take_start;
        bool take_end;
    };
    // The slider values match position x 406 / duration cut down to a whole number: 3.99 s of 10 s
    // is 161.99 and gives 161, 4 s is 162.4 and gives 162. The pause is asked for again at 4.04 s,
    // not just once at the end.
    const Row rows[] = {
        {2000000, false, {false, false, false, 81, -1}, true, false},
        {3000000, true, {false, false, false, -1, -1}, true, true}, // the slider is held
        {3990000, false, {false, false, false, 161, -1}, true, true},
        {4000000, false, {true, false, false, 162, -1}, false, true}, // at the end: pause
        {4040000, false, {true, false, false, 164, -1}, false, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(m.Position(row.pts, row.held), row.effect) << row.pts;
        EXPECT_EQ(m.position_text(), FormatPlayTime(row.pts));
        EXPECT_EQ(m.buttons().take_start, row.take_start) << row.pts;
        EXPECT_EQ(m.buttons().take_end, row.take_end) << row.pts;
    }
    // Plain play never pauses at the end.
    m.PlayPressed();
    EXPECT_FALSE(m.Position(5000000, false).pause);
    // A file of unknown duration changes nothing.
    ClipEditorModel unknown = opened(0);
    EXPECT_EQ(unknown.Position(1000000, false), ClipEventEffect{});
    EXPECT_EQ(unknown.position_text(), "00:00:00.000");
}

TEST(ClipPlayerEvents, StatesAndTransport) {
    using media::TPlayState;
    ClipEditorModel m = opened(k10s);
    ClipButtons b = m.buttons();
    EXPECT_TRUE(b.play && b.slider && b.volume);
    EXPECT_FALSE(b.pause || b.stop || b.play_selection);

    m.PlayPressed();
    b = m.buttons();
    EXPECT_TRUE(b.pause && b.stop && b.slider);
    EXPECT_FALSE(b.play);
    // After a pause play_selection is on even though the markers still span the whole file.
    EXPECT_EQ(m.State(TPlayState::psPause), ClipEventEffect{});
    b = m.buttons();
    EXPECT_TRUE(b.play && b.play_selection && b.stop);
    EXPECT_FALSE(b.pause);

    EXPECT_EQ(m.State(TPlayState::psEnd), (ClipEventEffect{false, true, false, -1, -1}));

    m.Position(3000000, false);
    EXPECT_EQ(m.State(TPlayState::psStop), (ClipEventEffect{false, false, true, 0, 1}));
    b = m.buttons();
    EXPECT_TRUE(b.play);
    EXPECT_FALSE(b.pause || b.stop || b.slider);
    EXPECT_EQ(m.position_text(), "00:00:00.000");

    // The position is sent again to turn the take buttons on, so that StopPressed() has something
    // to turn off.
    m.Position(3000000, false);
    m.StopPressed();
    EXPECT_FALSE(m.buttons().take_start || m.buttons().take_end);

    m.ResumedAfterDrag();
    b = m.buttons();
    EXPECT_TRUE(b.pause && b.stop);
    EXPECT_FALSE(b.play || b.play_selection);
}

TEST(ClipEditorOk, StoresTheChosenTimesAndAppliesTypedFields) {
    ClipEditorModel m = opened(k10s);
    m.ApplyStartText("0:0:1");
    TTree job;
    // Ok() gets the texts of both fields, applied or not, and writes the times to the job. It
    // leaves HasClip alone; RebuildClipBranch() sets that, as the last test shows.
    m.Ok(job, m.start_text(), m.end_text());
    EXPECT_EQ(job.ClipStart, 1000000);
    EXPECT_EQ(job.ClipEnd, k10s);
    EXPECT_FALSE(job.HasClip); // the main window's part

    // Typed and not applied: OK applies both, the start after the end when it only
    // fits before the new end.
    ClipEditorModel typed = opened(k10s);
    typed.ApplyEndText("0:0:3");
    typed.Ok(job, "0:0:4", "0:0:6");
    EXPECT_EQ(job.ClipStart, 4000000);
    EXPECT_EQ(job.ClipEnd, 6000000);
    // A typed text that is no time is discarded as the apply button would.
    ClipEditorModel bad = opened(k10s);
    // 00:05 has two parts and is no time, so the start stays 0. The job still held 4 s from the
    // case before, so the 0 shows that it was written.
    bad.Ok(job, "00:05", bad.end_text());
    EXPECT_EQ(job.ClipStart, 0);
}

TEST(ClipBranch, ReplacesTheOldBranchWithTheTimesAndTheEstimate) {
    JobTree tree;
    JobNode* job = tree.add();
    TTree& r = job->record;
    r.DisplayName = "a.mp4";
    r.ProfileName = "MP4";
    r.VideoBitrate = 1000000;
    r.AudioBitrate = 128000;
    r.ClipStart = 2500000;
    r.ClipEnd = 12500000;
    // The branch is built twice with different times: the second build has to replace the first,
    // so that the job keeps one child and the tree one selected node.
    RebuildClipBranch(tree, *job);
    r.ClipStart = 1000000;
    r.ClipEnd = 62345000;
    RebuildClipBranch(tree, *job);
    EXPECT_TRUE(r.HasClip);
    ASSERT_EQ(job->child_count(), 1);
    JobNode* branch = job->child(0);
    EXPECT_EQ(branch->record.DisplayName, "Clip");
    EXPECT_EQ(branch->check_state(), CheckState::Checked);
    EXPECT_TRUE(branch->selected());
    EXPECT_EQ(tree.selected_count(), 1);
    ASSERT_EQ(branch->child_count(), 3);
    EXPECT_EQ(branch->child(0)->record.DisplayName, "StartTime = 00:00:01.000");
    EXPECT_EQ(branch->child(1)->record.DisplayName, "EndTime   = 00:01:02.345");
    EXPECT_EQ(branch->child(2)->record.DisplayName, "TotalTime = 00:01:01.345");
    // 61.345 s x (16 + 125) kB/s = 8.649645 MB.
    EXPECT_EQ(r.EstimatedSizeText, "8.65 MB");

    // Without a profile there is nothing to estimate with.
    JobNode* bare = tree.add();
    bare->record.ProfileName = kNoProfileText;
    bare->record.EstimatedSizeText = kNoProfileText;
    bare->record.ClipEnd = 1000000;
    // The clip is still marked on a job without a profile; just the size text stays as it was.
    RebuildClipBranch(tree, *bare);
    EXPECT_EQ(bare->record.EstimatedSizeText, kNoProfileText);
    EXPECT_TRUE(bare->record.HasClip);
}

} // namespace
} // namespace movara
