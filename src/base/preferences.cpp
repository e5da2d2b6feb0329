/*
 * Holds the user's preferences in values_ and hands each accepted change on to settings_. The
 * constructor loads them; after that each setter drops a value that is out of range or unchanged,
 * stores the new one, passes it to settings_ and calls the callbacks last, so that a handler finds
 * the new value in place. assign and Default send a whole set through the same setters. Two values
 * differ: the after-done choice never reaches settings_, and snapshot_count_ lives outside
 * values_, so assign and Default leave it alone.
 */
#include "base/preferences.h"

#include <iterator>

namespace movara {

namespace {

// N comes from the array itself, so a longer item list widens the accepted range without a change
// here.
template <std::size_t N> bool in_list(int index, const char* const (&)[N]) {
    return index >= 0 && index < static_cast<int>(N);
}

// A stored index out of its list counts as missing.
template <std::size_t N>
int stored_index(const Settings& settings, const SettingKey& key, const char* const (&)[N]) {
    // Tested in 64 bits before it is narrowed; otherwise a stored 4294967297 could turn into index
    // 1.
    const int64_t value = settings.integer(key);
    return value >= 0 && value < static_cast<int64_t>(N) ? static_cast<int>(value)
                                                         : static_cast<int>(key.default_integer);
}

} // namespace

// Fills the members directly and not through the setters, so loading writes nothing back and calls
// no callback. AfterDoneIndex is not read and keeps its initial value.
Preferences::Preferences(const AppPaths& paths) : settings_(paths) {
    values_.PriorityIndex = stored_index(settings_, keys::ThreadMode, kPriorityItems);
    values_.SnapshotFolder = settings_.text(keys::Snapshot);
    values_.SnapshotFormatIndex =
        stored_index(settings_, keys::Snapshot_format, kSnapshotFormatItems);
    snapshot_count_ = settings_.integer(keys::Snapshot_count);
    values_.PlaySound = settings_.boolean(keys::Sound);
    values_.SoundFile = settings_.text(keys::SoundFile);
    values_.ClipAccuracy = settings_.boolean(keys::ClipMode);
    values_.AutoUpdate = settings_.boolean(keys::Update);
    values_.UpdateIntervalIndex = stored_index(settings_, keys::Autoupdate, kUpdateIntervalItems);
    values_.AppearanceIndex = stored_index(settings_, keys::Appearance, kAppearanceItems);
    // A count the list cannot hold reads as Automatic.
    const int64_t simultaneous = settings_.integer(keys::Simultaneous);
    values_.Simultaneous =
        simultaneous >= 0 && simultaneous <= kMostSimultaneous ? static_cast<int>(simultaneous) : 0;
    // Copied last, so saved_ holds the loaded values with the replacements for bad ones already
    // made.
    saved_ = values_;
}

void Preferences::notify() {
    if (changed) {
        changed();
    }
}

// Lasts only as long as this object, since nothing is passed to settings_. The specific callback
// runs before the general one.
void Preferences::set_after_done(int index) {
    if (!in_list(index, kAfterDoneItems) || index == values_.AfterDoneIndex) {
        return;
    }
    values_.AfterDoneIndex = index;
    if (after_done_changed) {
        after_done_changed(index);
    }
    notify();
}

// The test for an unchanged index also ends a loop: a handler of `changed` that sets the same
// index again returns here.
void Preferences::set_priority(int index) {
    if (!in_list(index, kPriorityItems) || index == values_.PriorityIndex) {
        return;
    }
    values_.PriorityIndex = index;
    settings_.set_integer(keys::ThreadMode, index);
    notify();
}

void Preferences::set_snapshot_folder(const std::string& folder) {
    if (folder == values_.SnapshotFolder) {
        return;
    }
    values_.SnapshotFolder = folder;
    settings_.set_text(keys::Snapshot, folder);
    notify();
}

void Preferences::set_snapshot_format(int index) {
    if (!in_list(index, kSnapshotFormatItems) || index == values_.SnapshotFormatIndex) {
        return;
    }
    values_.SnapshotFormatIndex = index;
    settings_.set_integer(keys::Snapshot_format, index);
    notify();
}

void Preferences::set_snapshot_count(int64_t count) {
    if (count == snapshot_count_) {
        return;
    }
    snapshot_count_ = count;
    settings_.set_integer(keys::Snapshot_count, count);
    notify();
}

void Preferences::set_play_sound(bool on) {
    if (on == values_.PlaySound) {
        return;
    }
    values_.PlaySound = on;
    settings_.set_boolean(keys::Sound, on);
    notify();
}

void Preferences::set_sound_file(const std::string& file) {
    if (file == values_.SoundFile) {
        return;
    }
    values_.SoundFile = file;
    settings_.set_text(keys::SoundFile, file);
    notify();
}

void Preferences::set_clip_accuracy(bool accuracy) {
    if (accuracy == values_.ClipAccuracy) {
        return;
    }
    values_.ClipAccuracy = accuracy;
    settings_.set_boolean(keys::ClipMode, accuracy);
    notify();
}

// The switch is stored under keys::Update, while the interval in set_update_interval goes to
// keys::Autoupdate; the two are easily mixed up.
void Preferences::set_auto_update(bool on) {
    if (on == values_.AutoUpdate) {
        return;
    }
    values_.AutoUpdate = on;
    settings_.set_boolean(keys::Update, on);
    notify();
}

void Preferences::set_update_interval(int index) {
    if (!in_list(index, kUpdateIntervalItems) || index == values_.UpdateIntervalIndex) {
        return;
    }
    values_.UpdateIntervalIndex = index;
    settings_.set_integer(keys::Autoupdate, index);
    notify();
}

void Preferences::set_appearance(int index) {
    if (!in_list(index, kAppearanceItems) || index == values_.AppearanceIndex) {
        return;
    }
    values_.AppearanceIndex = index;
    settings_.set_integer(keys::Appearance, index);
    // Runs after the index is stored and before `changed`, so what appearance_changed does is
    // finished when the general handlers run.
    if (appearance_changed) {
        appearance_changed(appearance());
    }
    notify();
}

// 0 is allowed and means Automatic. kMostSimultaneous itself is a valid count, unlike a list's
// size, which is one past its last index.
void Preferences::set_simultaneous(int count) {
    if (count < 0 || count > kMostSimultaneous || count == values_.Simultaneous) {
        return;
    }
    values_.Simultaneous = count;
    settings_.set_integer(keys::Simultaneous, count);
    notify();
}

// Only fields that differ are written, and each of them calls `changed` once: two new values mean
// two calls, the first while the second field is still old. An index out of range leaves its own
// field as it was, and the rest are still taken.
void Preferences::assign(const tsave& v) {
    set_after_done(v.AfterDoneIndex);
    set_priority(v.PriorityIndex);
    set_snapshot_folder(v.SnapshotFolder);
    set_snapshot_format(v.SnapshotFormatIndex);
    set_sound_file(v.SoundFile);
    set_play_sound(v.PlaySound);
    set_clip_accuracy(v.ClipAccuracy);
    set_auto_update(v.AutoUpdate);
    set_update_interval(v.UpdateIntervalIndex);
    set_appearance(v.AppearanceIndex);
    set_simultaneous(v.Simultaneous);
}

// Apart from the two texts asked of settings_, the values are tsave's own initial ones, whereas
// loading falls back on the defaults in the keys. Whoever changes a default has to keep both in
// step.
void Preferences::Default() {
    tsave d;
    d.SnapshotFolder = settings_.default_text(keys::Snapshot);
    d.SoundFile = settings_.default_text(keys::SoundFile);
    assign(d);
}

} // namespace movara
