/*
 * Checks how a list of ten recent profiles shifts when one is chosen, and how it is kept in the
 * [ProFiles] section of Setup.ini. Slots hold indexes into a profile table, with -1 for an empty
 * slot. The shift works on plain lists; the store tests read and write through Settings in a
 * temporary folder, and the last one chains read, shift and write.
 */
#include "profiles/recent_profiles.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

namespace movara {
namespace {

using test::TempDir;
using test::write_file;

constexpr int E = -1; // an empty slot

struct ShiftRow {
    const char* what;
    RecentList old;
    int chosen;
    RecentList expected;
};

TEST(RecentShift, MovesDownLeavesGapsAndDropsTheLast) {
    // The chosen index goes first and the others move down one slot. Its old place becomes a gap
    // that is not closed: 7 chosen from 5, 7, 9 gives 7, 5, empty, 9. Later shifts move such gaps
    // along like entries.
    const ShiftRow rows[] = {
        {"a first choice", {E, E, E, E, E, E, E, E, E, E}, 4, {4, E, E, E, E, E, E, E, E, E}},
        {"7 among 5, 7, 9", {5, 7, 9, E, E, E, E, E, E, E}, 7, {7, 5, E, 9, E, E, E, E, E, E}},
        {"then 3", {7, 5, E, 9, E, E, E, E, E, E}, 3, {3, 7, 5, E, 9, E, E, E, E, E}},
        {"an eleventh profile",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         10,
         {10, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"the oldest again", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 9, {9, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"the newest again", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, {0, E, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"an occurrence in the middle",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         5,
         {5, 1, 2, 3, 4, E, 6, 7, 8, 9}},
        {"two old occurrences", {2, 8, 2, E, E, E, E, E, E, E}, 2, {2, E, 8, E, E, E, E, E, E, E}},
    };
    for (const ShiftRow& row : rows) {
        EXPECT_EQ(shift_recent(row.old, row.chosen), row.expected) << row.what;
    }
}

class RecentStore : public ::testing::Test {
protected:
    // The order matters: paths is built from dir and settings from paths.
    TempDir dir;
    AppPaths paths = AppPaths::for_program_dir(dir.path().string());
    Settings settings{paths};
};

TEST_F(RecentStore, ValuesThatAreNoIndexOfTheTableReadAsEmptySlots) {
    write_file(dir / "Setup.ini", "[ProFiles]\nRecent_1=4\nRecent_2=0\nRecent_3=99\n"
                                  "Recent_4=-7\nRecent_5=abc\nRecent_6=12\nRecent_7=11\n"
                                  "Recent_8=0x3\n");
    // With 12 entries, 11 is the last valid index and 12 is already out. Hexadecimal 0x3 is read
    // as 3.
    EXPECT_EQ(read_recent(settings, 12), (RecentList{4, 0, E, E, E, E, 11, 3, E, E}));
    // The same file against a table that has lost its last entries.
    EXPECT_EQ(read_recent(settings, 4), (RecentList{E, 0, E, E, E, E, E, 3, E, E}));
}

TEST_F(RecentStore, WritesAllTenSlotsAndReadsThemBack) {
    const RecentList slots{3, 7, 5, E, 9, E, E, E, E, 1};
    ASSERT_TRUE(write_recent(settings, slots));
    EXPECT_EQ(read_recent(settings, 10), slots);
    for (int k = 1; k <= keys::RecentSlots; ++k) {
        EXPECT_EQ(settings.integer(keys::Recent(k)), slots[static_cast<std::size_t>(k - 1)]) << k;
    }
}

TEST_F(RecentStore, AnInvalidStoredSlotIsWrittenBackEmptyAfterAShift) {
    write_file(dir / "Setup.ini", "[ProFiles]\nRecent_1=2\nRecent_2=50\nRecent_3=1\n");
    ASSERT_TRUE(write_recent(settings, shift_recent(read_recent(settings, 5), 4)));
    // Read with a table size of 100, so that a surviving 50 would count as valid and show up here.
    EXPECT_EQ(read_recent(settings, 100), (RecentList{4, 2, E, 1, E, E, E, E, E, E}));
}

} // namespace
} // namespace movara
