/*
 * Copies what an open prober reports into plain values, and builds from such values a job record
 * that has no profile yet. The two steps share nothing but SourceFacts, so the second needs no
 * prober.
 */
#include "jobs/new_job.h"

#include "media/prober.h"

#include <algorithm>

namespace movara {

SourceFacts source_facts(const media::Prober& prober, const std::string& path) {
    SourceFacts facts;
    facts.path = path;
    facts.duration_us = prober.duration_us();
    facts.has_audio = prober.audio_stream_count() > 0;
    facts.has_video = prober.video_stream_count() > 0;
    const media::VideoStreamInfo video = prober.default_video();
    facts.width = video.width;
    facts.height = video.height;
    // A ratio with a zero or negative part is ignored and the default of 1 stays; 64 to 45 gives
    // about 1.42.
    if (video.sample_aspect_num > 0 && video.sample_aspect_den > 0) {
        facts.sample_aspect =
            static_cast<double>(video.sample_aspect_num) / video.sample_aspect_den;
    }
    for (const media::TrackInfo& track : prober.tracks()) {
        if (track.kind == "audio") {
            facts.sound_tracks.push_back(
                {track.language, track.codec_name, std::max(0, track.channels), track.is_default});
        }
    }
    return facts;
}

TTree job_from_source(const SourceFacts& facts, int32_t job_id) {
    TTree job;
    job.JobId = job_id;
    job.SourceFile = facts.path;
    // "/video/a.mp4" is displayed as "a.mp4"; a path without a slash is used whole.
    const auto slash = facts.path.rfind('/');
    job.DisplayName = slash == std::string::npos ? facts.path : facts.path.substr(slash + 1);
    job.Duration = facts.duration_us;
    job.HasAudio = facts.has_audio;
    job.HasVideo = facts.has_video;
    // Without video the size is forced to -1, whatever the facts hold.
    job.SourceWidth = facts.has_video ? facts.width : -1;
    job.SourceHeight = facts.has_video ? facts.height : -1;
    job.SourceSampleAspect = facts.sample_aspect;
    job.SourceSoundTracks = facts.sound_tracks;
    job.ProfileName = kNoProfileText;
    job.EstimatedSizeText = kNoProfileText;
    job.State = JobState::NoProfile;
    job.ProfileIndex = -1;
    job.AudioVolume = -1;
    job.OutputBase = job.SourceFile;
    return job;
}

} // namespace movara
