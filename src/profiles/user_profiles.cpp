/*
 * Stores user profiles in numbered sections of an ini file and appends them as entries to the
 * profile table. Slot 1 holds the newest; a save moves the others down by one and drops the last.
 * A single list of keys drives reading, writing and both conversions between the stored record and
 * the settings, so these cannot drift apart. A vector with one element per slot says which table
 * entry belongs to it, -1 for none. Loading creates that vector, saving shifts it in step with the
 * file, and the menu list is made from both.
 */
#include "profiles/user_profiles.h"

#include "base/ini_file.h"
#include "base/number_text.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <type_traits>

namespace movara {

namespace {

std::string section_name(int slot) {
    return "Save_" + std::to_string(slot);
}

// Bit rates and the sample rate are 32-bit in the file; a value beyond that range
// keeps its sign and saturates rather than wrapping into a different rate.
int32_t to_int32(int64_t value) {
    // For example 3000000000 becomes 2147483647, where a plain cast would give a negative rate.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// One setting of a section: its key, and where it lives in the stored record and in
// the settings of a job or profile. The stored record is 32-bit where the file is.
struct SettingKey {
    // Kept as a bare pointer, also inside the readers, so it has to outlive the list of keys;
    // string literals do.
    const char* key;
    // The four functions are the four directions: `text` from record to file, `read` from file to
    // record, `store` from settings to record, `load` from record to settings.
    std::function<std::string(const UserProfileRecord&)> text;
    std::function<void(const IniSnapshot&, const std::string&, UserProfileRecord&)> read;
    std::function<void(const OutputSettings&, UserProfileRecord&)> store;
    std::function<void(const UserProfileRecord&, OutputSettings&)> load;
};

// Picks the conversions at compile time from the types of the two members. The sound track choice
// is tested first because it is stored as text and would otherwise end up in the plain string
// case, which cannot assign text to the choice.
template <class Setting, class Stored>
SettingKey setting_key(const char* key, Setting OutputSettings::*setting,
                       Stored UserProfileRecord::*stored) {
    SettingKey k{key, {}, {}, {}, {}};
    if constexpr (std::is_same_v<Setting, SoundTrackChoice>) {
        // Files written before the key existed, and any text but "All", mean the
        // default track.
        auto choice = [stored](const UserProfileRecord& r) {
            return sound_tracks_named(r.*stored).value_or(SoundTrackChoice::Default);
        };
        k.text = [choice](const UserProfileRecord& r) {
            return std::string(sound_tracks_text(choice(r)));
        };
        k.read = [key, stored](const IniSnapshot& ini, const std::string& s, UserProfileRecord& r) {
            // The text is kept as found and interpreted only by `choice`. When the section is
            // written again, an unknown word is therefore replaced by the text for the default
            // track.
            r.*stored = ini.read_string(s, key, "");
        };
        k.store = [setting, stored](const OutputSettings& o, UserProfileRecord& r) {
            r.*stored = sound_tracks_text(o.*setting);
        };
        k.load = [setting, choice](const UserProfileRecord& r, OutputSettings& o) {
            o.*setting = choice(r);
        };
    } else if constexpr (std::is_same_v<Stored, std::string>) {
        k.text = [stored](const UserProfileRecord& r) { return r.*stored; };
        k.read = [key, stored](const IniSnapshot& ini, const std::string& s, UserProfileRecord& r) {
            r.*stored = ini.read_string(s, key, "");
        };
        k.store = [setting, stored](const OutputSettings& o, UserProfileRecord& r) {
            r.*stored = o.*setting;
        };
    } else if constexpr (std::is_same_v<Stored, double>) {
        k.text = [stored](const UserProfileRecord& r) { return real_text(r.*stored); };
        k.read = [key, stored](const IniSnapshot& ini, const std::string& s, UserProfileRecord& r) {
            r.*stored = ini.read_real(s, key, -1);
        };
        k.store = [setting, stored](const OutputSettings& o, UserProfileRecord& r) {
            r.*stored = o.*setting;
        };
    } else {
        k.text = [stored](const UserProfileRecord& r) { return std::to_string(r.*stored); };
        k.read = [key, stored](const IniSnapshot& ini, const std::string& s, UserProfileRecord& r) {
            // A missing key gives -1, the same as a stored -1; the record does not tell them
            // apart.
            r.*stored = to_int32(ini.read_int(s, key, -1));
        };
        k.store = [setting, stored](const OutputSettings& o, UserProfileRecord& r) {
            r.*stored = to_int32(o.*setting);
        };
    }
    // The sound track choice has set its own `load` above; all other settings are copied straight
    // across.
    if constexpr (!std::is_same_v<Setting, SoundTrackChoice>) {
        k.load = [setting, stored](const UserProfileRecord& r, OutputSettings& o) {
            o.*setting = r.*stored;
        };
    }
    return k;
}

// The settings' keys, in the order they are written after Index, Name and categoryid.
const std::vector<SettingKey>& setting_keys() {
    using O = OutputSettings;
    using R = UserProfileRecord;
    // Built on the first call and then shared. A setting added here takes part in loading, saving
    // and moving without further code, but one stored as text must also be excluded by name in
    // user_ini_number_keys.
    static const std::vector<SettingKey> keys{
        setting_key("Width", &O::Width, &R::Width),
        setting_key("Height", &O::Height, &R::Height),
        setting_key("Video_Bitrate", &O::VideoBitrate, &R::Video_Bitrate),
        setting_key("Frame_Rate", &O::FrameRate, &R::Frame_Rate),
        setting_key("Sample_Rate", &O::SampleRate, &R::Sample_Rate),
        setting_key("Audio_Bitrate", &O::AudioBitrate, &R::Audio_Bitrate),
        setting_key("Channels", &O::Channels, &R::Channels),
        setting_key("Interpolation", &O::Interpolation, &R::Interpolation),
        setting_key("ResizeStyle", &O::ResizeStyle, &R::ResizeStyle),
        setting_key("Zoom", &O::Zoom, &R::Zoom),
        setting_key("AudioEncoder", &O::AudioEncoder, &R::AudioEncoder),
        setting_key("VideoEncoder", &O::VideoEncoder, &R::VideoEncoder),
        setting_key("Norm", &O::Norm, &R::Norm),
        setting_key("Formate", &O::Formate, &R::Formate),
        setting_key("SoundTracks", &O::SoundTracks, &R::SoundTracks),
        setting_key("Subtitles", &O::Subtitles, &R::Subtitles),
        setting_key("BurnSubtitles", &O::BurnSubtitles, &R::BurnSubtitles),
    };
    return keys;
}

// The keys of one section, in the order they are written.
std::vector<IniValue> section_values(int slot, const UserProfileRecord& r) {
    const std::string s = section_name(slot);
    std::vector<IniValue> values{{s, "Index", std::to_string(r.Index)},
                                 {s, "Name", r.Name},
                                 {s, "categoryid", std::to_string(r.categoryid)}};
    for (const SettingKey& k : setting_keys()) {
        values.push_back({s, k.key, k.text(r)});
    }
    return values;
}

UserProfileRecord record_of(const TTree& job, const std::string& name) {
    UserProfileRecord r;
    // The index of the profile the job was using, which serves as the base when the section is
    // loaded, not the place the new profile itself gets.
    r.Index = job.ProfileIndex;
    r.Name = name;
    r.categoryid = kUserCategory;
    for (const SettingKey& k : setting_keys()) {
        k.store(job.output_settings(), r);
    }
    return r;
}

// The entry a user profile starts from: its base profile when that is a built-in one,
// otherwise an empty entry that only the stored keys fill.
TFormat base_entry(const TProfileTable& table, int index, int last_built_in) {
    // The base supplies whatever the file does not store. With 99 as the last built-in profile, an
    // index of -1 or 100 gives the empty entry; the test against the table's size keeps the access
    // inside it.
    if (index >= 0 && index <= last_built_in && index < static_cast<int>(table.size())) {
        return table[static_cast<std::size_t>(index)];
    }
    return {};
}

void set_settings(TFormat& entry, const UserProfileRecord& r) {
    entry.Name = r.Name;
    entry.Category = r.categoryid;
    // Every key is loaded, including those the section lacked: they arrive as -1 or empty text and
    // replace the base profile's value.
    for (const SettingKey& k : setting_keys()) {
        k.load(r, entry.output_settings());
    }
}

// One section from a single reading of the file: moving twenty sections reads 340 keys,
// and opening the file for each of them made a save take seconds.
UserProfileRecord read_slot(const IniSnapshot& ini, int slot) {
    const std::string s = section_name(slot);
    UserProfileRecord r;
    // -1 marks an empty slot, and a section that does not exist reads the same way.
    r.Index = to_int32(ini.read_int(s, "Index", -1));
    r.Name = ini.read_string(s, "Name", "");
    r.categoryid = to_int32(ini.read_int(s, "categoryid", -1));
    for (const SettingKey& k : setting_keys()) {
        k.read(ini, s, r);
    }
    return r;
}

} // namespace

std::vector<IniNumberKey> user_ini_number_keys() {
    std::vector<IniNumberKey> keys;
    for (int slot = 1; slot <= kUserProfileSlots; ++slot) {
        // An empty record is enough, since only the section and key names are used and the values
        // are ignored.
        for (const IniValue& v : section_values(slot, UserProfileRecord{})) {
            const bool text = v.key == "Name" || v.key == "AudioEncoder" ||
                              v.key == "VideoEncoder" || v.key == "SoundTracks";
            if (!text) {
                // The last field is true for Frame_Rate alone and false for the other numeric
                // keys.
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

// Appends to the table, so it belongs after the built-in profiles are in place, and a second call
// on the same table would add the profiles again.
std::vector<int> load_user_profiles(const IniSnapshot& ini, TProfileTable& table,
                                    int last_built_in) {
    std::vector<int> slots(kUserProfileSlots, -1);
    for (int n = 1; n <= kUserProfileSlots; ++n) {
        const UserProfileRecord r = read_slot(ini, n);
        if (r.Index == -1) {
            continue;
        }
        TFormat entry = base_entry(table, r.Index, last_built_in);
        set_settings(entry, r);
        table.push_back(std::move(entry));
        // Slots count from 1, the vector from 0. With 100 built-in entries and slots 1 and 3 in
        // use, the result starts 100, -1, 101 and the rest is -1.
        slots[static_cast<std::size_t>(n - 1)] = static_cast<int>(table.size()) - 1;
    }
    return slots;
}

int save_user_profile(const std::string& ini_path, TProfileTable& table,
                      std::vector<int>& slot_entries, const TTree& job, const std::string& name) {
    // Every section moves down one slot, Save_19 first; all reads see the file as it
    // was, which is what moving from the bottom up amounts to.
    std::vector<IniValue> values;
    // One reading, taken before anything is written, serves all the moves below.
    const IniSnapshot ini(ini_path);
    // Starts at the last slot but one, so the content of the last slot is never read and is
    // overwritten. Empty slots move down as well, with their Index of -1, so gaps between profiles
    // are kept.
    for (int n = kUserProfileSlots - 1; n >= 1; --n) {
        const auto moved = section_values(n + 1, read_slot(ini, n));
        values.insert(values.end(), moved.begin(), moved.end());
    }
    const UserProfileRecord saved = record_of(job, name);
    const auto first = section_values(1, saved);
    values.insert(values.end(), first.begin(), first.end());
    // All sections go out in a single call, and the table and slot_entries are touched only after
    // it succeeded. On failure the caller's data is unchanged.
    if (!IniFile(ini_path).write_values(values)) {
        return -1;
    }

    // The limit passed is the table's last entry, not the last built-in one, so any profile index
    // the job holds inside the table serves as the base here.
    TFormat entry = base_entry(table, job.ProfileIndex, static_cast<int>(table.size()) - 1);
    set_settings(entry, saved);
    table.push_back(std::move(entry));
    const int index = static_cast<int>(table.size()) - 1;

    // Brings a shorter vector to full length first, so that the assignment to element 0 has a
    // place to go.
    slot_entries.resize(kUserProfileSlots, -1);
    // Rotating through reverse iterators moves each element one place towards the end and the last
    // one to the front, where the new index replaces it: 100, -1, 101 followed by -1s becomes 102,
    // 100, -1, 101. The dropped slot's entry stays in the table, so the indexes of the others
    // remain valid.
    std::rotate(slot_entries.rbegin(), slot_entries.rbegin() + 1, slot_entries.rend());
    slot_entries[0] = index;
    return index;
}

// Names come from the file and table indexes from slot_entries, so both have to describe the same
// state. The items are in slot order, newest first.
std::vector<UserProfileItem> user_profile_items(const std::string& ini_path,
                                                const std::vector<int>& slot_entries) {
    std::vector<UserProfileItem> items;
    const IniSnapshot ini(ini_path);
    for (int n = 1; n <= kUserProfileSlots; ++n) {
        const UserProfileRecord r = read_slot(ini, n);
        const std::size_t k = static_cast<std::size_t>(n - 1);
        // A slot is listed only if both sides know it: the file has a profile there and the vector
        // reaches that far and holds an entry for it.
        if (r.Index == -1 || k >= slot_entries.size() || slot_entries[k] < 0) {
            continue;
        }
        items.push_back({r.Name, slot_entries[k]});
    }
    return items;
}

} // namespace movara
