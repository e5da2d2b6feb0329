/*
 * Holds the table of Setup.ini's keys with their types and defaults, and reads or writes one key
 * at a time through an IniFile built for that call from the path in paths_. The getters hand the
 * key's default to the reader, so defaults are stated in the table and not at the call; those that
 * are paths are worked out by default_text. The free functions at the end build on the getters and
 * check a stored folder against the file system, because it may be gone or may be no folder.
 * AllKeys repeats the table by address, and number_keys is filtered from it.
 */
#include "base/settings.h"

#include "base/ini_file.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

namespace movara {

namespace keys {

namespace {
constexpr auto Text = SettingType::Text;
constexpr auto Integer = SettingType::Integer;
constexpr auto Boolean = SettingType::Boolean;
} // namespace

// The whole of Setup.ini: section, key, type, default text, default number, path default.
// clang-format off
constinit const SettingKey OutputDir      {"Setup", "OutputDir",       Text,    "", 0, &AppPaths::default_output_dir};
constinit const SettingKey Snapshot       {"Setup", "Snapshot",        Text,    "", 0, &AppPaths::default_snapshot_dir};
constinit const SettingKey SoundFile      {"Setup", "SoundFile",       Text,    "", 0, &AppPaths::default_sound_file};
constinit const SettingKey Snapshot_count {"Setup", "Snapshot_count",  Integer, "", 0};
constinit const SettingKey Snapshot_format{"Setup", "Snapshot_format", Integer, "", 0};  // JPEG
constinit const SettingKey ThreadMode     {"Setup", "ThreadMode",      Integer, "", 3};  // Normal
constinit const SettingKey Sound          {"Setup", "Sound",           Boolean, "", 1};
constinit const SettingKey ClipMode       {"Setup", "ClipMode",        Boolean, "", 1};  // Accuracy
constinit const SettingKey Update         {"Setup", "Update",          Boolean, "", 1};
constinit const SettingKey Autoupdate     {"Setup", "Autoupdate",      Integer, "", 1};  // every week
constinit const SettingKey Date           {"Setup", "Date",            Text,    "2010-02-02", 0};
constinit const SettingKey Date_count     {"Setup", "Date_count",      Integer, "", 0};
constinit const SettingKey Default        {"ProFiles", "Default",      Integer, "", 0};
// Recent_1 sits at index 0, so Recent() shifts slot numbers by one. This array is not declared in
// the header and, being const, stays local to this file; Recent() and all() are the ways to reach
// it.
constinit const SettingKey RecentKeys[RecentSlots] = {
    {"ProFiles", "Recent_1", Integer, "", -1}, {"ProFiles", "Recent_2",  Integer, "", -1},
    {"ProFiles", "Recent_3", Integer, "", -1}, {"ProFiles", "Recent_4",  Integer, "", -1},
    {"ProFiles", "Recent_5", Integer, "", -1}, {"ProFiles", "Recent_6",  Integer, "", -1},
    {"ProFiles", "Recent_7", Integer, "", -1}, {"ProFiles", "Recent_8",  Integer, "", -1},
    {"ProFiles", "Recent_9", Integer, "", -1}, {"ProFiles", "Recent_10", Integer, "", -1},
};
constinit const SettingKey Root           {"LastClick", "Root",        Text,    "", 0};
constinit const SettingKey Subitem        {"LastClick", "Subitem",     Integer, "", -1};
constinit const SettingKey HomePage       {"Links", "HomePage",        Text,    "https://movara.example.org/", 0};
constinit const SettingKey ProductPage    {"Links", "ProductPage",     Text,    "https://movara.example.org/converter/", 0};
constinit const SettingKey Email          {"Links", "Email",           Text,    "support@movara.example.org", 0};
constinit const SettingKey UpdateServer   {"Links", "UpdateServer",    Text,    "https://movara.example.org", 0};
constinit const SettingKey UpdateKey      {"Links", "UpdateKey",       Text,    "", 0};
constinit const SettingKey WindowLeft     {"Window", "Left",           Integer, "", 0};
constinit const SettingKey WindowTop      {"Window", "Top",            Integer, "", 0};
constinit const SettingKey WindowWidth    {"Window", "Width",          Integer, "", 0};
constinit const SettingKey WindowHeight   {"Window", "Height",         Integer, "", 0};
constinit const SettingKey WindowMaximized{"Window", "Maximized",      Boolean, "", 0};
constinit const SettingKey Appearance     {"Desktop", "Appearance",    Integer, "", 0};  // System
constinit const SettingKey LastFolder     {"Desktop", "LastFolder",    Text,    "", 0};
constinit const SettingKey Simultaneous   {"Conversion", "Simultaneous", Integer, "", 0}; // Automatic
// clang-format on

namespace {
// Kept by hand beside the definitions: a key added above but not here still reads and writes, yet
// is missing from all() and so from number_keys().
constinit const SettingKey* const AllKeys[] = {
    &OutputDir,     &Snapshot,      &SoundFile,     &Snapshot_count, &Snapshot_format,
    &ThreadMode,    &Sound,         &ClipMode,      &Update,         &Autoupdate,
    &Date,          &Date_count,    &Default,       &RecentKeys[0],  &RecentKeys[1],
    &RecentKeys[2], &RecentKeys[3], &RecentKeys[4], &RecentKeys[5],  &RecentKeys[6],
    &RecentKeys[7], &RecentKeys[8], &RecentKeys[9], &Root,           &Subitem,
    &HomePage,      &ProductPage,   &Email,         &UpdateServer,   &UpdateKey,
    &WindowLeft,    &WindowTop,     &WindowWidth,   &WindowHeight,   &WindowMaximized,
    &Appearance,    &LastFolder,    &Simultaneous,
};
} // namespace

const SettingKey& Recent(int slot) {
    // Slot 1 gives RecentKeys[0] and slot 10 gives RecentKeys[9]; 0 or 11 throws instead of
    // reading outside the array.
    if (slot < 1 || slot > RecentSlots) {
        throw std::out_of_range("Recent slot " + std::to_string(slot) + " is not 1..10");
    }
    return RecentKeys[slot - 1];
}

std::span<const SettingKey* const> all() {
    return AllKeys;
}

std::vector<IniNumberKey> number_keys() {
    std::vector<IniNumberKey> result;
    for (const SettingKey* key : all()) {
        // Sound (boolean) and ThreadMode (integer) are taken, OutputDir (text) is skipped; the
        // result keeps the order of AllKeys.
        if (key->type != SettingType::Text) {
            result.push_back({key->section, key->key, false});
        }
    }
    return result;
}

} // namespace keys

Settings::Settings(AppPaths paths) : paths_(std::move(paths)) {}

std::string Settings::default_text(const SettingKey& key) const {
    // path_default points to a member function of AppPaths and is called on this object's paths_.
    // OutputDir therefore gives default_output_dir() of this installation, while a number key
    // gives the empty string.
    return key.path_default != nullptr ? (paths_.*key.path_default)() : key.default_text;
}

std::string Settings::text(const SettingKey& key) const {
    // The default is worked out before the read, so a path default's function runs on each call,
    // even when the key is stored.
    return IniFile(paths_.setup_ini()).read_string(key.section, key.key, default_text(key));
}

int64_t Settings::integer(const SettingKey& key) const {
    // The key's type is not checked here or in the other getters and setters; the caller has to
    // pick the one that matches it.
    return IniFile(paths_.setup_ini()).read_int(key.section, key.key, key.default_integer);
}

bool Settings::boolean(const SettingKey& key) const {
    return IniFile(paths_.setup_ini()).read_bool(key.section, key.key, key.default_integer != 0);
}

bool Settings::set_text(const SettingKey& key, const std::string& value) {
    // Writes without comparing with the stored value; a caller that wants to spare the write
    // compares first, as remember_dialog_folder does.
    return IniFile(paths_.setup_ini()).write_string(key.section, key.key, value);
}

bool Settings::set_integer(const SettingKey& key, int64_t value) {
    return IniFile(paths_.setup_ini()).write_int(key.section, key.key, value);
}

std::string usable_output_dir(const Settings& settings) {
    const std::string stored = settings.text(keys::OutputDir);
    const bool blank = stored.find_first_not_of(" \t") == std::string::npos;
    std::error_code ec;
    // The blank test comes first because front() must not be called on an empty string. "videos"
    // and " /videos" fail the slash test, an existing plain file fails is_directory, and a path
    // that does not exist passes. The error_code overloads report trouble through ec instead of
    // throwing.
    const bool usable =
        !blank && stored.front() == '/' &&
        (!std::filesystem::exists(stored, ec) || std::filesystem::is_directory(stored, ec));
    // text() would hand back the stored value that was just rejected, so the default is asked for
    // directly.
    return usable ? stored : settings.default_text(keys::OutputDir);
}

bool Settings::set_boolean(const SettingKey& key, bool value) {
    return IniFile(paths_.setup_ini()).write_bool(key.section, key.key, value);
}

std::string dialog_start_folder(const Settings& settings) {
    std::error_code ec;
    const std::string last = settings.text(keys::LastFolder);
    // LastFolder defaults to the empty string, so a first start falls through to the videos
    // folder, as does a remembered folder that has since been removed.
    if (!last.empty() && last.front() == '/' && std::filesystem::is_directory(last, ec)) {
        return last;
    }
    const std::string videos = xdg_user_dir("VIDEOS", "Videos");
    if (std::filesystem::is_directory(videos, ec)) {
        return videos;
    }
    const std::string home = home_dir();
    // The root folder stands in when no home folder is known, so the caller gets a non-empty path
    // on each way out.
    return home.empty() ? std::string("/") : home;
}

void remember_dialog_folder(Settings& settings, const std::string& folder) {
    // An empty name leaves the remembered folder as it is, and an unchanged one does not cause a
    // write. The result of set_text is dropped: after a failed write the next dialog just starts
    // from the older folder.
    if (!folder.empty() && folder != settings.text(keys::LastFolder)) {
        settings.set_text(keys::LastFolder, folder);
    }
}

} // namespace movara
