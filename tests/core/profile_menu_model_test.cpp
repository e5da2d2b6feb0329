/*
 * Checks the profile menu from the size and names of its items up to a complete choice and its
 * traces. The fixture sets up a job list, a table of four profiles and a settings folder of its
 * own, builds the menu from them and gives the chooser the same state. A choice goes in as a root
 * and a position, reaches the selected jobs that can take the profile, and shows in their records,
 * the bar, the default profile, Setup.ini and the "Recent" root. The menu reads the recent list
 * when it is built, so a test that writes Setup.ini itself must build again before it looks.
 */
#include "profiles/profile_menu_model.h"

#include "base/settings.h"
#include "job_list_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace movara {
namespace {

using test::JobList;
using test::kAudioProfile;
using test::kVideoProfile;
using test::read_file;
using test::TempDir;
using test::write_file;

// An item is 27 high plus 17 for each started line of 63 characters: 64 characters need two lines,
// 27 + 2 * 17 = 61, and 127 need three, 78. An empty description adds no line.
TEST(ProfileMenuMeasure, RootItemsAndProfileItemsByDescriptionLength) {
    const struct {
        std::string description;
        int height;
    } rows[] = {
        {"", 27},
        {"x", 44},
        {std::string(63, 'x'), 44},
        {std::string(64, 'x'), 61},
        {std::string(126, 'x'), 61},
        {std::string(127, 'x'), 78},
        // Characters, not bytes: 63 two-byte characters are still one line.
        {[] {
             // The string has 126 bytes, so a count of bytes would make two lines and 61 instead
             // of 44.
             std::string s;
             for (int i = 0; i < 63; ++i) {
                 s += "\xC3\xA9";
             }
             return s;
         }(),
         44},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(MYMeasureItem(false, row.description), (ItemSize{380, row.height}))
            << row.description.size() << " bytes";
        TFormat profile;
        profile.Description = row.description;
        EXPECT_EQ(MYMeasureItem(profile).height, row.height);
    }
    // A root item has a fixed size; even 200 characters do not make it higher.
    EXPECT_EQ(MYMeasureItem(true, std::string(200, 'x')), (ItemSize{130, 25}));
}

// An index is read from behind one leading letter, whichever it is, and the rest must be digits to
// the end: a sign, a trailing blank or no digits at all give nullopt. The optional is needed
// because 0, as in "H0", is a real index.
TEST(ProfileMenuNames, AmpersandsAndIndicesReadBackFromNames) {
    const struct {
        const char* text;
        const char* stripped;
    } captions[] = {{"A&B Video", "AB Video"}, {"&&&", ""}, {"Plain", "Plain"}, {"&x&", "x"}};
    for (const auto& row : captions) {
        EXPECT_EQ(strip_ampersands(row.text), row.stripped) << row.text;
    }
    const struct {
        const char* name;
        std::optional<int> index;
    } names[] = {{"C12", 12},
                 {"H0", 0},
                 {"U105", 105},
                 {"R", std::nullopt},
                 {"", std::nullopt},
                 {"Cx", std::nullopt},
                 {"C-1", std::nullopt},
                 {"C1 ", std::nullopt},
                 {"X7", 7}};
    for (const auto& row : names) {
        EXPECT_EQ(profile_index_of(row.name), row.index) << row.name;
    }
}

// A job list with a temporary settings folder and four profiles in the categories.
class ProfileMenuTest : public ::testing::Test {
protected:
    // These are the places where the constructor's two push_back calls put the profiles, behind
    // the video and audio ones at 0 and 1. Adding a profile before them would shift both.
    static constexpr int kAmpProfile = 2; // video, category 2, "&" in its name
    static constexpr int kUserProfile = 3;

    ProfileMenuTest() {
        list.state.paths = AppPaths::for_program_dir(dir.path().string());
        TProfileTable& table = list.state.profiles.ProfileTable;
        table[kVideoProfile].Category = 2;
        table[kAudioProfile].Category = 1;
        // A copy, not a reference: push_back may reallocate the table, and a reference into it
        // would then dangle.
        TFormat amp = table[kVideoProfile];
        amp.Name = "A&B Video";
        table.push_back(amp);
        TFormat user = table[kVideoProfile];
        user.Name = "Mine";
        user.Category = 4;
        table.push_back(user);
        list.state.profiles.LastBuiltInProfile = 2;
        list.state.profiles.BarCaption = "MP4 Video";
        list.state.profiles.BarCategory = 2;
        // The paths and the table must be complete by now, since the menu is filled from them.
        menu.build(list.state.profiles, list.state.paths);
        chooser.on_bar_changed = [this] { ++bar_redraws; };
    }

    Settings settings() const { return Settings(list.state.paths); }
    // Setting up the fixture does not create Setup.ini, so its existence shows that a choice, or
    // the test itself, wrote it.
    bool setup_written() const { return std::filesystem::exists(dir / "Setup.ini"); }
    static std::vector<std::string> names(const ProfileMenuRoot& root) {
        std::vector<std::string> out;
        for (const auto& item : root.items) {
            out.push_back(item.name);
        }
        return out;
    }
    // Finds the place of a profile within a root by the number in the item's name. Profile 2 under
    // root 2 is at position 1, behind "C0". The result is -1 if the profile is not there, which
    // PROMENUClick treats as no item.
    int position_in(int root, int profile) const {
        const auto& items = menu.root(root).items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (profile_index_of(items[i].name) == profile) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    TempDir dir;
    JobList list;
    ProfileMenuModel menu;
    // The chooser is built from the list and the menu, so it must be declared after them; members
    // are constructed in order of declaration and destroyed in reverse.
    ProfileChooser chooser{list.state.profiles, list.state.jobs, list.state.paths,
                           list.tree,           list.settings,   menu};
    int bar_redraws = 0;
};

TEST_F(ProfileMenuTest, BuildsRecentAndTheFourCategories) {
    write_file(dir / "Setup.ini", "[ProFiles]\nRecent_1=2\nRecent_2=-1\nRecent_3=99\n"
                                  "Recent_4=0\nRecent_5=3\n");
    // The constructor built the menu before this Setup.ini existed. Of the five entries, -1 is
    // empty and 99 lies beyond the four profiles; both are skipped without leaving a gap.
    menu.build(list.state.profiles, list.state.paths);
    const char* captions[] = {"Recent", "PSP Audio", "PSP Video", "PS3 Video", "User Defined"};
    for (int n = 0; n < kMenuRoots; ++n) {
        EXPECT_EQ(menu.root(n).name, "R" + std::to_string(n));
        EXPECT_EQ(menu.root(n).caption, captions[n]);
    }
    EXPECT_EQ(names(menu.root(0)), (std::vector<std::string>{"H2", "H0", "H3"}));
    EXPECT_EQ(menu.root(0).items[0].caption, "A&B Video"); // drawn without "&"
    EXPECT_EQ(names(menu.root(1)), (std::vector<std::string>{"C1"}));
    EXPECT_EQ(names(menu.root(2)), (std::vector<std::string>{"C0", "C2"}));
    EXPECT_TRUE(menu.root(3).items.empty());
    EXPECT_EQ(names(menu.root(4)), (std::vector<std::string>{"C3"}));

    // With no profiles left, the recent numbers in Setup.ini name nothing either, so "Recent" must
    // be empty as well.
    list.state.profiles.ProfileTable.clear();
    menu.build(list.state.profiles, list.state.paths);
    for (const auto& root : menu.roots()) {
        EXPECT_TRUE(root.items.empty()) << root.name;
    }
}

TEST_F(ProfileMenuTest, ChoosingWithoutAReceivingJobChangesNothingAtAll) {
    JobNode* audio1 = list.add_job("/m/a.wav", false, kAudioProfile);
    JobNode* audio2 = list.add_job("/m/b.wav", false, kAudioProfile);
    const struct {
        const char* what;
        std::vector<JobNode*> selected;
    } rows[] = {{"no selection", {}}, {"only audio-only jobs", {audio1, audio2}}};
    for (const auto& row : rows) {
        list.tree.clear_selection();
        for (JobNode* n : row.selected) {
            list.tree.select(n);
        }
        // The record is copied by value, as the click would otherwise change both sides of the
        // comparisons below.
        const TTree before = audio1->record;
        const ChoiceOutcome outcome = chooser.PROMENUClick(2, position_in(2, kAmpProfile));
        EXPECT_EQ(outcome.received, 0) << row.what;
        EXPECT_FALSE(outcome.default_changed) << row.what;
        EXPECT_FALSE(setup_written()) << row.what; // no Default, Recent or LastClick
        EXPECT_EQ(list.state.profiles.DefaultProfile, 0) << row.what;
        EXPECT_EQ(list.state.profiles.BarCaption, "MP4 Video") << row.what;
        EXPECT_EQ(list.state.profiles.BarCategory, 2) << row.what;
        EXPECT_EQ(bar_redraws, 0) << row.what;
        EXPECT_FALSE(list.state.jobs.UpdatingControls) << row.what;
        EXPECT_EQ(audio1->record.ProfileIndex, before.ProfileIndex) << row.what;
        EXPECT_EQ(audio1->record.EstimatedSizeText, before.EstimatedSizeText) << row.what;
        EXPECT_TRUE(menu.root(0).items.empty()) << row.what;
    }
}

// The selection is mixed on purpose: the audio job lies between the two video jobs and must be
// passed over without ending the loop, so received is 2 of 3.
TEST_F(ProfileMenuTest, ChoosingAProfileAppliesItAndRemembersIt) {
    JobNode* video1 = list.add_job("/m/a.mp4", true);
    JobNode* audio = list.add_job("/m/b.wav", false);
    JobNode* video2 = list.add_job("/m/c.mp4", true);
    list.select_only({video1, audio, video2});

    const int position = position_in(2, kAmpProfile);
    const ChoiceOutcome outcome = chooser.PROMENUClick(2, position);
    EXPECT_EQ(outcome.received, 2);
    EXPECT_TRUE(outcome.default_changed);
    EXPECT_EQ(video1->record.ProfileIndex, kAmpProfile);
    EXPECT_EQ(video2->record.ProfileIndex, kAmpProfile);
    EXPECT_EQ(audio->record.ProfileIndex, -1);
    // The bar's caption loses the "&" that the menu item's caption keeps.
    EXPECT_EQ(list.state.profiles.BarCaption, "AB Video");
    EXPECT_EQ(list.state.profiles.BarCategory, 2);
    EXPECT_EQ(bar_redraws, 1);
    EXPECT_EQ(list.state.profiles.DefaultProfile, kAmpProfile);
    EXPECT_FALSE(list.state.jobs.UpdatingControls);
    EXPECT_TRUE(list.settings.settings_enabled());

    const Settings s = settings();
    EXPECT_EQ(s.integer(keys::Default), kAmpProfile);
    EXPECT_EQ(s.text(keys::Root), "R2");
    EXPECT_EQ(s.integer(keys::Subitem), position);
    EXPECT_EQ(read_recent(s, 4), (RecentList{2, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(names(menu.root(0)), (std::vector<std::string>{"H2"}));

    // The same profile again from "Recent": LastClick follows, nothing else is written.
    const std::string setup_before = read_file(dir / "Setup.ini");
    // Position 0 of "Recent" is the "H2" just added. The jobs receive the profile again, but it is
    // already the default, so default_changed is false.
    const ChoiceOutcome again = chooser.PROMENUClick(0, 0);
    EXPECT_EQ(again.received, 2);
    EXPECT_FALSE(again.default_changed);
    EXPECT_EQ(s.text(keys::Root), "R0");
    EXPECT_EQ(s.integer(keys::Subitem), 0);
    EXPECT_EQ(s.integer(keys::Default), kAmpProfile);
    EXPECT_EQ(read_recent(s, 4), (RecentList{2, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    // The file still differs, because Root went from R2 to R0 and Subitem from 1 to 0.
    EXPECT_NE(read_file(dir / "Setup.ini"), setup_before);
}

// A chosen profile goes to the front, the others move down one place, and its old entry becomes -1
// instead of being closed up. In the last step {2, 3, 0} turns into {2, -1, 0} and then {3, 2, -1,
// 0}. The menu skips the gap and shows H3, H2, H0.
TEST_F(ProfileMenuTest, TheRecentListFollowsTheChoicesExactly) {
    write_file(dir / "Setup.ini", "[ProFiles]\nRecent_1=0\nRecent_2=3\nRecent_3=77\n");
    menu.build(list.state.profiles, list.state.paths);
    EXPECT_EQ(names(menu.root(0)), (std::vector<std::string>{"H0", "H3"}));
    list.state.profiles.DefaultProfile = 0;
    list.select_only({list.add_job("/m/a.mp4", true)});

    // "Mine" from "User Defined", then "A&B Video", then "Mine" from "Recent".
    chooser.PROMENUClick(4, 0);
    EXPECT_EQ(read_recent(settings(), 4), (RecentList{3, 0, -1, -1, -1, -1, -1, -1, -1, -1}));
    chooser.PROMENUClick(2, position_in(2, kAmpProfile));
    EXPECT_EQ(read_recent(settings(), 4), (RecentList{2, 3, 0, -1, -1, -1, -1, -1, -1, -1}));
    chooser.PROMENUClick(0, 1);
    EXPECT_EQ(read_recent(settings(), 4), (RecentList{3, 2, -1, 0, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(names(menu.root(0)), (std::vector<std::string>{"H3", "H2", "H0"}));
    EXPECT_EQ(settings().text(keys::Root), "R0");
    // Subitem keeps the position that was clicked, 1, although the profile has moved to position 0
    // since.
    EXPECT_EQ(settings().integer(keys::Subitem), 1);
}

// A video job is selected, so a valid item would be received; the 0 comes from the item alone.
// Roots run from 0 to 4, "Recent" is still empty, and root 2 has two items, which puts 7 and -1
// outside.
TEST_F(ProfileMenuTest, ItemsThatAreNotThereChangeNothing) {
    list.select_only({list.add_job("/m/a.mp4", true)});
    const struct {
        int root;
        int position;
    } rows[] = {{-1, 0}, {5, 0}, {0, 0}, {2, 7}, {2, -1}};
    for (const auto& row : rows) {
        EXPECT_EQ(chooser.PROMENUClick(row.root, row.position).received, 0) << row.root;
    }
    EXPECT_FALSE(setup_written());
}

TEST_F(ProfileMenuTest, UserDefinedRebuildsFromTheSavedItems) {
    std::vector<int> rebuilt;
    // Set after the fixture's own build, so the list records just the rebuild below, which must
    // report root 4 once and no other.
    menu.on_rebuilt = [&](int n) { rebuilt.push_back(n); };
    // The given order is kept, and the indices 7 and 5 are taken as they are, though the table
    // here has four profiles.
    menu.rebuild_user_defined({{"Newest", 7}, {"Older", 5}});
    EXPECT_EQ(names(menu.root(4)), (std::vector<std::string>{"U7", "U5"}));
    EXPECT_EQ(menu.root(4).items[0].caption, "Newest");
    EXPECT_EQ(rebuilt, std::vector<int>{4});
}

} // namespace
} // namespace movara
