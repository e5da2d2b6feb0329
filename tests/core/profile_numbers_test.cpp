// Setup.ini's profile places across catalogue changes: the places written for one
// catalogue still name the same profiles in the next, also the user's own profiles
// behind the built-in ones.

#include "profiles/profile_numbers.h"

#include "base/ini_file.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace movara {
namespace {

namespace fs = std::filesystem;

TEST(ProfileNumbers, PlacesFollowTheirProfiles) {
    // Two profiles added among the built-in ones; two user profiles behind them.
    const std::vector<int32_t> old_ids = {1, 2, 3, 4};
    const std::vector<int32_t> current = {1, 2, 100, 3, 4, 101};
    const int size = 8;
    const struct {
        int64_t old;
        int want;
    } rows[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 6}, {5, 7}, {6, -1}, {-1, -1}};
    for (const auto& row : rows) {
        EXPECT_EQ(renumber_profile(row.old, old_ids, current, size), row.want) << row.old;
    }
    // A built-in profile the catalogue lost names no profile.
    EXPECT_EQ(renumber_profile(2, {1, 2, 5}, {1, 2}, 2), -1);
    EXPECT_EQ(parse_ids(ids_text(current)), current);
    for (const char* bad : {"1,,2", "1,x", "-3", " "}) {
        EXPECT_TRUE(parse_ids(bad).empty()) << bad;
    }
}

TProfileTable table_of(const std::vector<int32_t>& ids, int users) {
    TProfileTable table;
    for (int32_t id : ids) {
        TFormat f;
        f.Id = id;
        f.Name = "P" + std::to_string(id);
        table.push_back(f);
    }
    for (int u = 0; u < users; ++u) {
        TFormat f;
        f.Name = "User " + std::to_string(u);
        table.push_back(f);
    }
    return table;
}

TEST(ProfileNumbers, SetupIniIsMovedOnceAfterACatalogueChange) {
    test::TempDir dir;
    const fs::path ini = dir / "Setup.ini";
    test::write_file(ini, "[ProFiles]\r\nDefault=2\r\nRecent_1=4\r\nRecent_2=0\r\nRecent_3=-1\r\n");
    IniFile file(ini.string());
    // Without a record the places are taken as they are, and the catalogue is recorded.
    ASSERT_TRUE(renumber_stored_profiles(ini.string(), table_of({1, 2, 3, 4}, 2), 3));
    EXPECT_EQ(file.read_int("ProFiles", "Default", -9), 2);
    EXPECT_EQ(file.read_int("ProFiles", "Recent_1", -9), 4);
    EXPECT_EQ(file.read_string("Catalogue", "Ids", ""), "1,2,3,4");
    // Two profiles added among the built-in ones.
    const TProfileTable table = table_of({1, 2, 100, 3, 4, 101}, 2);
    ASSERT_TRUE(renumber_stored_profiles(ini.string(), table, 5));
    EXPECT_EQ(file.read_int("ProFiles", "Default", -9), 3);
    EXPECT_EQ(file.read_int("ProFiles", "Recent_1", -9), 6);
    EXPECT_EQ(file.read_int("ProFiles", "Recent_2", -9), 0);
    EXPECT_EQ(file.read_int("ProFiles", "Recent_3", -9), -1);
    EXPECT_EQ(file.read_string("Catalogue", "Ids", ""), "1,2,100,3,4,101");
    // Read again with the same catalogue: nothing moves a second time.
    ASSERT_TRUE(renumber_stored_profiles(ini.string(), table, 5));
    EXPECT_EQ(file.read_int("ProFiles", "Default", -9), 3);
    EXPECT_EQ(file.read_int("ProFiles", "Recent_1", -9), 6);
    // A later catalogue that adds one more in front of the user profiles.
    const TProfileTable later = table_of({1, 2, 100, 3, 4, 101, 102}, 2);
    ASSERT_TRUE(renumber_stored_profiles(ini.string(), later, 6));
    EXPECT_EQ(file.read_int("ProFiles", "Default", -9), 3);
    EXPECT_EQ(file.read_int("ProFiles", "Recent_1", -9), 7);
}

} // namespace
} // namespace movara
