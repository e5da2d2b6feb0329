#pragma once
// The user's preferences as live values: what the preferences dialog shows and what
// the run, the snapshot and the update check read at the moment they need it, also
// while the dialog is closed. Every change is written to Setup.ini at once; the copy
// taken when the dialog opens is what Cancel puts back. GUI thread only.

#include "base/look.h"
#include "base/settings.h"

#include <cstdint>
#include <functional>
#include <string>

namespace movara {

// Texts of the lists, in index order.
inline constexpr const char* kAfterDoneItems[] = {
    "No Action",        "Exit",     "Open Destination Folder", "Exit and Open Destinaltion Folder",
    "Restart Computer", "Shut Down"};
inline constexpr const char* kPriorityItems[] = {"Idle",   "Lowest", "Lower",
                                                 "Normal", "Higher", "Highest"};
inline constexpr const char* kSnapshotFormatItems[] = {"JPEG (High Quality)",
                                                       "Windows Bitmap BMP",
                                                       "Tagged Graphics TGA",
                                                       "Tagged Image File Format TIFF",
                                                       "Graphics Interchange Format GIF ",
                                                       "Portable Network Graphic PNG"};
inline constexpr const char* kUpdateIntervalItems[] = {"Every Day", "Every Week", "Every Month"};

// Ours: how many files a run converts at once. 0 is "Automatic" (the run chooses from
// the machine and the queue when it starts); 1 is one after another.
inline constexpr const char* kSimultaneousCaption = "Simultaneous conversions:";
inline constexpr const char* kSimultaneousAutomatic = "Automatic";
inline constexpr int kMostSimultaneous = 64;
// How many fixed counts the list offers on a machine of `cores`: every count up to the
// cores, at least 8, and a stored count beyond that (a Setup.ini from a larger machine).
inline int simultaneous_offered(int cores, int stored) {
    const int offered = cores > 8 ? cores : 8;
    const int most = offered > stored ? offered : stored;
    return most < kMostSimultaneous ? most : kMostSimultaneous;
}

// The values Cancel restores; the snapshot count is not among them.
struct tsave {
    int AfterDoneIndex = 0;
    int PriorityIndex = 3;
    std::string SnapshotFolder;
    int SnapshotFormatIndex = 0;
    std::string SoundFile;
    bool PlaySound = true;
    bool ClipAccuracy = true;
    bool AutoUpdate = true;
    int UpdateIntervalIndex = 1;
    int AppearanceIndex = 0; // ours: kAppearanceItems
    int Simultaneous = 0;    // ours: 0 Automatic, else 1..kMostSimultaneous
    bool operator==(const tsave&) const = default;
};

class Preferences {
public:
    // Reads every value from Setup.ini, defaults for missing keys.
    explicit Preferences(const AppPaths& paths);

    int after_done() const { return values_.AfterDoneIndex; }
    int priority() const { return values_.PriorityIndex; }
    const std::string& snapshot_folder() const { return values_.SnapshotFolder; }
    int snapshot_format() const { return values_.SnapshotFormatIndex; }
    int64_t snapshot_count() const { return snapshot_count_; }
    bool play_sound() const { return values_.PlaySound; }
    const std::string& sound_file() const { return values_.SoundFile; }
    bool clip_accuracy() const { return values_.ClipAccuracy; }
    bool auto_update() const { return values_.AutoUpdate; }
    int update_interval() const { return values_.UpdateIntervalIndex; }
    // The snapshot folder "Default" gives (the program's own, made on first use).
    std::string default_snapshot_folder() const { return settings_.default_text(keys::Snapshot); }
    Appearance appearance() const { return static_cast<Appearance>(values_.AppearanceIndex); }
    // 0 for Automatic.
    int simultaneous() const { return values_.Simultaneous; }

    // Each setter changes one value and, when it differs, writes its key (the
    // after-done choice is not stored) and tells `changed`. Indexes out of their
    // list's range are refused.
    void set_after_done(int index);
    void set_priority(int index);
    void set_snapshot_folder(const std::string& folder);
    void set_snapshot_format(int index);
    void set_snapshot_count(int64_t count);
    void set_play_sound(bool on);
    void set_sound_file(const std::string& file);
    void set_clip_accuracy(bool accuracy);
    void set_auto_update(bool on);
    void set_update_interval(int index);
    void set_appearance(int index);
    // 0 (Automatic) to kMostSimultaneous.
    void set_simultaneous(int count);

    // The sound file field and its browse button follow the sound box; the interval
    // list follows the update box.
    bool sound_file_enabled() const { return values_.PlaySound; }
    bool update_interval_enabled() const { return values_.AutoUpdate; }

    // The dialog became active: remember the values for Cancel.
    void Activate() { saved_ = values_; }
    // Cancel: every value back as it was at activation, each written again.
    void Cancel() { assign(saved_); }
    // "Default": the table's defaults, each written; the snapshot count stays.
    void Default();
    const tsave& values() const { return values_; }
    const tsave& saved() const { return saved_; }

    // Told after any value changed (the dialog refreshes its controls).
    std::function<void()> changed;
    // Told when the after-done choice changed (the menu mirror follows it).
    std::function<void(int index)> after_done_changed;
    // Told when the appearance changed (the windows take the scheme at once).
    std::function<void(Appearance appearance)> appearance_changed;

private:
    void assign(const tsave& values);
    void notify();

    Settings settings_;
    tsave values_;
    tsave saved_;
    int64_t snapshot_count_ = 0;
};

} // namespace movara
