/*
 * Checks the settings model against a real Setup.ini in a temporary program folder. Each test gets
 * its own folder through the fixture, drives a Preferences object through its setters, and then
 * looks in three places: the object's getters, the file as re-read from disk, and a second
 * Preferences built on the same paths. Callbacks are counted to show which calls really changed
 * something. The Activate, Cancel and Default tests depend on call order, since Cancel goes back
 * to the values held when Activate ran.
 */
#include "base/preferences.h"

#include "base/ini_file.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace movara {
namespace {

namespace fs = std::filesystem;

class PreferencesTest : public ::testing::Test {
protected:
    PreferencesTest() : paths(AppPaths::for_program_dir(dir.path().string())) {}

    // Opens the file anew on each call, so the answer is what has reached the disk and not what a
    // Preferences object holds in memory. The marker text tells an absent key from one stored with
    // a value.
    std::string stored(const char* key) const {
        return IniFile(paths.setup_ini()).read_string("Setup", key, "<missing>");
    }

    // Must stay declared before paths: members are initialised in declaration order, and the
    // constructor builds paths from this folder.
    test::TempDir dir;
    AppPaths paths;
};

TEST_F(PreferencesTest, DefaultsWithoutSetupIni) {
    Preferences p(paths);
    const std::string folder = dir.path().string() + "/";
    EXPECT_EQ(p.after_done(), 0);
    EXPECT_EQ(p.priority(), 3);
    EXPECT_EQ(p.snapshot_folder(), folder + "Snapshot");
    EXPECT_EQ(p.snapshot_format(), 0);
    EXPECT_EQ(p.snapshot_count(), 0);
    EXPECT_TRUE(p.play_sound());
    EXPECT_EQ(p.sound_file(), folder + "Complete.wav");
    EXPECT_TRUE(p.clip_accuracy());
    EXPECT_TRUE(p.auto_update());
    EXPECT_EQ(p.update_interval(), 1);
    EXPECT_TRUE(p.sound_file_enabled());
    EXPECT_TRUE(p.update_interval_enabled());
}

TEST_F(PreferencesTest, ReadsStoredValuesAndRefusesOutOfRangeOnes) {
    test::write_file(paths.setup_ini(), "[Setup]\nThreadMode=0\nSnapshot_format=5\nSound=0\n"
                                        "ClipMode=0\nAutoupdate=9\nSnapshot_count=12\n");
    Preferences p(paths);
    // A stored 0 has to win over the default of 3, so zero counts as a value and not as absent.
    EXPECT_EQ(p.priority(), 0);
    EXPECT_EQ(p.snapshot_format(), 5);
    EXPECT_FALSE(p.play_sound());
    EXPECT_FALSE(p.sound_file_enabled());
    EXPECT_FALSE(p.clip_accuracy());
    EXPECT_EQ(p.update_interval(), 1) << "9 is not in the list";
    EXPECT_EQ(p.snapshot_count(), 12);
}

TEST_F(PreferencesTest, EveryChangeIsWrittenAtOnce) {
    Preferences p(paths);
    int told = 0;
    p.changed = [&] { ++told; };
    struct Row {
        std::function<void()> change;
        const char* key;
        std::string value;
    };
    // Each row moves its setting off the default, so each one is a real change and the callback
    // total can be compared with the number of rows.
    const std::vector<Row> rows = {
        {[&] { p.set_priority(5); }, "ThreadMode", "5"},
        {[&] { p.set_snapshot_folder("/pictures"); }, "Snapshot", "/pictures"},
        {[&] { p.set_snapshot_format(2); }, "Snapshot_format", "2"},
        {[&] { p.set_snapshot_count(7); }, "Snapshot_count", "7"},
        {[&] { p.set_play_sound(false); }, "Sound", "0"},
        {[&] { p.set_sound_file("/sounds/ding.wav"); }, "SoundFile", "/sounds/ding.wav"},
        {[&] { p.set_clip_accuracy(false); }, "ClipMode", "0"},
        {[&] { p.set_auto_update(false); }, "Update", "0"},
        {[&] { p.set_update_interval(2); }, "Autoupdate", "2"},
    };
    for (const Row& row : rows) {
        // The file is checked straight after each call while p is still alive, so a write put off
        // until destruction would fail here.
        row.change();
        EXPECT_EQ(stored(row.key), row.value) << row.key;
    }
    EXPECT_EQ(told, static_cast<int>(rows.size()));
    EXPECT_FALSE(p.sound_file_enabled());
    EXPECT_FALSE(p.update_interval_enabled());
    // A fresh model reads what was written.
    Preferences again(paths);
    EXPECT_EQ(again.priority(), 5);
    EXPECT_EQ(again.sound_file(), "/sounds/ding.wav");
    EXPECT_FALSE(again.clip_accuracy());
}

TEST_F(PreferencesTest, AfterDoneIsNotStoredButTold) {
    Preferences p(paths);
    std::vector<int> told;
    p.after_done_changed = [&](int index) { told.push_back(index); };
    p.set_after_done(4);
    p.set_after_done(4);
    p.set_after_done(6);
    p.set_after_done(-1);
    EXPECT_EQ(p.after_done(), 4);
    // Of four calls only the first reports: the second 4 changes nothing, and 6 and -1 are
    // refused, leaving 4 in place.
    EXPECT_EQ(told, std::vector<int>{4});
    EXPECT_EQ(stored("AfterDone"), "<missing>");
    EXPECT_EQ(Preferences(paths).after_done(), 0);
}

TEST_F(PreferencesTest, CancelWritesTheValuesOfActivationBack) {
    Preferences p(paths);
    p.set_snapshot_format(3);
    // Activate comes after the format was set to 3, so Cancel must return to 3 and not to the
    // default 0.
    p.Activate();
    p.set_snapshot_format(5);
    p.set_after_done(2);
    p.set_play_sound(false);
    p.set_snapshot_count(9);
    EXPECT_EQ(stored("Snapshot_format"), "5");
    p.Cancel();
    EXPECT_EQ(p.snapshot_format(), 3);
    EXPECT_EQ(stored("Snapshot_format"), "3");
    EXPECT_EQ(p.after_done(), 0);
    EXPECT_TRUE(p.play_sound());
    EXPECT_EQ(stored("Sound"), "1");
    EXPECT_EQ(p.snapshot_count(), 9) << "the count is not part of the saved values";
}

TEST_F(PreferencesTest, DefaultKeepsTheSnapshotCount) {
    Preferences p(paths);
    p.set_priority(0);
    p.set_snapshot_folder("/elsewhere");
    p.set_sound_file("/x.wav");
    p.set_play_sound(false);
    p.set_clip_accuracy(false);
    p.set_auto_update(false);
    p.set_update_interval(0);
    p.set_after_done(5);
    p.set_snapshot_count(42);
    p.Default();
    // A fresh tsave already holds the fixed defaults; only the two paths depend on the program
    // folder and are filled in here.
    tsave defaults;
    defaults.SnapshotFolder = dir.path().string() + "/Snapshot";
    defaults.SoundFile = dir.path().string() + "/Complete.wav";
    EXPECT_EQ(p.values(), defaults);
    EXPECT_EQ(p.snapshot_count(), 42);
    EXPECT_EQ(stored("Snapshot_count"), "42");
    EXPECT_EQ(stored("ThreadMode"), "3");
    EXPECT_EQ(stored("Snapshot"), defaults.SnapshotFolder);
}

// Ours, in its own section: how many files a run converts at once.
TEST_F(PreferencesTest, SimultaneousConversionsAreKeptAndADamagedCountIsAutomatic) {
    EXPECT_EQ(Preferences(paths).simultaneous(), 0) << "Automatic without Setup.ini";
    const struct {
        const char* stored;
        int read;
    } rows[] = {
        {"3", 3},  {"1", 1},  {"0", 0},     {"64", 64}, {"0x4", 4}, // as the dialect reads numbers
        {"65", 0}, {"-2", 0}, {"three", 0}, {"", 0},                // damaged: Automatic
    };
    for (const auto& row : rows) {
        test::write_file(paths.setup_ini(),
                         std::string("[Conversion]\nSimultaneous=") + row.stored + "\n");
        EXPECT_EQ(Preferences(paths).simultaneous(), row.read) << "stored " << row.stored;
    }

    // Clears what the last row wrote, so the setter checks start without a stored count.
    fs::remove(paths.setup_ini());
    Preferences p(paths);
    p.set_simultaneous(4);
    // Refused values are dropped, not clamped: after -1 and one above the maximum, the count is
    // still 4.
    p.set_simultaneous(-1);
    p.set_simultaneous(kMostSimultaneous + 1);
    EXPECT_EQ(p.simultaneous(), 4);
    EXPECT_EQ(IniFile(paths.setup_ini()).read_string("Conversion", "Simultaneous", ""), "4");
    EXPECT_EQ(Preferences(paths).simultaneous(), 4);

    // Cancel and Default treat it as the dialog's other values.
    p.Activate();
    p.set_simultaneous(2);
    p.Cancel();
    EXPECT_EQ(p.simultaneous(), 4);
    p.Default();
    EXPECT_EQ(p.simultaneous(), 0);
    EXPECT_EQ(IniFile(paths.setup_ini()).read_string("Conversion", "Simultaneous", ""), "0");
}

TEST(SimultaneousList, OffersTheCoresAtLeastEightAndAStoredCountBeyond) {
    // The rows follow the largest of 8, the cores and the stored count, capped at
    // kMostSimultaneous: 4 cores with 12 stored offer 12.
    const struct {
        int cores;
        int stored;
        int offered;
    } rows[] = {
        {2, 0, 8}, {8, 3, 8}, {15, 0, 15}, {4, 12, 12}, {256, 0, kMostSimultaneous},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(simultaneous_offered(row.cores, row.stored), row.offered)
            << row.cores << " cores, " << row.stored << " stored";
    }
}

} // namespace
} // namespace movara
