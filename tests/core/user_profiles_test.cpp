/*
 * Follows a job's settings into a named user profile and back. A save puts the profile in the
 * first section of User.ini, moves the older sections and their slots down by one, and appends an
 * entry to the table in memory, so entries keep their index while slots change. Loading reads the
 * sections in order and appends an entry for each used one, filling in from the built-in profile
 * it was based on. The fixture's tests each start with a fresh folder, table and slots; the last
 * test runs the whole creation sequence on a copy of the real catalogue.
 */
#include "profiles/user_profiles.h"

#include "app/startup.h"
#include "base/app_state.h"
#include "base/ini_file.h"
#include "job_list_fixture.h"
#include "platform/media_library.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace movara {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::small_profile_table;
using test::TempDir;
using test::write_file;

class UserProfilesTest : public ::testing::Test {
protected:
    // Entry 0 gets values that can be recognised later, and a category other than the 4 a saved
    // profile receives, so inherited and replaced fields can be told apart.
    UserProfilesTest() : table(small_profile_table()) {
        table[0].Description = "Video for players";
        table[0].IconName = "ICONMP4";
        table[0].Category = 2;
        table[1].Category = 1;
    }

    // A job that uses built-in profile `profile` with some settings of its own.
    TTree job_with(int profile, double frame_rate = 25) const {
        // The fields set here are what a save should carry over. The frame rate is a parameter so
        // that one profile can be followed through later saves by its value.
        TTree job;
        job.ProfileIndex = profile;
        job.ProfileName = table[static_cast<std::size_t>(profile)].Name;
        job.Width = 640;
        job.Height = 480;
        job.VideoBitrate = 1024000;
        job.FrameRate = frame_rate;
        job.SampleRate = 48000;
        job.AudioBitrate = 96000;
        job.Channels = 6;
        job.Interpolation = 1;
        job.ResizeStyle = 2;
        job.Zoom = 3;
        job.AudioEncoder = "ac3";
        job.VideoEncoder = "libx264";
        job.Norm = 1;
        job.Formate = 2;
        job.Subtitles = kSubtitlesKeep;
        job.BurnSubtitles = 2;
        job.AspectRatio = "16:9";
        job.AudioVolume = 200;
        return job;
    }

    // Returns the new entry's index in the table, or -1 on failure. The fixture's table and slots
    // are both updated, so the order of calls within a test matters.
    int save(const std::string& name, double frame_rate = 25) {
        return save_user_profile(ini(), table, slots, job_with(0, frame_rate), name);
    }
    // The file does not exist until a test saves or writes it.
    std::string ini() const { return (dir / "User.ini").string(); }

    TempDir dir;
    TProfileTable table;
    // Slot k holds the table index of the profile in section Save_(k+1), or -1 when unused. The
    // round brackets matter: braces would make a vector of two numbers instead of
    // kUserProfileSlots times -1.
    std::vector<int> slots = std::vector<int>(kUserProfileSlots, -1);
    // The size of the small table, hence the index the first saved or loaded profile gets: 2.
    static constexpr int kBuiltIns = 2;
};

TEST_F(UserProfilesTest, SavingWritesSave1WithItsKeysInOrderAndAllTwentySections) {
    const int index = save("My Video");
    ASSERT_EQ(index, kBuiltIns);
    const std::string text = read_file(dir / "User.ini");
    const char* keys[] = {"Index",         "Name",          "categoryid",    "Width",
                          "Height",        "Video_Bitrate", "Frame_Rate",    "Sample_Rate",
                          "Audio_Bitrate", "Channels",      "Interpolation", "ResizeStyle",
                          "Zoom",          "AudioEncoder",  "VideoEncoder",  "Norm",
                          "Formate",       "SoundTracks",   "Subtitles",     "BurnSubtitles"};
    const std::size_t section = text.find("[Save_1]");
    ASSERT_NE(section, std::string::npos);
    std::size_t at = section;
    for (const char* key : keys) {
        // The line break before and the "=" after keep a key from matching inside a longer one, as
        // "Name" or "Width" otherwise might.
        const std::size_t next = text.find(std::string("\n") + key + "=", at);
        ASSERT_NE(next, std::string::npos) << key;
        EXPECT_GT(next, at) << key;
        // Going on from just past the line break found makes the loop check the order as well: a
        // key that stands earlier than its predecessor is not found there.
        at = next + 1;
    }
    for (int n = 2; n <= kUserProfileSlots; ++n) {
        EXPECT_EQ(read_user_profile(ini(), n).Index, -1) << n;
        // A missing key also reads as -1, so the Index check alone would pass if the section were
        // absent; this one looks for its header.
        EXPECT_NE(text.find("[Save_" + std::to_string(n) + "]"), std::string::npos) << n;
    }
    const UserProfileRecord r = read_user_profile(ini(), 1);
    // The index of the base profile, not the new entry's, which is 2.
    EXPECT_EQ(r.Index, 0);
    EXPECT_EQ(r.Name, "My Video");
    EXPECT_EQ(r.categoryid, 4);
    EXPECT_EQ(r.Width, 640);
    EXPECT_EQ(r.Height, 480);
    EXPECT_EQ(r.Video_Bitrate, 1024000);
    EXPECT_EQ(r.Sample_Rate, 48000);
    EXPECT_EQ(r.Audio_Bitrate, 96000);
    EXPECT_EQ(r.Channels, 6);
    EXPECT_EQ(r.Interpolation, 1);
    EXPECT_EQ(r.ResizeStyle, 2);
    EXPECT_EQ(r.Zoom, 3);
    EXPECT_EQ(r.AudioEncoder, "ac3");
    EXPECT_EQ(r.VideoEncoder, "libx264");
    EXPECT_EQ(r.Norm, 1);
    EXPECT_EQ(r.Formate, 2);
    EXPECT_EQ(r.Subtitles, kSubtitlesKeep);
    EXPECT_EQ(r.BurnSubtitles, 2);

    // The appended entry keeps the base profile's extension, icon, description and
    // lists, and takes the name, category and the job's settings.
    const TFormat& entry = table[static_cast<std::size_t>(index)];
    EXPECT_EQ(entry.Name, "My Video");
    EXPECT_EQ(entry.Category, 4);
    EXPECT_EQ(entry.OutputExt, ".mp4");
    EXPECT_EQ(entry.IconName, "ICONMP4");
    EXPECT_EQ(entry.Description, "Video for players");
    EXPECT_EQ(entry.SizeList, table[0].SizeList);
    EXPECT_EQ(entry.Width, 640);
    EXPECT_EQ(entry.Channels, 6);
    EXPECT_EQ(entry.VideoEncoder, "libx264");
    // The newest profile takes slot 0.
    EXPECT_EQ(slots[0], index);
}

TEST_F(UserProfilesTest, SavesShiftSectionsAndSlotsAndEqualNamesBothStay) {
    const int first = save("Same");
    const int second = save("Same");
    const int third = save("Other");
    // The saves return 2, 3 and 4, and the slots then read 4, 3, 2: the entries stay put while the
    // slots move.
    EXPECT_EQ(slots[0], third);
    EXPECT_EQ(slots[1], second);
    EXPECT_EQ(slots[2], first);
    EXPECT_EQ(slots[3], -1);
    // The names come from the file and the entries from the slots, which is how two profiles
    // called "Same" are told apart.
    const auto items = user_profile_items(ini(), slots);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Name, "Other");
    EXPECT_EQ(items[0].entry, third);
    EXPECT_EQ(items[1].Name, "Same");
    EXPECT_EQ(items[1].entry, second);
    EXPECT_EQ(items[2].Name, "Same");
    EXPECT_EQ(items[2].entry, first);
    EXPECT_EQ(table.size(), static_cast<std::size_t>(kBuiltIns + 3));
}

TEST_F(UserProfilesTest, TheTwentyFirstSaveDropsTheOldestAndRealsSurviveTheShifts) {
    // Twenty more saves follow, one more than P1 can be moved down before it falls off the end.
    save("P1", 29.97);
    for (int i = 2; i <= 21; ++i) {
        save("P" + std::to_string(i));
    }
    const auto items = user_profile_items(ini(), slots);
    ASSERT_EQ(items.size(), 20u);
    EXPECT_EQ(items.front().Name, "P21");
    EXPECT_EQ(items.back().Name, "P2");
    // The line break in the search text keeps P10 to P19 from counting as P1.
    EXPECT_EQ(read_file(dir / "User.ini").find("Name=P1\n"), std::string::npos);
    // The dropped profile's entry stays in the table for this run.
    EXPECT_EQ(table[kBuiltIns].Name, "P1");
    // The table now has 23 entries though there are 20 slots, so its size says nothing about the
    // number of stored profiles.
    EXPECT_EQ(table.size(), static_cast<std::size_t>(kBuiltIns + 21));

    // A second file with slots of its own, because the first one's 29.97 went with P1.
    TempDir other;
    write_file(other / "User.ini", "");
    std::vector<int> one_slot(kUserProfileSlots, -1);
    save_user_profile((other / "User.ini").string(), table, one_slot, job_with(0, 29.97), "Film");
    for (int i = 0; i < 6; ++i) {
        save_user_profile((other / "User.ini").string(), table, one_slot, job_with(0), "x");
    }
    // Six saves after it move "Film" from section 1 to section 7, rewriting its frame rate on the
    // way.
    EXPECT_DOUBLE_EQ(read_user_profile((other / "User.ini").string(), 7).Frame_Rate, 29.97);
    // Checks the text as well: a value written as 29.969999 would not match.
    EXPECT_NE(read_file(other / "User.ini").find("Frame_Rate=29.97"), std::string::npos);
}

TEST_F(UserProfilesTest, LoadingAppendsOneEntryPerUsedSlotInSlotOrder) {
    save("Oldest", 29.97);
    save("Newest");
    // A new table, as after a restart: what was saved can now come from the file alone.
    TProfileTable fresh = small_profile_table();
    fresh[0].IconName = "ICONMP4";
    // The last argument is the index of the last built-in profile, here 1, not their number.
    const auto loaded = load_user_profiles(ini(), fresh, kBuiltIns - 1);
    ASSERT_EQ(fresh.size(), static_cast<std::size_t>(kBuiltIns + 2));
    EXPECT_EQ(loaded[0], kBuiltIns);
    EXPECT_EQ(loaded[1], kBuiltIns + 1);
    for (std::size_t k = 2; k < loaded.size(); ++k) {
        EXPECT_EQ(loaded[k], -1) << k;
    }
    // Loading follows the sections, newest first, so "Newest" gets index 2, which belonged to
    // "Oldest" while the profiles were being saved.
    EXPECT_EQ(fresh[kBuiltIns].Name, "Newest");
    EXPECT_EQ(fresh[kBuiltIns + 1].Name, "Oldest");
    EXPECT_DOUBLE_EQ(fresh[kBuiltIns + 1].FrameRate, 29.97);
    EXPECT_EQ(fresh[kBuiltIns + 1].Category, 4);
    EXPECT_EQ(fresh[kBuiltIns + 1].OutputExt, ".mp4");
    EXPECT_EQ(fresh[kBuiltIns + 1].IconName, "ICONMP4");
    EXPECT_EQ(fresh[kBuiltIns + 1].Height, 480);
}

TEST_F(UserProfilesTest, AnIndexOutsideTheBuiltInsLoadsFromTheKeysAlone) {
    // Four cases: a base past the end of the table, a section marked unused, a usable base, and a
    // section without an Index key, which counts as unused.
    write_file(dir / "User.ini", "[Save_1]\nIndex=500\nName=Orphan\ncategoryid=4\nWidth=320\n"
                                 "Frame_Rate=12.5\nAudioEncoder=mp2\n"
                                 "[Save_2]\nIndex=-1\nName=Gone\n"
                                 "[Save_3]\nIndex=1\nName=Based\ncategoryid=4\n"
                                 "[Save_4]\nName=NoIndexKey\n");
    const auto loaded = load_user_profiles(ini(), table, kBuiltIns - 1);
    ASSERT_EQ(table.size(), static_cast<std::size_t>(kBuiltIns + 2));
    EXPECT_EQ(loaded[0], kBuiltIns);
    EXPECT_EQ(loaded[1], -1);
    // Skipped sections take no table entry, so section 3 gets index 3, directly after section 1's
    // 2.
    EXPECT_EQ(loaded[2], kBuiltIns + 1);
    EXPECT_EQ(loaded[3], -1);
    const TFormat& orphan = table[kBuiltIns];
    EXPECT_EQ(orphan.Name, "Orphan");
    // With no base to copy from, the fields that have no key in the file stay empty.
    EXPECT_EQ(orphan.OutputExt, "");
    EXPECT_EQ(orphan.SizeList, "");
    EXPECT_EQ(orphan.Width, 320);
    EXPECT_EQ(orphan.Height, -1); // a missing key reads as -1
    EXPECT_DOUBLE_EQ(orphan.FrameRate, 12.5);
    EXPECT_EQ(orphan.AudioEncoder, "mp2");
    EXPECT_EQ(orphan.VideoEncoder, "");
    // Sections older than the subtitle settings: neither kept nor drawn.
    EXPECT_EQ(orphan.Subtitles, -1);
    EXPECT_EQ(orphan.BurnSubtitles, -1);
    const TFormat& based = table[kBuiltIns + 1];
    EXPECT_EQ(based.OutputExt, ".mp3");
    EXPECT_EQ(based.AudioBitrateList, table[1].AudioBitrateList);
    // The keys win over the base even when missing: the bitrate becomes -1, while the list, which
    // is not stored in the section, still comes from the base.
    EXPECT_EQ(based.AudioBitrate, -1);
    EXPECT_DOUBLE_EQ(based.FrameRate, -1);
}

TEST_F(UserProfilesTest, TheSoundTrackChoiceSurvivesShiftsAndOldFilesMeanTheDefault) {
    TTree every = job_with(0);
    every.SoundTracks = SoundTrackChoice::All;
    save_user_profile(ini(), table, slots, every, "Every track");
    EXPECT_EQ(table.back().SoundTracks, SoundTrackChoice::All);
    save("One track");
    // The second save has moved "Every track" to section 2.
    EXPECT_EQ(read_user_profile(ini(), 2).SoundTracks, "All");
    EXPECT_EQ(read_user_profile(ini(), 1).SoundTracks, "Default");

    // A file of before the key, and a value no program wrote.
    TempDir other;
    // No key, an unknown word, and the right word in lower case: the first two load as Default,
    // the third as All.
    write_file(other / "User.ini",
               "[Save_1]\nIndex=0\nName=Old\ncategoryid=4\n"
               "[Save_2]\nIndex=0\nName=Odd\ncategoryid=4\nSoundTracks=Some\n"
               "[Save_3]\nIndex=0\nName=Every\ncategoryid=4\nSoundTracks=all\n");
    TProfileTable fresh = small_profile_table();
    load_user_profiles((other / "User.ini").string(), fresh, kBuiltIns - 1);
    ASSERT_EQ(fresh.size(), static_cast<std::size_t>(kBuiltIns + 3));
    EXPECT_EQ(fresh[kBuiltIns].SoundTracks, SoundTrackChoice::Default);
    EXPECT_EQ(fresh[kBuiltIns + 1].SoundTracks, SoundTrackChoice::Default);
    EXPECT_EQ(fresh[kBuiltIns + 2].SoundTracks, SoundTrackChoice::All);
    // Moving the old sections down writes the key they stand for.
    std::vector<int> other_slots(kUserProfileSlots, -1);
    save_user_profile((other / "User.ini").string(), fresh, other_slots, job_with(0), "New");
    // Section 1 has become section 2 and section 3 section 4, each with its choice written out.
    EXPECT_EQ(read_user_profile((other / "User.ini").string(), 2).SoundTracks, "Default");
    EXPECT_EQ(read_user_profile((other / "User.ini").string(), 4).SoundTracks, "All");
}

TEST_F(UserProfilesTest, NoFileMeansNoUserProfilesAndAFailedSaveChangesNothing) {
    // Nothing has been saved yet, so User.ini is missing: that loads as twenty empty slots, not as
    // an error.
    const auto loaded = load_user_profiles(ini(), table, kBuiltIns - 1);
    EXPECT_EQ(loaded, std::vector<int>(kUserProfileSlots, -1));
    EXPECT_EQ(table.size(), static_cast<std::size_t>(kBuiltIns));

    const std::string unwritable = (dir / "no-such-folder" / "User.ini").string();
    // A caller must test for -1 before using the result as an index. Table and slots are checked
    // too, since an entry without its section would be gone at the next start.
    EXPECT_EQ(save_user_profile(unwritable, table, slots, job_with(0), "x"), -1);
    EXPECT_EQ(table.size(), static_cast<std::size_t>(kBuiltIns));
    EXPECT_EQ(slots, std::vector<int>(kUserProfileSlots, -1));
    // A name the file cannot carry is refused the same way.
    EXPECT_EQ(save_user_profile(ini(), table, slots, job_with(0), "two\nlines"), -1);
    EXPECT_EQ(table.size(), static_cast<std::size_t>(kBuiltIns));
}

// The creation sequence appends the user profiles behind the catalogue, and a stored
// Default that names no profile falls back to the first one.
class CreationSequenceTest : public ::testing::Test {
protected:
    // The temporary folder plays the program folder: the libraries are linked, the catalogue is
    // copied, and the Setup.ini and User.ini written by the test stay out of the real one.
    CreationSequenceTest() {
        fs::create_directory_symlink(test::program_dir() / "LibAV", dir / "LibAV");
        fs::copy_file(test::program_dir() / "format.dat", dir / "format.dat");
        state.paths = AppPaths::for_program_dir(dir.path().string());
    }
    // Declared first and so destroyed last, after the state and the media library that were set up
    // from it.
    TempDir dir;
    AppState state;
    MediaLibrary media;
};

TEST_F(CreationSequenceTest, UserProfilesFollowTheBuiltInsAndBadDefaultsFallBack) {
    write_file(dir / "User.ini", "[Save_1]\nIndex=0\nName=Mine\ncategoryid=4\nWidth=100\n"
                                 "[Save_2]\nIndex=-1\n[Save_3]\nIndex=9999\nName=Lost base\n"
                                 "categoryid=4\n");
    const struct {
        // Kept as text because Setup.ini can hold anything: past the end, negative and not a
        // number must each give profile 0.
        const char* stored;
        int expected;
    } rows[] = {{"1", 1}, {"100000", 0}, {"-3", 0}, {"oops", 0}};
    for (const auto& row : rows) {
        // A fresh state for each row, so that profiles or a default left by the row before cannot
        // satisfy the checks. It also clears the paths, which must therefore be set again.
        state = AppState{};
        state.paths = AppPaths::for_program_dir(dir.path().string());
        write_file(dir / "Setup.ini", std::string("[ProFiles]\nDefault=") + row.stored + "\n");
        ASSERT_TRUE(run_creation_sequence(state, media).ok) << row.stored;
        // Worked out from the loaded catalogue, so the test does not depend on how many profiles
        // format.dat holds.
        const int built_ins = state.profiles.LastBuiltInProfile + 1;
        ASSERT_EQ(state.profiles.ProfileTable.size(), static_cast<std::size_t>(built_ins + 2));
        EXPECT_EQ(state.profiles.ProfileTable[built_ins].Name, "Mine");
        EXPECT_EQ(state.profiles.ProfileTable[built_ins].OutputExt,
                  state.profiles.ProfileTable[0].OutputExt);
        // Index 9999 names no built-in profile, yet the section is still loaded and takes the next
        // entry.
        EXPECT_EQ(state.profiles.ProfileTable[built_ins + 1].Name, "Lost base");
        EXPECT_EQ(state.profiles.UserProfileSlots[0], built_ins);
        EXPECT_EQ(state.profiles.UserProfileSlots[1], -1);
        EXPECT_EQ(state.profiles.UserProfileSlots[2], built_ins + 1);
        EXPECT_EQ(state.profiles.DefaultProfile, row.expected) << row.stored;
        // The caption must follow the profile actually chosen, also when the stored default was
        // rejected.
        EXPECT_EQ(state.profiles.BarCaption, state.profiles.ProfileTable[row.expected].Name)
            << row.stored;
    }
}

} // namespace
} // namespace movara
