/*
 * Decides from a job's profile and output extension whether several sound tracks can be written,
 * and puts the source's tracks into words for display. The decision does not look at the tracks
 * themselves, so it can hold for a source with one track or none.
 */
#include "base/sound_tracks.h"

#include "base/ascii_text.h"

#include <string_view>

namespace movara {

bool holds_several_sound_tracks(const TTree& job) {
    // Tested before the extension, since a device profile may also write .mp4. The kind must match
    // whole, trailing blank included, while PSP or PS3 may stand anywhere in the name.
    if (job.IsMerge || !job.H264ProfileLevel.empty() || job.ProfileKind == "PS3 " ||
        job.ProfileName.find("PSP") != std::string::npos ||
        job.ProfileName.find("PS3") != std::string::npos) {
        return false;
    }
    for (const std::string_view ext : {".mkv", ".mp4", ".mov", ".webm", ".ts"}) {
        if (same_text_ignoring_case(job.OutputExt, ext)) {
            return true;
        }
    }
    return false;
}

std::string sound_track_text(const SourceSoundTrack& track) {
    std::string text = track.language.empty() ? "no language" : track.language;
    if (!track.codec.empty()) {
        text += ", " + track.codec;
    }
    // Zero channels adds nothing to the text; a count without a name of its own, such as 4, gives
    // "4 channels".
    switch (track.channels) {
    case 0:
        break;
    case 1:
        text += ", mono";
        break;
    case 2:
        text += ", stereo";
        break;
    case 6:
        text += ", 5.1";
        break;
    case 8:
        text += ", 7.1";
        break;
    default:
        text += ", " + std::to_string(track.channels) + " channels";
        break;
    }
    if (track.is_default) {
        text += ", default";
    }
    return text;
}

std::string sound_track_list(const TTree& job) {
    if (job.IsMerge) {
        return "A merge writes one sound track: each member's default one.";
    }
    if (job.SourceSoundTracks.empty()) {
        // The empty string means that the job has sound but no tracks are listed for it.
        return job.HasAudio ? "" : "The source has no sound.";
    }
    std::string text;
    int number = 0;
    for (const SourceSoundTrack& track : job.SourceSoundTracks) {
        if (!text.empty()) {
            text += '\n';
        }
        text += std::to_string(++number) + ": " + sound_track_text(track);
    }
    return text;
}

} // namespace movara
