/*
 * Stores user profiles in numbered sections of an ini file and mirrors them as entries at the end
 * of the profile table. A UserProfileRecord stands between the two: it is filled from a job or
 * from a section, and set_settings copies it over a base entry. The slot list links both sides,
 * element n - 1 holding the table index of section n or -1. Loading appends entries and builds
 * that list; saving rewrites the sections first and then updates table and list to match.
 */
#include "profiles/user_profiles.h"

#include "base/ini_file.h"
#include "base/number_text.h"

#include <algorithm>
#include <limits>

namespace movara {

namespace {

std::string section_name(int slot) {
    return "Save_" + std::to_string(slot);
}

// Bit rates and the sample rate are 32-bit in the file; a value beyond that range
// keeps its sign and saturates rather than wrapping into a different rate.
int32_t to_int32(int64_t value) {
    // A rate of 3000000000 becomes 2147483647; a plain cast would turn it into -1294967296.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The keys of one section, in the order they are written.
std::vector<IniValue> section_values(int slot, const UserProfileRecord& r) {
    // This list also tells user_ini_number_keys which keys exist, so a key added here must be
    // added to read_slot too, or moving a section would lose its value.
    const std::string s = section_name(slot);
    const auto i = [](int64_t v) { return std::to_string(v); };
    return {{s, "Index", i(r.Index)},
            {s, "Name", r.Name},
            {s, "categoryid", i(r.categoryid)},
            {s, "Width", i(r.Width)},
            {s, "Height", i(r.Height)},
            {s, "Video_Bitrate", i(r.Video_Bitrate)},
            {s, "Frame_Rate", real_text(r.Frame_Rate)},
            {s, "Sample_Rate", i(r.Sample_Rate)},
            {s, "Audio_Bitrate", i(r.Audio_Bitrate)},
            {s, "Channels", i(r.Channels)},
            {s, "Interpolation", i(r.Interpolation)},
            {s, "ResizeStyle", i(r.ResizeStyle)},
            {s, "Zoom", i(r.Zoom)},
            {s, "AudioEncoder", r.AudioEncoder},
            {s, "VideoEncoder", r.VideoEncoder},
            {s, "Norm", i(r.Norm)},
            {s, "Formate", i(r.Formate)}};
}

UserProfileRecord record_of(const TTree& job, const std::string& name) {
    UserProfileRecord r;
    // Index is the place of the profile the job was based on, not of the new entry; loading uses
    // it to find the base entry again.
    r.Index = job.ProfileIndex;
    r.Name = name;
    r.categoryid = kUserCategory;
    r.Width = job.Width;
    r.Height = job.Height;
    r.Video_Bitrate = to_int32(job.VideoBitrate);
    r.Frame_Rate = job.FrameRate;
    r.Sample_Rate = to_int32(job.SampleRate);
    r.Audio_Bitrate = to_int32(job.AudioBitrate);
    r.Channels = job.Channels;
    r.Interpolation = job.Interpolation;
    r.ResizeStyle = job.ResizeStyle;
    r.Zoom = job.Zoom;
    r.AudioEncoder = job.AudioEncoder;
    r.VideoEncoder = job.VideoEncoder;
    r.Norm = job.Norm;
    r.Formate = job.Formate;
    return r;
}

// The entry a user profile starts from: its base profile when that is a built-in one,
// otherwise an empty entry that only the stored keys fill.
TFormat base_entry(const TProfileTable& table, int index, int last_built_in) {
    if (index >= 0 && index <= last_built_in && index < static_cast<int>(table.size())) {
        // The entry is returned by value, so callers can append to the table even if that moves
        // its storage.
        return table[static_cast<std::size_t>(index)];
    }
    return {};
}

// Replaces the settings a record carries and leaves the other fields of the entry as the base
// profile had them.
void set_settings(TFormat& entry, const UserProfileRecord& r) {
    entry.Name = r.Name;
    entry.Category = r.categoryid;
    entry.Width = r.Width;
    entry.Height = r.Height;
    entry.VideoBitrate = r.Video_Bitrate;
    entry.FrameRate = r.Frame_Rate;
    entry.SampleRate = r.Sample_Rate;
    entry.AudioBitrate = r.Audio_Bitrate;
    entry.Channels = r.Channels;
    entry.Interpolation = r.Interpolation;
    entry.ResizeStyle = r.ResizeStyle;
    entry.Zoom = r.Zoom;
    entry.AudioEncoder = r.AudioEncoder;
    entry.VideoEncoder = r.VideoEncoder;
    entry.Norm = r.Norm;
    entry.Formate = r.Formate;
}

// One section from a single reading of the file: moving twenty sections reads 340 keys,
// and opening the file for each of them made a save take seconds.
UserProfileRecord read_slot(const IniSnapshot& ini, int slot) {
    const std::string s = section_name(slot);
    // A missing number reads as -1, so a section that does not exist yields Index -1, the mark of
    // an unused slot.
    const auto i = [&](const char* key) { return to_int32(ini.read_int(s, key, -1)); };
    UserProfileRecord r;
    r.Index = i("Index");
    r.Name = ini.read_string(s, "Name", "");
    r.categoryid = i("categoryid");
    r.Width = i("Width");
    r.Height = i("Height");
    r.Video_Bitrate = i("Video_Bitrate");
    r.Frame_Rate = ini.read_real(s, "Frame_Rate", -1);
    r.Sample_Rate = i("Sample_Rate");
    r.Audio_Bitrate = i("Audio_Bitrate");
    r.Channels = i("Channels");
    r.Interpolation = i("Interpolation");
    r.ResizeStyle = i("ResizeStyle");
    r.Zoom = i("Zoom");
    r.AudioEncoder = ini.read_string(s, "AudioEncoder", "");
    r.VideoEncoder = ini.read_string(s, "VideoEncoder", "");
    r.Norm = i("Norm");
    r.Formate = i("Formate");
    return r;
}

} // namespace

std::vector<IniNumberKey> user_ini_number_keys() {
    std::vector<IniNumberKey> keys;
    for (int slot = 1; slot <= kUserProfileSlots; ++slot) {
        // A default record is enough because only the section and key names are used. Of the 17
        // keys 3 are text, which leaves 14 for each slot.
        for (const IniValue& v : section_values(slot, UserProfileRecord{})) {
            const bool text = v.key == "Name" || v.key == "AudioEncoder" || v.key == "VideoEncoder";
            if (!text) {
                keys.push_back({v.section, v.key, v.key == "Frame_Rate"});
            }
        }
    }
    return keys;
}

UserProfileRecord read_user_profile(const std::string& ini_path, int slot) {
    return read_slot(IniSnapshot(ini_path), slot);
}

UserProfileRecord read_user_profile(const IniSnapshot& ini, int slot) {
    return read_slot(ini, slot);
}

std::vector<int> load_user_profiles(const std::string& ini_path, TProfileTable& table,
                                    int last_built_in) {
    return load_user_profiles(IniSnapshot(ini_path), table, last_built_in);
}

std::vector<int> load_user_profiles(const IniSnapshot& ini, TProfileTable& table,
                                    int last_built_in) {
    std::vector<int> slots(kUserProfileSlots, -1);
    for (int n = 1; n <= kUserProfileSlots; ++n) {
        const UserProfileRecord r = read_slot(ini, n);
        // Unused slots add no table entry, so the indices of later profiles follow without a gap.
        if (r.Index == -1) {
            continue;
        }
        TFormat entry = base_entry(table, r.Index, last_built_in);
        set_settings(entry, r);
        table.push_back(std::move(entry));
        // With 100 entries in the table and only slots 1 and 3 in use, the list starts 100, -1,
        // 101.
        slots[static_cast<std::size_t>(n - 1)] = static_cast<int>(table.size()) - 1;
    }
    return slots;
}

int save_user_profile(const std::string& ini_path, TProfileTable& table,
                      std::vector<int>& slot_entries, const TTree& job, const std::string& name) {
    // Every section moves down one slot, Save_19 first; all reads see the file as it
    // was, which is what moving from the bottom up amounts to.
    std::vector<IniValue> values;
    const IniSnapshot ini(ini_path);
    for (int n = kUserProfileSlots - 1; n >= 1; --n) {
        // The contents of section n are written under the name of section n + 1. An unused section
        // is moved as well and stays unused, since its Index of -1 goes with it. The last section
        // is not read, so its old profile is overwritten.
        const auto moved = section_values(n + 1, read_slot(ini, n));
        values.insert(values.end(), moved.begin(), moved.end());
    }
    const UserProfileRecord saved = record_of(job, name);
    const auto first = section_values(1, saved);
    values.insert(values.end(), first.begin(), first.end());
    // The file is written before anything in memory changes, so a failure leaves the table and the
    // slot list as they were.
    if (!IniFile(ini_path).write_values(values)) {
        return -1;
    }

    TFormat entry = base_entry(table, job.ProfileIndex, static_cast<int>(table.size()) - 1);
    set_settings(entry, saved);
    table.push_back(std::move(entry));
    const int index = static_cast<int>(table.size()) - 1;

    // The list is brought to full length first, because the rotation needs at least one element
    // and must cover the same slots as the file.
    slot_entries.resize(kUserProfileSlots, -1);
    // Rotating right by one moves the last element to the front, where the new index replaces it:
    // 100, 101, -1 at the start becomes 102, 100, 101. The table entry of a profile that drops out
    // stays, so other indices remain valid.
    std::rotate(slot_entries.rbegin(), slot_entries.rbegin() + 1, slot_entries.rend());
    slot_entries[0] = index;
    return index;
}

std::vector<UserProfileItem> user_profile_items(const std::string& ini_path,
                                                const std::vector<int>& slot_entries) {
    std::vector<UserProfileItem> items;
    const IniSnapshot ini(ini_path);
    for (int n = 1; n <= kUserProfileSlots; ++n) {
        const UserProfileRecord r = read_slot(ini, n);
        const std::size_t k = static_cast<std::size_t>(n - 1);
        // The name comes from the file and the index from the list, so a slot is shown only when
        // both know it. The result follows slot order, the latest save first.
        if (r.Index == -1 || k >= slot_entries.size() || slot_entries[k] < 0) {
            continue;
        }
        items.push_back({r.Name, slot_entries[k]});
    }
    return items;
}

} // namespace movara
