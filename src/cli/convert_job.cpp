#include "cli/convert_job.h"

#include "profiles/apply_profile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace movara::cli {

std::optional<std::string> source_file_problem(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? std::string("file not found") : std::string(std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        return "is a folder, not a file";
    }
    if (!S_ISREG(info.st_mode)) {
        return "is not a regular file";
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::string("cannot be read: ") + std::strerror(errno);
    }
    ::close(fd);
    if (info.st_size == 0) {
        return "the file is empty (0 bytes)";
    }
    return std::nullopt;
}

TTree job_from_source(const SourceFacts& facts, int32_t job_id) {
    TTree job;
    job.JobId = job_id;
    job.SourceFile = facts.path;
    const auto slash = facts.path.rfind('/');
    job.DisplayName = slash == std::string::npos ? facts.path : facts.path.substr(slash + 1);
    job.Duration = facts.duration_us;
    job.HasAudio = facts.has_audio;
    job.HasVideo = facts.has_video;
    job.SourceWidth = facts.has_video ? facts.width : -1;
    job.SourceHeight = facts.has_video ? facts.height : -1;
    job.SourceSampleAspect = facts.sample_aspect;
    job.ProfileName = "---";
    job.EstimatedSizeText = "---";
    job.StateText = "---";
    job.ProfileIndex = -1;
    job.AudioVolume = -1;
    job.OutputBase = job.SourceFile;
    return job;
}

bool give_profile(const TFormat& profile, int index, TTree& job) {
    if (!job.HasVideo && !profile.is_audio_only()) {
        return false;
    }
    copy_profile_to_job(profile, index, job);
    job.EstimatedSizeText = EstimateOutputSize(job, profile.VideoBitrate, profile.AudioBitrate);
    job.StateText = "Ready";
    return true;
}

std::string category_name(int category) {
    switch (category) {
    case 1:
        return "PSP Audio";
    case 2:
        return "PSP Video";
    case 3:
        return "PS3 Video";
    case 4:
        return "User Defined";
    default:
        return std::to_string(category);
    }
}

std::string profile_list_line(const TFormat& profile, int index) {
    return std::to_string(index) + "\t" + category_name(profile.Category) + "\t" + profile.Name +
           "\t" + profile.OutputExt;
}

} // namespace movara::cli
