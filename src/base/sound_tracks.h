#pragma once
// Where a job's choice of sound tracks holds: which outputs can take every track of
// the source, and which keep the one default track whatever the job says.

#include "base/job_record.h"

#include <string>

namespace movara {

// Matroska, MP4, QuickTime, WebM and MPEG-TS files hold several sound tracks, each
// with its language. Devices play one: a profile that keeps an H.264 profile and
// level, or that writes for Sony's players, keeps one track, and so does a merge
// job, whose members are joined track to track.
bool holds_several_sound_tracks(const TTree& job);

// The job asks for every track and its output can hold them.
inline bool writes_every_sound_track(const TTree& job) {
    return job.SoundTracks == SoundTrackChoice::All && holds_several_sound_tracks(job);
}

// A track as the dialogs list it: "eng, aac, stereo, default"; "no language" for an
// untagged one.
std::string sound_track_text(const SourceSoundTrack& track);

// The job's sound tracks as the settings dialog lists them, one a line and numbered
// from 1 ("1: eng, aac, stereo, default"), or a line that says why there are none.
std::string sound_track_list(const TTree& job);

} // namespace movara
