#include "base/sound_tracks.h"

#include "base/ascii_text.h"

#include <string_view>

namespace movara {

bool holds_several_sound_tracks(const TTree& job) {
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

} // namespace movara
