/*
 * Copies a job's output settings as one block to and from a snapshot or a profile, resetting
 * aspect ratio, volume and size estimate after each copy into a job.
 */
#include "profiles/settings_snapshot.h"

#include "profiles/apply_profile.h"

namespace movara {

namespace {

void reset_extras(TTree& job) {
    job.AspectRatio = "Auto";
    job.AudioVolume = -1;
    // Uses the job's bit rates, so the settings must be copied in first.
    job.EstimatedSizeText = EstimateOutputSize(job, job.VideoBitrate, job.AudioBitrate);
}

} // namespace

SettingsSnapshot take_snapshot(const TTree& job) {
    return job.output_settings();
}

void restore_snapshot(const SettingsSnapshot& snapshot, TTree& job) {
    job.output_settings() = snapshot;
    reset_extras(job);
}

void reset_to_profile(const TFormat& profile, TTree& job) {
    job.output_settings() = profile.output_settings();
    reset_extras(job);
}

bool can_save_as(const TTree& job, int last_built_in) {
    return job.ProfileIndex >= 0 && job.ProfileIndex <= last_built_in;
}

} // namespace movara
