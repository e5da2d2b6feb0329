/*
 * Turns a path away with a stat and a trial open, so that a bad argument gets a short reason
 * without any media code running, and formats a catalogue entry as one line of text.
 */
#include "cli/convert_job.h"

#include "profiles/catalogue.h"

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
    // stat succeeds even without read permission on the file, so only a real open shows whether it
    // can be read.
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

std::string profile_list_line(const TFormat& profile, int index) {
    return std::to_string(index) + "\t" + category_name(profile.Category) + "\t" + profile.Name +
           "\t" + profile.OutputExt;
}

} // namespace movara::cli
