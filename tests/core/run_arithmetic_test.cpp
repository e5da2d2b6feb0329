/*
 * Checks the small calculations behind a run's display: the line naming the current clip, the
 * percentages, the remaining time, the clock text and the placing of the preview. Each test passes
 * literal values straight to a function and compares the result, so the tests share no state and
 * can run in any order. The tables lean on edges: halves, zero totals, empty pictures and names
 * with multi-byte characters.
 */
#include "conversion/run_arithmetic.h"

#include <gtest/gtest.h>

namespace movara {
namespace {

// The limit of 63 covers the whole text, including the 20 characters of "Current Clip [1/1]: ".
// The second row starts at 78, is still 71 after one pass and ends at 51. A hard cut keeps 63
// characters and adds the two dots after them, giving 65.
TEST(ShortenFileText, FoldersNextToTheFileGiveWayFirst) {
    struct Row {
        int number, count;
        std::string file;
        std::string shown;
    };
    const Row rows[] = {
        // 70 characters: one pass drops the innermost folder and 63 remain.
        {1, 1, "C:/Videos/Summer Holiday 2009/Beach Day/clip01.avi",
         "Current Clip [1/1]: C:/Videos/Summer Holiday 2009/../clip01.avi"},
        // Two passes: the marker of the first goes, the next folder joins it.
        {2, 3, "/home/anna/Videos/Summer Holiday 2009/Beach Day/clip01.avi",
         "Current Clip [2/3]: /home/anna/Videos/../clip01.avi"},
        // Short texts are left alone.
        {1, 2, "/out/a_(new).mp4", "Current Clip [1/2]: /out/a_(new).mp4"},
        // No folders to drop: cut at 63 and marked.
        {1, 1, "/" + std::string(60, 'x') + ".mp4",
         "Current Clip [1/1]: /" + std::string(42, 'x') + ".."},
        // Multi-byte names are counted and cut by character.
        {1, 1, "/" + std::string(50, 'a') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.mkv",
         "Current Clip [1/1]: /" + std::string(42, 'a') + ".."},
    };
    for (const Row& row : rows) {
        const std::string shown = ShortenFileText(row.number, row.count, row.file);
        EXPECT_EQ(shown, row.shown) << row.file;
    }
    // Pins the lengths behind the first row: a folder name of 9 characters becomes 2 dots, so 70
    // falls to 63, which is short enough to stop.
    const std::string full =
        "Current Clip [1/1]: C:/Videos/Summer Holiday 2009/Beach Day/clip01.avi";
    EXPECT_EQ(full.size(), 70u);
    EXPECT_EQ(ShortenFileText(1, 1, "C:/Videos/Summer Holiday 2009/Beach Day/clip01.avi").size(),
              63u);
}

// The text has 81 characters in 141 bytes. Keeping 63 characters leaves 42 of the two-byte
// letters; a cut at 63 bytes would leave only 21.
TEST(ShortenFileText, MultiByteCutKeepsWholeCharacters) {
    const std::string e = "\xc3\xa9";
    std::string name = "/";
    for (int i = 0; i < 60; ++i) {
        name += e;
    }
    const std::string shown = ShortenFileText(1, 1, name);
    std::string expected = "Current Clip [1/1]: /";
    for (int i = 0; i < 42; ++i) {
        expected += e;
    }
    EXPECT_EQ(shown, expected + "..");
}

// Tasks before the current one count as 100 each: task 1 at 50 gives (100 + 50) / 3 = 50, and task
// 0 at 50 gives 16.7, shown as 17.
TEST(RunArithmetic, ThreeTasksShareTheTotal) {
    struct Row {
        int task, percent, overall;
    };
    const Row rows[] = {{0, 0, 0},    {0, 50, 17}, {0, 100, 33}, {1, 0, 33},   {1, 50, 50},
                        {1, 100, 67}, {2, 0, 67},  {2, 50, 83},  {2, 100, 100}};
    for (const Row& r : rows) {
        EXPECT_EQ(overall_percent(r.percent, r.task, 3), r.overall) << r.task << " " << r.percent;
    }
    EXPECT_EQ(overall_percent(50, 0, 1), 50);
}

// Tasks side by side: the sum of what each has done over the task count, a half
// rounded to even.
TEST(RunArithmetic, TasksSideBySideShareTheTotal) {
    struct Row {
        int64_t sum;
        int tasks;
        int overall;
    };
    // 105 / 6 = 17.5 goes up to 18 while 99 / 6 = 16.5 goes down to 16. The result is not capped
    // at 100 (250 / 2 = 125), and a count of no tasks gives 0.
    const Row rows[] = {{0, 6, 0}, {150, 6, 25},  {105, 6, 18},  {99, 6, 16}, {3, 6, 0},
                        {9, 6, 2}, {600, 6, 100}, {250, 2, 125}, {50, 0, 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(overall_percent_of(r.sum, r.tasks), r.overall) << r.sum << "/" << r.tasks;
    }
}

TEST(RunArithmetic, TaskPercentRoundsHalvesToEven) {
    EXPECT_EQ(task_percent(1, 200), 0); // 0.5
    EXPECT_EQ(task_percent(3, 200), 2); // 1.5
    EXPECT_EQ(task_percent(5, 200), 2); // 2.5
    EXPECT_EQ(task_percent(1000000, 2000000), 50);
    // Without a positive total there is no percentage, which is kept apart from 0 percent.
    EXPECT_EQ(task_percent(10, 0), std::nullopt);
    EXPECT_EQ(task_percent(10, -1), std::nullopt);
}

// The time spent is scaled by what is left over what is done: 25 of 100 in 6 s leaves 6 * 75 / 25
// = 18 s. With nothing done there is no estimate.
TEST(RunArithmetic, RemainingTime) {
    EXPECT_EQ(remaining_us(0, 100, 5000000), std::nullopt);
    EXPECT_EQ(remaining_us(25, 100, 6000000), 18000000);
    EXPECT_EQ(remaining_us(50, 100, 7000000), 7000000);
    EXPECT_EQ(remaining_us(99, 100, 99000000), 1000000);
}

// Parts of a second are dropped, not rounded, and hours grow past two digits instead of wrapping.
// The int64_t factors keep the products from overflowing a 32-bit int.
TEST(RunArithmetic, ClockText) {
    EXPECT_EQ(format_hms(0), "00:00:00");
    EXPECT_EQ(format_hms(999999), "00:00:00");
    EXPECT_EQ(format_hms(61000000), "00:01:01");
    EXPECT_EQ(format_hms(int64_t{3723} * 1000000 + 500000), "01:02:03");
    EXPECT_EQ(format_hms(int64_t{100} * 3600 * 1000000), "100:00:00");
}

TEST(RunArithmetic, PreviewIsFittedAndCentred) {
    struct Row {
        int bw, bh, pw, ph;
        PreviewRect rect;
    };
    // The rectangle is left, top, width, height. For 640x360 the width is the limit: 360 * 278 /
    // 640 gives 156, and (210 - 156) / 2 puts the top at 27. A picture without a size gives the
    // default rectangle.
    const Row rows[] = {
        {278, 210, 640, 360, {0, 27, 278, 156}}, // wide: bands above and below
        {278, 210, 480, 480, {34, 0, 210, 210}}, // square: bands left and right
        {278, 210, 278, 210, {0, 0, 278, 210}},
        {278, 210, 0, 0, {}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(preview_placement(r.bw, r.bh, r.pw, r.ph), r.rect) << r.pw << "x" << r.ph;
    }
}

} // namespace
} // namespace movara
