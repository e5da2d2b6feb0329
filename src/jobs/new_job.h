#pragma once
// A new job from what the prober found in a source file: the one way both the window's
// job list and movara-convert make a job before giving it a profile.

#include "base/job_record.h"

#include <cstdint>
#include <string>
#include <vector>

namespace movara {

namespace media {
class Prober;
}

// What the prober found in a source file.
struct SourceFacts {
    std::string path;
    int64_t duration_us = 0;
    bool has_audio = false;
    bool has_video = false;
    int32_t width = -1; // -1 without a video stream
    int32_t height = -1;
    double sample_aspect = 1; // pixel width over height
    std::vector<SourceSoundTrack> sound_tracks;
};

// The facts of `path`, which `prober` has open.
SourceFacts source_facts(const media::Prober& prober, const std::string& path);

// A fresh job for the file: no profile yet ("---"), volume untouched, its output named
// after the source.
TTree job_from_source(const SourceFacts& facts, int32_t job_id);

} // namespace movara
