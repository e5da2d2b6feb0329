#pragma once
// Giving a job a profile: the copy of the profile's settings into the job record and
// the estimated output size shown in the job list.

#include "base/format.h"
#include "base/job_record.h"

#include <cstdint>
#include <string>

namespace movara {

// Copies profile `index` of the table into `job`: name, kind, extension and every
// setting. The job's own AspectRatio and AudioVolume are kept.
void copy_profile_to_job(const TFormat& profile, int index, TTree& job);

// Megabytes the job's duration at these bit rates comes to, as "10.08 MB". The decimal
// separator is always "." like every number text of the program.
std::string EstimateOutputSize(const TTree& job, int64_t video_bps, int64_t audio_bps);
// The same for `duration_us` of output (a clipped job's stretch).
std::string EstimateSizeText(int64_t duration_us, int64_t video_bps, int64_t audio_bps);

// Copies profile `index` into the job, estimates its size and makes it "Ready". A
// video profile is never given to a file without video: false, the job unchanged.
bool give_profile(const TFormat& profile, int index, TTree& job);

} // namespace movara
