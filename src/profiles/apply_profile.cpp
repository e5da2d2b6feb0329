/*
 * Turns a profile row into a job's settings and a size text. give_profile is the full path: it
 * refuses, or copies the row, estimates from the profile's bit rates and marks the job Ready.
 */
#include "profiles/apply_profile.h"

#include <charconv>

namespace movara {

void copy_profile_to_job(const TFormat& profile, int index, TTree& job) {
    job.ProfileName = profile.Name;
    job.ProfileKind = profile.ProfileKind;
    job.OutputExt = profile.OutputExt;
    job.output_settings() = profile.output_settings();
    job.H264ProfileLevel = profile.H264ProfileLevel;
    job.ProfileIndex = index;
}

std::string EstimateOutputSize(const TTree& job, int64_t video_bps, int64_t audio_bps) {
    return EstimateSizeText(job.Duration, video_bps, audio_bps);
}

std::string EstimateSizeText(int64_t duration_us, int64_t video_bps, int64_t audio_bps) {
    const double seconds = static_cast<double>(duration_us) / 1000000.0;
    // Bits per second / 1000 / 8 are kilobytes per second, and the last / 1000 gives decimal
    // megabytes: 60 s at 1000000 and 128000 bit/s is 60 * (125 + 16) / 1000 = 8.46.
    const double megabytes = seconds *
                             (static_cast<double>(audio_bps) / 1000.0 / 8.0 +
                              static_cast<double>(video_bps) / 1000.0 / 8.0) /
                             1000.0;
    char buffer[64];
    // to_chars rounds correctly and, unlike printf, ignores the locale.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, megabytes, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr) + " MB";
}

bool give_profile(const TFormat& profile, int index, TTree& job) {
    // Tested before the first write, so a refused job keeps its earlier profile, estimate and
    // state.
    if (!job.HasVideo && !profile.is_audio_only()) {
        return false;
    }
    copy_profile_to_job(profile, index, job);
    job.EstimatedSizeText = EstimateOutputSize(job, profile.VideoBitrate, profile.AudioBitrate);
    job.State = JobState::Ready;
    return true;
}

} // namespace movara
