#pragma once
// What the profile settings dialog keeps and restores of the job it shows.

#include "base/format.h"
#include "base/job_record.h"

#include <cstdint>
#include <string>

namespace movara {

// The job's settings when the dialog became active.
using SettingsSnapshot = OutputSettings;

SettingsSnapshot take_snapshot(const TTree& job);

// "Cancel": the snapshot back into the job, automatic aspect ratio, the source's
// volume, and the size estimate from the restored bit rates.
void restore_snapshot(const SettingsSnapshot& snapshot, TTree& job);

// "Default": the profile's settings (not its name, kind or extension) into the job,
// automatic aspect ratio, the source's volume, and the size estimate.
void reset_to_profile(const TFormat& profile, TTree& job);

// A user profile cannot be the base of another one: only a job with a built-in
// profile can be saved.
bool can_save_as(const TTree& job, int last_built_in);

} // namespace movara
