#pragma once
// User profiles: User.ini beside the settings, sections "Save_1" (newest) to "Save_20",
// appended to the profile table at start-up and listed under "User Defined".

#include "base/format.h"
#include "base/ini_file.h"
#include "base/job_record.h"

#include <string>
#include <vector>

namespace movara {

inline constexpr int kUserProfileSlots = 20;
inline constexpr int kUserCategory = 4;

// One section of User.ini as it is stored; missing keys read as -1 or empty.
struct UserProfileRecord {
    int32_t Index = -1; // the built-in profile it was derived from; -1 = empty slot
    std::string Name;
    int32_t categoryid = -1;
    int32_t Width = -1;
    int32_t Height = -1;
    int32_t Video_Bitrate = -1;
    double Frame_Rate = -1;
    int32_t Sample_Rate = -1;
    int32_t Audio_Bitrate = -1;
    int32_t Channels = -1;
    int32_t Interpolation = -1;
    int32_t ResizeStyle = -1;
    int32_t Zoom = -1;
    std::string AudioEncoder;
    std::string VideoEncoder;
    int32_t Norm = -1;
    int32_t Formate = -1;
    // Ours, after the others: "Default" or "All"; empty when the key is missing.
    std::string SoundTracks;
    int32_t Subtitles = -1; // keys of Movara's own: missing in older files, read as "none"
    int32_t BurnSubtitles = -1;
};

// A profile item of "User Defined" as a save rebuilds it.
struct UserProfileItem {
    std::string Name;
    int entry = -1; // its ProfileTable index
};

// The keys of every slot that hold numbers, for telling a damaged file.
std::vector<IniNumberKey> user_ini_number_keys();

// Section `slot` (1..20) of the User.ini at `ini_path`, or of one already read.
UserProfileRecord read_user_profile(const std::string& ini_path, int slot);
UserProfileRecord read_user_profile(const IniSnapshot& ini, int slot);

// Appends one table entry per used slot, in slot order: a copy of the built-in profile
// it was derived from when `Index` names one (0..last_built_in), an empty entry
// otherwise, then the stored name, category and settings. Returns the table entry of
// each slot 1..20 (element 0 = slot 1; -1 = an empty slot). A missing file holds no
// user profiles.
std::vector<int> load_user_profiles(const std::string& ini_path, TProfileTable& table,
                                    int last_built_in);
// The same from a User.ini already read.
std::vector<int> load_user_profiles(const IniSnapshot& ini, TProfileTable& table,
                                    int last_built_in);

// Stores `job`'s settings as `name` in Save_1, moving every section down one slot (the
// old Save_20 is lost), appends the table entry (a copy of the job's profile with the
// name, category 4 and the job's settings) and shifts `slot_entries` likewise. The job
// itself is not changed. Returns the new entry's index, or -1 when User.ini could not
// be written (nothing then changes).
int save_user_profile(const std::string& ini_path, TProfileTable& table,
                      std::vector<int>& slot_entries, const TTree& job, const std::string& name);

// The items of "User Defined" after a save: every used section in slot order, with
// the entry its slot holds (a section whose slot holds no entry is left out).
std::vector<UserProfileItem> user_profile_items(const std::string& ini_path,
                                                const std::vector<int>& slot_entries);

} // namespace movara
