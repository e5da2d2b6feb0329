/*
 * Copies the settings that a job, a snapshot and a profile have in common, and resets the job
 * values that lie outside this set.
 */
#include "profiles/settings_snapshot.h"

#include "profiles/apply_profile.h"

namespace movara {

namespace {

// The fields the snapshot and the profile share with the job, copied from any of them.
template <class From, class To> void copy_settings(const From& from, To& to) {
    // The three types are tied together only by equal field names. A new setting must be added to
    // each of them and to this list, or Cancel and Default will leave it unchanged.
    to.Width = from.Width;
    to.Height = from.Height;
    to.VideoBitrate = from.VideoBitrate;
    to.FrameRate = from.FrameRate;
    to.SampleRate = from.SampleRate;
    to.AudioBitrate = from.AudioBitrate;
    to.Channels = from.Channels;
    to.Interpolation = from.Interpolation;
    to.ResizeStyle = from.ResizeStyle;
    to.Zoom = from.Zoom;
    to.AudioEncoder = from.AudioEncoder;
    to.VideoEncoder = from.VideoEncoder;
    to.Norm = from.Norm;
    to.Formate = from.Formate;
}

void reset_extras(TTree& job) {
    job.AspectRatio = "Auto";
    job.AudioVolume = -1;
    // The estimate reads the job's own bit rates, so callers must copy the settings before this
    // runs.
    job.EstimatedSizeText = EstimateOutputSize(job, job.VideoBitrate, job.AudioBitrate);
}

} // namespace

SettingsSnapshot take_snapshot(const TTree& job) {
    SettingsSnapshot snapshot;
    copy_settings(job, snapshot);
    return snapshot;
}

void restore_snapshot(const SettingsSnapshot& snapshot, TTree& job) {
    copy_settings(snapshot, job);
    reset_extras(job);
}

void reset_to_profile(const TFormat& profile, TTree& job) {
    copy_settings(profile, job);
    reset_extras(job);
}

bool can_save_as(const TTree& job, int last_built_in) {
    // With 40 as the last built-in index, 0 to 40 qualify, while 41 and -1 do not.
    return job.ProfileIndex >= 0 && job.ProfileIndex <= last_built_in;
}

} // namespace movara
