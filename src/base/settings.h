#pragma once
// The keys of Setup.ini and typed access to them. Nothing is cached: every read and
// every write opens the file, does its one key and closes it again, so a value is on
// disk the moment it changes and nothing needs saving on exit.

#include "base/app_paths.h"
#include "base/ini_file.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace movara {

enum class SettingType { Text, Integer, Boolean };

// One key of Setup.ini with its type and default. Text keys that name a file or folder
// take their default from the program's paths (`path_default`); all other text keys
// use `default_text`. Integer and boolean keys use `default_integer` (booleans: 0/1).
struct SettingKey {
    const char* section;
    const char* key;
    SettingType type;
    const char* default_text = "";
    int64_t default_integer = 0;
    std::string (AppPaths::*path_default)() const = nullptr;
};

namespace keys {
// Section "Setup"
extern const SettingKey OutputDir;
extern const SettingKey Snapshot;
extern const SettingKey SoundFile;
extern const SettingKey Snapshot_count;
extern const SettingKey Snapshot_format;
extern const SettingKey ThreadMode;
extern const SettingKey Sound;
extern const SettingKey ClipMode;
extern const SettingKey Update;
extern const SettingKey Autoupdate;
extern const SettingKey Date;
extern const SettingKey Date_count;
// Section "ProFiles"
extern const SettingKey Default;
// "Recent_1" .. "Recent_10"; slot 1 is the most recent. -1 marks an empty slot.
const SettingKey& Recent(int slot);
inline constexpr int RecentSlots = 10;
// Section "LastClick"
extern const SettingKey Root;
extern const SettingKey Subitem;
// Section "Links": the vendor's addresses behind the Help menu and the about window.
extern const SettingKey HomePage;
extern const SettingKey ProductPage;
extern const SettingKey Email;        // the support address, without "mailto:"
extern const SettingKey UpdateServer; // where the update list is fetched from
extern const SettingKey UpdateKey;    // test builds only: replaces the built-in update keys
// Section "Window": where the main window was, in its normal (not maximised) state, and
// whether it was maximised. Written when the window closes.
extern const SettingKey WindowLeft;
extern const SettingKey WindowTop;
extern const SettingKey WindowWidth; // 0: nothing remembered yet
extern const SettingKey WindowHeight;
extern const SettingKey WindowMaximized;
// Section "Desktop": how the program fits the desktop it runs on.
extern const SettingKey Appearance; // 0 follow the desktop, 1 light, 2 dark
extern const SettingKey LastFolder; // where the add dialogs open; "" = the user's videos
// Section "Conversion": how many files the window's run converts at once; 0 lets the
// program choose (Automatic).
extern const SettingKey Simultaneous;

// Every key of Setup.ini, in the order of the sections above.
std::span<const SettingKey* const> all();
// The integer and boolean keys, for telling a damaged file.
std::vector<IniNumberKey> number_keys();
} // namespace keys

// Typed access to Setup.ini in the settings folder of `paths`. A missing file, section
// or key, or a value that does not read as the key's type, gives the key's default.
// Writes create the file and the section as needed; a write that fails (read-only
// folder) is not reported to the user, so the setters only return whether it worked.
class Settings {
public:
    explicit Settings(AppPaths paths);

    std::string text(const SettingKey& key) const;
    int64_t integer(const SettingKey& key) const;
    bool boolean(const SettingKey& key) const;

    bool set_text(const SettingKey& key, const std::string& value);
    bool set_integer(const SettingKey& key, int64_t value);
    bool set_boolean(const SettingKey& key, bool value);

    // The key's default for this installation (path defaults resolved).
    std::string default_text(const SettingKey& key) const;

    const AppPaths& paths() const { return paths_; }

private:
    AppPaths paths_;
};

// The output folder that `OutputDir` names, or the default output folder when the
// stored value cannot be one: empty or blank, relative (there is no meaningful
// working folder for a desktop program), or an existing file that is no folder. A
// folder that does not exist yet is kept: the run creates it.
std::string usable_output_dir(const Settings& settings);

// The folder the Add Files and Add Folder dialogs open in: the one used last while it
// is still there, else the desktop's Videos folder, else the home folder.
std::string dialog_start_folder(const Settings& settings);
// Remembers `folder` (a chosen folder, or the folder of the first chosen file).
void remember_dialog_folder(Settings& settings, const std::string& folder);

} // namespace movara
