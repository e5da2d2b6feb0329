/*
 * Runs the text functions of the progress display on fixed inputs and compares whole strings, so
 * padding, bar width and cut points are all pinned. Times are in microseconds, and a total of zero
 * or below stands for an unknown length. Most tests walk a table whose rows are independent of
 * each other; the last one feeds one ProgressLines object step by step, so the order of its rows
 * matters. Both functions that build a terminal line must return fewer bytes than there are
 * columns.
 */
#include "cli/progress_text.h"

#include <gtest/gtest.h>

namespace movara::cli {
namespace {

TEST(ProgressText, PercentIsClampedAndUnknownWithoutLength) {
    // Percentages are cut, not rounded: 999 of 1000 gives 99, so 100 shows only once current
    // reaches the total. In the last row current * 100 would overflow int64_t; INT64_MAX is odd,
    // so its integer half is just under 50 percent and gives 49.
    const struct {
        int64_t current, total;
        std::optional<int> percent;
    } rows[] = {{0, 100, 0},          {50, 100, 50},         {999, 1000, 99},
                {1000, 1000, 100},    {1500, 1000, 100},     {-5, 1000, 0},
                {5, 0, std::nullopt}, {5, -1, std::nullopt}, {INT64_MAX / 2, INT64_MAX, 49}};
    for (const auto& row : rows) {
        EXPECT_EQ(percent_done(row.current, row.total), row.percent)
            << row.current << "/" << row.total;
    }
}

TEST(ProgressText, ClockText) {
    EXPECT_EQ(clock_text(0), "00:00:00");
    // One microsecond short of a minute: part seconds are dropped, never rounded up.
    EXPECT_EQ(clock_text(59999999), "00:00:59");
    EXPECT_EQ(clock_text(3723000000), "01:02:03");
    EXPECT_EQ(clock_text(-1), "00:00:00");
}

TEST(ProgressText, BarFillsWithTheProgressAndFitsTheTerminal) {
    // The text behind the bar takes 27 characters. At 60 columns clip.mp4 therefore leaves 59 - 8
    // - 1 - 2 - 27 = 21 cells, while at 80 columns the bar stays at 40 and the line ends at 78.
    // The long name loses its start until 10 cells are left for the bar.
    const struct {
        std::string name;
        int64_t current, total;
        int columns;
        std::string line;
    } rows[] = {
        {"clip.mp4", 0, 20000000, 80,
         "clip.mp4 [........................................]    0%  00:00:00 / 00:00:20"},
        {"clip.mp4", 10000000, 20000000, 80,
         "clip.mp4 [####################....................]   50%  00:00:10 / 00:00:20"},
        {"clip.mp4", 20000000, 20000000, 60,
         "clip.mp4 [#####################]  100%  00:00:20 / 00:00:20"},
        {"clip.mp4", 3000000, 0, 60, "clip.mp4 [.....................]   ...  00:00:03 / --:--:--"},
        {"a very long file name of a holiday film.mp4", 5000000, 10000000, 60,
         "...holiday film.mp4 [#####.....]   50%  00:00:05 / 00:00:10"},
    };
    for (const auto& row : rows) {
        const std::string line = progress_bar(row.name, row.current, row.total, row.columns);
        EXPECT_EQ(line, row.line);
        EXPECT_LT(static_cast<int>(line.size()), row.columns) << "the cursor must not wrap";
    }
}

TEST(ProgressText, ShortenedNamesKeepWholeCharacters) {
    const std::string name = "ääääääääääääääääääääääääääääää.mp4"; // two bytes each
    const std::string line = progress_bar(name, 0, 10, 40);
    ASSERT_EQ(line.rfind("...", 0), 0u);
    // UTF-8 continuation bytes have the form 10xxxxxx, so the byte after the dots must not match
    // that pattern, or the cut went through a character.
    EXPECT_NE(static_cast<unsigned char>(line[3]) & 0xC0, 0x80) << line;
}

TEST(ProgressText, SeveralFilesShareOneLine) {
    const std::string long_name = "holiday in the mountains 2024.mp4";
    const std::string umlauts = "ääääääääää"; // two bytes each
    // Names share the room evenly. At 44 columns, 43 - 8 for the count - 6 for two separators
    // leaves 29, so 14 per file: 5 for the percentage with its space and 9 for the name. In the
    // last row a second umlaut would bring 16 bytes to 18, one more than fits.
    const struct {
        std::vector<RunningFile> running;
        std::size_t done, total;
        int columns;
        std::string line;
    } rows[] = {
        {{{"a.mp4", 50, 100}, {"b.mkv", 0, 0}}, 1, 4, 80, "1/4 done | a.mp4  50% | b.mkv  ..."},
        {{{long_name, 25, 100}, {"birthday.mkv", 100, 100}},
         0,
         2,
         44,
         "0/2 done | ...24.mp4  25% | ...ay.mkv 100%"},
        {{}, 3, 3, 80, "3/3 done"},
        // More files than the width holds: cut at the edge, before a whole character.
        {{{umlauts, 0, 10}, {umlauts, 0, 10}}, 0, 2, 18, "0/2 done | ...ä"},
    };
    for (const auto& row : rows) {
        const std::string line =
            several_progress_line(row.running, row.done, row.total, row.columns);
        EXPECT_EQ(line, row.line);
        EXPECT_LT(static_cast<int>(line.size()), row.columns) << "the cursor must not wrap";
    }
}

TEST(ProgressText, NamesTellTheFilesApart) {
    // Folders are added only to names that clash, and only as many as needed: 2024/clip.mp4 would
    // still be ambiguous, so both get one more level. Doubled and trailing slashes do not count as
    // folders.
    const struct {
        std::vector<std::string> paths;
        std::vector<std::string> names;
    } rows[] = {
        {{"/v/a/clip.mp4", "/v/b/clip.mp4", "/v/other.mkv"},
         {"a/clip.mp4", "b/clip.mp4", "other.mkv"}},
        {{"/home/me/clip.mp4"}, {"clip.mp4"}},
        {{"x/2024/clip.mp4", "y/2024/clip.mp4"}, {"x/2024/clip.mp4", "y/2024/clip.mp4"}},
        {{"clip.mp4", "a/clip.mp4"}, {"clip.mp4", "a/clip.mp4"}},
        {{"a//clip.mp4", "b/clip.mp4/"}, {"a/clip.mp4", "b/clip.mp4"}},
        // The same file twice stays as it was given.
        {{"a/clip.mp4", "a/clip.mp4", "b.mp4"}, {"a/clip.mp4", "a/clip.mp4", "b.mp4"}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(distinct_names(row.paths), row.names) << row.paths.front();
    }
}

TEST(ProgressText, NoticesAFileThatEndedEarly) {
    // Two tolerances apply, and passing either one is enough. 1.6 s of 2.021 s is only 79 percent
    // but lacks just 0.42 s; 5400 s of 6000 s lacks ten minutes but reaches 90 percent.
    const struct {
        int64_t written_us, total_us;
        bool cut_short;
    } rows[] = {
        {967634, 2000000, true},         // half a file
        {1960000, 2021000, false},       // streams end a frame or two apart
        {1400000, 2021000, true},        //
        {1600000, 2021000, false},       // within half a second
        {5400000000, 6000000000, false}, // 90 % of a long film
        {5300000000, 6000000000, true},
        {0, 0, false}, // length unknown
        {0, 3000000, true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(looks_cut_short(row.written_us, row.total_us), row.cut_short)
            << row.written_us << " of " << row.total_us;
    }
    EXPECT_EQ(cut_short_text(967634, 2000000),
              "only 0.97 s of 2.00 s could be read; the file may be cut short or damaged");
}

TEST(ProgressText, PlainLinesAtEveryTenth) {
    ProgressLines lines("clip.mp4");
    // The object remembers the last tenth it reported. A jump from 19 to 45 gives one line for 40
    // and skips 20 and 30; falling back to 30 or repeating 100 gives none.
    const struct {
        int64_t current;
        std::optional<std::string> line;
    } steps[] = {{0, "clip.mp4: 0%"}, {5, std::nullopt},       {10, "clip.mp4: 10%"},
                 {19, std::nullopt},  {45, "clip.mp4: 40%"},   {45, std::nullopt},
                 {30, std::nullopt},  {100, "clip.mp4: 100%"}, {100, std::nullopt}};
    for (const auto& step : steps) {
        EXPECT_EQ(lines.update(step.current, 100), step.line) << step.current;
    }
}

} // namespace
} // namespace movara::cli
