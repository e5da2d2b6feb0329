/*
 * Checks how settings are read from and written to Setup.ini, which defaults apply when a key is
 * missing or unusable, and how the program's folders are chosen. A Settings object takes its file
 * and folder defaults from an AppPaths and goes back to the file on each read, so tests can change
 * the file between two calls or compare two objects on the same paths. Temporary folders stand in
 * for the program, settings and home folders, and the tests about desktop folders also redirect
 * the environment, which decides where videos and pictures go.
 */
#include "base/settings.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace movara {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

class SettingsTest : public ::testing::Test {
protected:
    // The temporary folder acts as the program folder, which puts Setup.ini and the default
    // folders inside it. The members are initialised in the order of their declaration, dir,
    // paths, settings, and each needs the one before, so that order must stay.
    SettingsTest() : paths(AppPaths::for_program_dir(dir.path().string())), settings(paths) {}

    TempDir dir;
    AppPaths paths;
    Settings settings;
};

TEST_F(SettingsTest, StartsWithTheDefaultsWhenThereIsNoFile) {
    const std::string folder = dir.path().string() + "/";
    const struct {
        const SettingKey& key;
        std::string text;
    } texts[] = {
        {keys::OutputDir, folder + "Output"},
        {keys::Snapshot, folder + "Snapshot"},
        {keys::SoundFile, folder + "Complete.wav"},
        {keys::Date, "2010-02-02"},
        {keys::Root, ""},
        {keys::HomePage, "https://movara.example.org/"},
        {keys::ProductPage, "https://movara.example.org/converter/"},
        {keys::Email, "support@movara.example.org"},
        {keys::UpdateServer, "https://movara.example.org"},
        {keys::UpdateKey, ""},
    };
    for (const auto& row : texts) {
        EXPECT_EQ(settings.text(row.key), row.text) << row.key.key;
    }
    const struct {
        const SettingKey& key;
        int64_t value;
    } integers[] = {
        {keys::Default, 0},         {keys::ThreadMode, 3}, // "Normal"
        {keys::Snapshot_format, 0},                        // JPEG
        {keys::Snapshot_count, 0},  {keys::Autoupdate, 1}, // every week
        {keys::Date_count, 0},      {keys::Subitem, -1},
    };
    for (const auto& row : integers) {
        EXPECT_EQ(settings.integer(row.key), row.value) << row.key.key;
    }
    for (int slot = 1; slot <= keys::RecentSlots; ++slot) {
        EXPECT_EQ(settings.integer(keys::Recent(slot)), -1) << slot;
    }
    for (const SettingKey* key : {&keys::Sound, &keys::ClipMode, &keys::Update}) {
        EXPECT_TRUE(settings.boolean(*key)) << key->key;
    }
    // Reading defaults must not create the file; it comes into being with the first write.
    EXPECT_FALSE(fs::exists(paths.setup_ini()));
}

TEST_F(SettingsTest, AValueThatIsNoNumberReadsAsTheDefault) {
    // Recent_3=abc and the empty Default= fall back to -1 and 0, and the bad line does not disturb
    // Recent_4 next to it. ThreadMode=0x4 gives 4 while its default is 3, so hexadecimal counts as
    // a number.
    write_file(paths.setup_ini(), "[ProFiles]\nRecent_3=abc\nRecent_4=2\nDefault=\n"
                                  "[Setup]\nSound=on\nThreadMode=0x4\n");
    EXPECT_EQ(settings.integer(keys::Recent(3)), -1);
    EXPECT_EQ(settings.integer(keys::Recent(4)), 2);
    EXPECT_EQ(settings.integer(keys::Default), 0);
    EXPECT_TRUE(settings.boolean(keys::Sound));
    EXPECT_EQ(settings.integer(keys::ThreadMode), 4);
}

TEST_F(SettingsTest, WritingCreatesTheFileAndReadsBack) {
    ASSERT_TRUE(settings.set_text(keys::OutputDir, "/media/videos"));
    // The file is compared as a whole, so section order, spacing and line ends are part of what is
    // fixed here.
    EXPECT_EQ(read_file(paths.setup_ini()), "[Setup]\nOutputDir=/media/videos\n");

    ASSERT_TRUE(settings.set_boolean(keys::Sound, false));
    ASSERT_TRUE(settings.set_integer(keys::Recent(10), 17));
    ASSERT_TRUE(settings.set_text(keys::Root, "R2"));
    ASSERT_TRUE(settings.set_integer(keys::ThreadMode, 5));
    // New sections follow in the order of their first write, with a blank line between them, and a
    // new key joins its existing section. ThreadMode is written last and still ends up under
    // [Setup], before [ProFiles]. A false boolean is stored as 0.
    EXPECT_EQ(read_file(paths.setup_ini()), "[Setup]\nOutputDir=/media/videos\nSound=0\n"
                                            "ThreadMode=5\n\n[ProFiles]\nRecent_10=17\n\n"
                                            "[LastClick]\nRoot=R2\n");

    // A fresh object sees the same values: nothing lives in memory.
    Settings again(paths);
    EXPECT_EQ(again.text(keys::OutputDir), "/media/videos");
    EXPECT_FALSE(again.boolean(keys::Sound));
    EXPECT_EQ(again.integer(keys::Recent(10)), 17);
    // Recent_10 is in the file and Recent_1 is not, so a lookup that matched only the beginning of
    // a name would wrongly give 17 here.
    EXPECT_EQ(again.integer(keys::Recent(1)), -1);
    EXPECT_EQ(again.text(keys::Root), "R2");
    EXPECT_EQ(again.integer(keys::ThreadMode), 5);
}

TEST_F(SettingsTest, TakesFileAndDefaultsFromItsPaths) {
    // As for a system-wide install: settings, user folders and program folder all differ.
    AppPaths system_wide{.program_dir = "/usr/lib/movara/",
                         .settings_dir = (dir.path() / "config" / "movara").string() + "/",
                         .output_dir = (dir.path() / "Videos" / "Movara").string(),
                         .snapshot_dir = (dir.path() / "Pictures" / "Movara").string(),
                         .state_dir = (dir.path() / "state" / "movara").string() + "/"};
    // Just the settings folder is created. The output and snapshot folders do not exist, and their
    // paths are still returned as defaults.
    fs::create_directories(system_wide.settings_dir);
    Settings elsewhere(system_wide);
    EXPECT_EQ(elsewhere.text(keys::OutputDir), system_wide.output_dir);
    EXPECT_EQ(elsewhere.text(keys::Snapshot), system_wide.snapshot_dir);
    // The sound belongs to the program and comes from program_dir, while the write below must land
    // in settings_dir. A mix-up of the two folders would show in one of these checks.
    EXPECT_EQ(elsewhere.text(keys::SoundFile), "/usr/lib/movara/Complete.wav");
    ASSERT_TRUE(elsewhere.set_integer(keys::Default, 3));
    EXPECT_EQ(read_file(system_wide.settings_dir + "Setup.ini"), "[ProFiles]\nDefault=3\n");
}

// A system-wide install starts from the Setup.ini shipped in the program folder, and a
// Setup.ini the user already has is never replaced.
TEST(SeedUserSettings, CopiesTheShippedDefaultsOnlyOnce) {
    TempDir dir;
    // Program and settings folders differ, which is the case in which copying makes sense. Both
    // are created by the test before the first call.
    const AppPaths apart{.program_dir = (dir / "program").string() + "/",
                         .settings_dir = (dir / "config").string() + "/",
                         .output_dir = "",
                         .snapshot_dir = "",
                         .state_dir = (dir / "state").string() + "/"};
    fs::create_directories(apart.program_dir);
    fs::create_directories(apart.settings_dir);

    EXPECT_FALSE(seed_user_settings(apart)); // nothing shipped: the key defaults hold
    EXPECT_FALSE(fs::exists(apart.setup_ini()));

    write_file(apart.shipped_setup_ini(), "[ProFiles]\nDefault=76\n");
    EXPECT_TRUE(seed_user_settings(apart));
    EXPECT_EQ(Settings(apart).integer(keys::Default), 76);

    // The shipped value is 76 and the user's is 5. Seeding again must return false and leave 5 in
    // place, or each start would undo the user's choice.
    ASSERT_TRUE(Settings(apart).set_integer(keys::Default, 5)); // the user's own choice
    EXPECT_FALSE(seed_user_settings(apart));
    EXPECT_EQ(Settings(apart).integer(keys::Default), 5);

    // Settings beside the program: the shipped file is the user's file already.
    const AppPaths together{.program_dir = apart.program_dir,
                            .settings_dir = apart.program_dir,
                            .output_dir = "",
                            .snapshot_dir = "",
                            .state_dir = apart.state_dir};
    // Both paths now name one file, so there is nothing to copy. The content is read again to show
    // that the file did not suffer from being its own source.
    EXPECT_FALSE(seed_user_settings(together));
    EXPECT_EQ(read_file(together.setup_ini()), "[ProFiles]\nDefault=76\n");
}

// An output folder that cannot be one is the default folder, never "/" or a path
// relative to wherever the program was started.
TEST_F(SettingsTest, AnUnusableOutputFolderIsTheDefaultOne) {
    const std::string fallback = dir.path().string() + "/Output";
    write_file(dir / "a_file", "x");
    // A stored folder has to be an absolute path but need not exist yet, so "/not/yet/made" is
    // kept, and "/" is kept when it was really stored. Empty, blank and relative values give the
    // fallback.
    const struct {
        const char* stored; // nullptr: no key at all
        std::string expected;
    } rows[] = {
        {nullptr, fallback},
        {"", fallback},
        {"   ", fallback},
        {"relative/out", fallback},
        {"a_file", fallback},
        {"/", "/"},
        {"/not/yet/made", "/not/yet/made"},
        {"/tmp", "/tmp"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored != nullptr ? row.stored : "(missing)");
        // The file is deleted before each row so that the nullptr row really has no key. In the
        // other rows set_text creates it again with only this value.
        fs::remove(dir / "Setup.ini");
        if (row.stored != nullptr) {
            ASSERT_TRUE(settings.set_text(keys::OutputDir, row.stored));
        }
        EXPECT_EQ(usable_output_dir(settings), row.expected);
    }
    // The "a_file" row above is already turned down for being relative. This absolute path to an
    // ordinary file is what tests the rule that the target must not be a file.
    ASSERT_TRUE(settings.set_text(keys::OutputDir, (dir / "a_file").string()));
    EXPECT_EQ(usable_output_dir(settings), fallback); // a file that is no folder
}

// Section and key names are what existing Setup.ini files contain. If one were renamed, a value
// stored under the old name would no longer be found and the default would silently take its
// place.
TEST(SettingKeys, TheTableHoldsEveryKeyUnderItsStoredName) {
    const struct {
        const char* section;
        const char* key;
        SettingType type;
    } expected[] = {
        {"Setup", "OutputDir", SettingType::Text},
        {"Setup", "Snapshot", SettingType::Text},
        {"Setup", "SoundFile", SettingType::Text},
        {"Setup", "Snapshot_count", SettingType::Integer},
        {"Setup", "Snapshot_format", SettingType::Integer},
        {"Setup", "ThreadMode", SettingType::Integer},
        {"Setup", "Sound", SettingType::Boolean},
        {"Setup", "ClipMode", SettingType::Boolean},
        {"Setup", "Update", SettingType::Boolean},
        {"Setup", "Autoupdate", SettingType::Integer},
        {"Setup", "Date", SettingType::Text},
        {"Setup", "Date_count", SettingType::Integer},
        {"ProFiles", "Default", SettingType::Integer},
        {"ProFiles", "Recent_1", SettingType::Integer},
        {"ProFiles", "Recent_2", SettingType::Integer},
        {"ProFiles", "Recent_3", SettingType::Integer},
        {"ProFiles", "Recent_4", SettingType::Integer},
        {"ProFiles", "Recent_5", SettingType::Integer},
        {"ProFiles", "Recent_6", SettingType::Integer},
        {"ProFiles", "Recent_7", SettingType::Integer},
        {"ProFiles", "Recent_8", SettingType::Integer},
        {"ProFiles", "Recent_9", SettingType::Integer},
        {"ProFiles", "Recent_10", SettingType::Integer},
        {"LastClick", "Root", SettingType::Text},
        {"LastClick", "Subitem", SettingType::Integer},
        {"Links", "HomePage", SettingType::Text},
        {"Links", "ProductPage", SettingType::Text},
        {"Links", "Email", SettingType::Text},
        {"Links", "UpdateServer", SettingType::Text},
        {"Links", "UpdateKey", SettingType::Text},
        {"Window", "Left", SettingType::Integer},
        {"Window", "Top", SettingType::Integer},
        {"Window", "Width", SettingType::Integer},
        {"Window", "Height", SettingType::Integer},
        {"Window", "Maximized", SettingType::Boolean},
        {"Desktop", "Appearance", SettingType::Integer},
        {"Desktop", "LastFolder", SettingType::Text},
        {"Conversion", "Simultaneous", SettingType::Integer},
    };
    auto table = keys::all();
    // Fatal on purpose: the loop runs over the table's size and uses the same index on the
    // expected rows, which would be read past their end if the table were longer.
    ASSERT_EQ(table.size(), std::size(expected));
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_STREQ(table[i]->section, expected[i].section) << i;
        EXPECT_STREQ(table[i]->key, expected[i].key) << i;
        EXPECT_EQ(table[i]->type, expected[i].type) << expected[i].key;
    }
    for (int slot = 1; slot <= keys::RecentSlots; ++slot) {
        // Twelve Setup keys take indexes 0 to 11 and Default takes 12, so slot 1 is entry 13 and
        // slot 10 is entry 22. Comparing addresses shows that Recent() hands out the table's own
        // entries and not copies.
        EXPECT_EQ(&keys::Recent(slot), table[12 + slot]) << slot;
    }
}

TEST(SettingKeys, RecentSlotsAreOneToTen) {
    // The values just outside the range 1 to 10, and a negative one, must throw instead of
    // reaching a neighbouring key: by position in the table, slot 0 would be Default and slot 11
    // Root.
    for (int slot : {0, -1, 11}) {
        EXPECT_THROW(keys::Recent(slot), std::out_of_range) << slot;
    }
}

// HOME and XDG_CONFIG_HOME pointed at a folder of the test's own for as long as it
// lives; the desktop's folder names are read from there.
class DesktopFolders : public ::testing::Test {
protected:
    DesktopFolders() {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            // The value is copied into a string at once, since the pointer from getenv may become
            // invalid with the setenv calls below. An empty optional records that the variable was
            // not set, which is different from set but empty.
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("HOME", (dir / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "home" / "config").c_str(), 1);
        fs::create_directories(dir / "home" / "config");
    }
    // Puts the environment back for the tests that follow in the same process. A variable that did
    // not exist before is removed again and not left behind as an empty string.
    ~DesktopFolders() override {
        for (const auto& [name, value] : saved) {
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
        }
    }
    std::string home() const { return (dir / "home").string(); }

    TempDir dir;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST_F(DesktopFolders, TheDesktopsFoldersAsUserDirsNamesThem) {
    // No user-dirs.dirs: the usual names under the home folder.
    EXPECT_EQ(xdg_user_dir("VIDEOS", "Videos"), home() + "/Videos");
    write_file(dir / "home" / "config" / "user-dirs.dirs",
               "# written by xdg-user-dirs-update\n"
               "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
               "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n"
               "  XDG_PICTURES_DIR=\"/srv/photos/\"\n"
               "XDG_MUSIC_DIR=Music\n"); // neither form: ignored
    // The first argument picks the XDG_..._DIR line and the second is the folder name used when
    // there is no usable line. $HOME is replaced by the home folder, leading blanks are accepted,
    // and the final slash of "/srv/photos/" is dropped.
    EXPECT_EQ(xdg_user_dir("VIDEOS", "Videos"), home() + "/Filme");
    EXPECT_EQ(xdg_user_dir("PICTURES", "Pictures"), "/srv/photos");
    EXPECT_EQ(xdg_user_dir("MUSIC", "Music"), home() + "/Music");
    EXPECT_EQ(xdg_user_dir("DOCUMENTS", "Documents"), home() + "/Documents");
}

TEST_F(DesktopFolders, InstalledAndPortableProgramsConvertIntoTheirOwnPlaces) {
    write_file(dir / "home" / "config" / "user-dirs.dirs",
               "XDG_VIDEOS_DIR=\"$HOME/Vids\"\nXDG_PICTURES_DIR=\"$HOME/Pics\"\n");
    // Either sign is enough to count as installed: an uninstall list beside the program, or a
    // program folder that cannot be written to. Installed programs use the desktop's folders with
    // "Movara" added, here home/Vids/Movara, and a portable one uses its own folder.
    const struct {
        const char* name;
        bool uninstall_list; // scripts/install leaves one beside the program
        bool read_only;      // a system-wide install
        std::string output, snapshot;
    } cases[] = {
        {"portable", false, false, "portable/Output", "portable/Snapshot"},
        {"user install", true, false, "home/Vids/Movara", "home/Pics/Movara"},
        {"system install", false, true, "home/Vids/Movara", "home/Pics/Movara"},
    };
    for (const auto& c : cases) {
        const fs::path program = dir / c.name;
        fs::create_directories(program);
        if (c.uninstall_list) {
            write_file(program / "Uninstall.txt", "Movara Uninstall\n");
        }
        if (c.read_only) {
            fs::permissions(program, fs::perms::owner_write, fs::perm_options::remove);
        }
        // Root may write in spite of the missing permission, so the folder would look portable.
        // The skip ends the whole test, but the read-only case is the last row, so the other two
        // have been checked by then.
        if (c.read_only && access(program.c_str(), W_OK) == 0) {
            GTEST_SKIP() << "run as root: a read-only folder is still writable";
        }
        const AppPaths paths = AppPaths::for_program_dir(program.string());
        Settings settings(paths);
        EXPECT_EQ(settings.text(keys::OutputDir), (dir / c.output).string()) << c.name;
        EXPECT_EQ(settings.text(keys::Snapshot), (dir / c.snapshot).string()) << c.name;
        EXPECT_EQ(is_installed_program_dir(program.string()), c.uninstall_list || c.read_only);
        // Nothing is made before it is used.
        EXPECT_FALSE(fs::exists(dir / "home" / "Vids")) << c.name;
        fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
    }
}

TEST_F(DesktopFolders, TheAddDialogsOpenWhereTheUserWasLast) {
    // The program gets a temporary folder outside the redirected home, so its Setup.ini cannot get
    // in the way of the folders being looked up there.
    TempDir program;
    const AppPaths paths = AppPaths::for_program_dir(program.path().string());
    Settings settings(paths);
    // Nothing remembered, no Videos folder: the home folder.
    EXPECT_EQ(dialog_start_folder(settings), home());
    fs::create_directories(dir / "home" / "Videos");
    EXPECT_EQ(dialog_start_folder(settings), home() + "/Videos");
    const fs::path holiday = dir / "home" / "holiday";
    fs::create_directories(holiday);
    remember_dialog_folder(settings, holiday.string());
    // Reading through a new Settings object shows that the folder was written to the file and will
    // be known at the next start.
    EXPECT_EQ(Settings(paths).text(keys::LastFolder), holiday.string());
    EXPECT_EQ(dialog_start_folder(settings), holiday.string());
    // A folder that has gone since is not offered.
    fs::remove(holiday);
    // The existence check happens on each call, so once the remembered folder is deleted the
    // choice falls back to Videos, which was created above, and not straight to the home folder.
    EXPECT_EQ(dialog_start_folder(settings), home() + "/Videos");
}

} // namespace
} // namespace movara
