// A damaged settings file: the lines the reading cannot use are found, the file is
// mended without them (the damaged one kept beside it), the user is told once, and
// every key reads afterwards as it read before.

#include "app/startup.h"
#include "base/app_paths.h"
#include "base/ini_file.h"
#include "base/settings.h"
#include "profiles/user_profiles.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace movara {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// One row of the table below: the bytes of a settings file and what inspect_ini_file must report
// for them. The contents are a std::string because some rows hold NUL bytes, which would end a
// plain C string early.
struct InspectCase {
    const char* name;
    std::string file;
    int bad_lines;
    std::string mended; // empty when nothing is bad
};

TEST(SettingsDamage, FindsTheLinesTheReadingCannotUse) {
    // Only the keys listed here are checked as numbers. The third value lets a key hold a real:
    // Frame_Rate=29.97 passes, while 29,97 does not, and Sound=yes fails as an integer. OutputDir
    // is not listed, so /v is accepted as plain text.
    const std::vector<IniNumberKey> numbers = {{"Setup", "Sound", false},
                                               {"Save_1", "Frame_Rate", true}};
    // Rows with a NUL inside a literal pass its length, since the constructor without one stops at
    // the first NUL. The length must follow any edit of the text: 23 is 8 for the section line, 12
    // for OutputDir=/v, two NULs and the newline.
    const std::vector<InspectCase> cases = {
        {"whole", "[Setup]\r\nSound=1\r\n; a note\r\n# Key=1\r\n\r\nOutputDir=/v\r\n", 0, ""},
        {"with a byte order mark", "\xEF\xBB\xBF[Setup]\nSound=0x1\n", 0, ""},
        {"a line of NUL bytes", "[Setup]\nSound=1\n" + std::string(40, '\0') + "\n", 1,
         "[Setup]\nSound=1\n"},
        {"a key with NUL bytes", std::string("[Setup]\nOutputDir=/v\0\0\n", 23) + "Sound=1\n", 1,
         "[Setup]\nSound=1\n"},
        {"text that is no key", "[Setup]\nSound=1\nthis is not a key\n", 1, "[Setup]\nSound=1\n"},
        {"a key before any section", "Sound=1\n[Setup]\n", 1, "[Setup]\n"},
        {"a section never closed", "[Setup]\n[ProFiles\nDefault=3\n", 1, "[Setup]\nDefault=3\n"},
        {"a key without a name", "[Setup]\n=3\n", 1, "[Setup]\n"},
        {"a number that is none", "[Setup]\nSound=yes\nOutputDir=/v\n", 1,
         "[Setup]\nOutputDir=/v\n"},
        {"a real that is none", "[Save_1]\nFrame_Rate=29,97\n", 1, "[Save_1]\n"},
        {"a real number key", "[Save_1]\nFrame_Rate=29.97\n", 0, ""},
        // Only the first key of a name in the first section of a name is ever read.
        {"a later duplicate", "[Setup]\nSound=1\nSound=yes\n[setup]\nSound=no\n", 0, ""},
        // Once a bad line goes, the next line of its name is the one read.
        {"bad duplicates behind a bad key", "[Setup]\nSound=yes\nSound=no\nSound=1\n", 2,
         "[Setup]\nSound=1\n"},
        {"a key with NUL bytes between bad numbers",
         std::string("[Setup]\nSound=yes\nSound=1\0\nSound=no\nSound=2\n", 44), 3,
         "[Setup]\nSound=2\n"},
        {"cut off in the middle of a key", "[Setup]\nOutputDir=/v\nSou", 1,
         "[Setup]\nOutputDir=/v\n"},
    };
    TempDir dir;
    for (const InspectCase& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / "Setup.ini", c.file);
        const IniDamage damage = inspect_ini_file((dir / "Setup.ini").string(), numbers);
        EXPECT_FALSE(damage.unreadable);
        EXPECT_EQ(damage.bad_lines, c.bad_lines);
        // A single bad line is enough to make the file count as damaged.
        EXPECT_EQ(damage.damaged(), c.bad_lines > 0);
        // For a whole file the mended text is empty, not a copy of the file, so damaged() has to
        // be asked before mended is written anywhere.
        EXPECT_EQ(damage.mended, c.mended);
    }
}

TEST(SettingsDamage, AMissingFileIsWholeAndAnUnreadableOneIsNot) {
    TempDir dir;
    // No file at all is the normal state before the first setting is saved, so it must not count
    // as damage.
    EXPECT_FALSE(inspect_ini_file((dir / "Setup.ini").string(), {}).damaged());
    // A directory under the file's name fails to read even for root, who would get past a file
    // with its permissions removed.
    fs::create_directory(dir / "Setup.ini"); // opens, but cannot be read
    const IniDamage damage = inspect_ini_file((dir / "Setup.ini").string(), {});
    EXPECT_TRUE(damage.unreadable);
    // Damage has two causes, bad lines or a failed read, and damaged() covers both.
    EXPECT_TRUE(damage.damaged());
}

// Every key of Setup.ini as the settings read it.
std::vector<std::string> every_setting(const Settings& settings) {
    std::vector<std::string> values;
    for (const SettingKey* key : keys::all()) {
        // Booleans go through integer() as well. The values keep the order of the key table, so
        // two results can be compared as whole vectors.
        values.push_back(key->type == SettingType::Text ? settings.text(*key)
                                                        : std::to_string(settings.integer(*key)));
    }
    return values;
}

TEST(SettingsDamage, ADamagedFileIsMendedAndReportedOnce) {
    TempDir dir;
    const AppPaths paths = AppPaths::for_program_dir(dir.path().string());
    // What a power cut leaves: the end of the file overwritten with zeros, plus a
    // number key that lost its digits.
    const std::string damaged = "[Setup]\nOutputDir=/videos/out\nSound=\nThreadMode=2\n"
                                "[ProFiles]\nDefault=5\nRecent_1=1" +
                                std::string(300, '\0');
    write_file(paths.setup_ini(), damaged);
    // This file is whole. It must add no message of its own, which is why one message is expected
    // below although two files are looked over.
    write_file(paths.user_ini(), "[Save_1]\nIndex=3\nName=Mine\nWidth=320\n");
    const Settings settings(paths);
    // Taken before the mending, while the bad lines are still in the file. The same Settings
    // object is asked again afterwards and must then read the mended file.
    const std::vector<std::string> before = every_setting(settings);

    const std::vector<std::string> messages = mend_settings_files(paths);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(paths.setup_ini()), std::string::npos) << messages[0];
    // The two lines are Sound=, which has no digits, and Recent_1=1 with the 300 zeros behind it.
    // The zeros have no newline before them, so they belong to that line and do not count as a
    // third.
    EXPECT_NE(messages[0].find("2 lines could not be read"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(paths.setup_ini() + ".damaged"), std::string::npos);
    // The copy keeps every byte, the trailing zeros included.
    EXPECT_EQ(read_file(paths.setup_ini() + ".damaged"), damaged);
    EXPECT_EQ(read_file(paths.setup_ini()),
              "[Setup]\nOutputDir=/videos/out\nThreadMode=2\n[ProFiles]\nDefault=5\n");
    // Dropping a bad line changes no value, because an unusable number already read as the key's
    // default, just as a missing key does.
    EXPECT_EQ(every_setting(settings), before);
    // Comparing before with after would also pass if both had fallen back to defaults. These two
    // values differ from their defaults, so they show that the good lines are really read.
    EXPECT_EQ(settings.text(keys::OutputDir), "/videos/out");
    EXPECT_EQ(settings.integer(keys::Default), 5);

    // Told once: the next start finds the file whole.
    EXPECT_TRUE(mend_settings_files(paths).empty());
}

TEST(SettingsDamage, UserProfilesAreLookedOverToo) {
    TempDir dir;
    const AppPaths paths = AppPaths::for_program_dir(dir.path().string());
    // One bad number in each section: Width=abc and Frame_Rate=2997e, whose exponent has no
    // digits.
    write_file(paths.user_ini(),
               "[Save_1]\nIndex=3\nName=Mine\nWidth=abc\n[Save_2]\nIndex=4\nFrame_Rate=2997e\n");
    const UserProfileRecord first = read_user_profile(paths.user_ini(), 1);
    const UserProfileRecord second = read_user_profile(paths.user_ini(), 2);

    const std::vector<std::string> messages = mend_settings_files(paths);
    // Messages are counted per file, not per line or section: two bad lines give one message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(paths.user_ini()), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("2 lines"), std::string::npos) << messages[0];
    EXPECT_EQ(read_file(paths.user_ini()), "[Save_1]\nIndex=3\nName=Mine\n[Save_2]\nIndex=4\n");
    const UserProfileRecord first_after = read_user_profile(paths.user_ini(), 1);
    EXPECT_EQ(first_after.Name, first.Name);
    // The Width line is gone by now, so this compares a missing key with the unusable abc read
    // earlier.
    EXPECT_EQ(first_after.Width, first.Width);
    EXPECT_EQ(read_user_profile(paths.user_ini(), 2).Frame_Rate, second.Frame_Rate);
}

TEST(SettingsDamage, AnUnreadableFileIsReportedAndLeftAlone) {
    TempDir dir;
    const AppPaths paths = AppPaths::for_program_dir(dir.path().string());
    fs::create_directory(paths.setup_ini());
    const std::vector<std::string> messages = mend_settings_files(paths);
    // Setup.ini is the only entry in the folder. The missing user file counts as whole and adds no
    // message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be read"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("default settings"), std::string::npos) << messages[0];
    // With nothing readable there is no mended text to write, so the entry stays in place and no
    // .damaged copy appears.
    EXPECT_TRUE(fs::is_directory(paths.setup_ini()));
    EXPECT_FALSE(fs::exists(paths.setup_ini() + ".damaged"));
}

} // namespace
} // namespace movara
