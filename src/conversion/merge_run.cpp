/*
 * Finds a folder for merge parts, claims names in it and derives the job that joins them. The
 * functions share no state, and file-system errors are returned or dropped, not thrown.
 */
#include "conversion/merge_run.h"

#include "base/app_paths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace movara {

bool writable_folder(const std::string& folder) {
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec) && access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string merge_temp_folder(const std::string& program_dir) {
    const std::string beside = with_slash(program_dir) + "Merge/";
    if (writable_folder(beside)) {
        return beside;
    }
    const std::string cache =
        with_slash(env_or("XDG_CACHE_HOME", env_or("HOME", "/tmp") + "/.cache"));
    const std::string folder = cache + "movara/Merge/";
    std::error_code ec;
    // A failure is dropped here; reserve_part_file() then returns Failed for names in this folder.
    std::filesystem::create_directories(folder, ec);
    return folder;
}

Reservation reserve_part_file(const std::string& path) {
    // O_EXCL makes check and creation one step, so two runs cannot both get Made.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        close(fd);
        return Reservation::Made;
    }
    return errno == EEXIST ? Reservation::Exists : Reservation::Failed;
}

TTree join_record_of(const TTree& merge) {
    TTree join;
    join.SourceFile = merge.SourceFile;
    join.OutputBase = merge.OutputBase;
    join.ProfileKind = merge.ProfileKind;
    join.OutputExt = merge.OutputExt;
    join.output_settings() = merge.output_settings();
    join.AudioVolume = merge.AudioVolume;
    join.State = JobState::Ready;
    // Neither empty nor "Auto", so build_output_options() adds no bands; in the join phase it
    // writes width / height instead, 1.5 for 720x480.
    join.AspectRatio = "1";
    // Sends the result to the output folder under OutputBase's name, not "Merge_Temp".
    join.IsMerge = false;
    join.HasEffect = false;
    join.HasClip = false;
    join.HasCrop = false;
    join.AudioEncoder = "copy";
    join.VideoEncoder = "copy";
    return join;
}

} // namespace movara
