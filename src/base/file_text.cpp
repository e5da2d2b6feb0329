/*
 * Reads a file into a string through POSIX descriptors, and replaces one by completing a sibling
 * file and renaming it into place. The destination is settled first, because the temporary file's
 * folder, the permissions and the rename depend on it. Writing, permissions, flush and rename then
 * run in that order, each only while the steps before it succeeded.
 */
#include "base/file_text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace movara {

namespace {

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        // A write may take only part of the data: if 4 of 10 bytes went out, the last 6 go round
        // again.
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

} // namespace

ReadStatus read_file_text(const std::string& path, std::string& content, std::size_t max_bytes) {
    content.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
    }
    char buffer[16384];
    while (content.size() < max_bytes) {
        // With a limit of 20000, a full first read of 16384 bytes leaves 3616 to ask for.
        const std::size_t wanted = std::min(sizeof buffer, max_bytes - content.size());
        ssize_t got = ::read(fd, buffer, wanted);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return ReadStatus::Failed;
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ReadStatus::Ok;
}

bool replace_file(const std::string& path, const std::string& content, FinalLink link) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target = path;
    if (link == FinalLink::Follow && fs::is_symlink(target, ec)) {
        // A rename over a link would replace the link itself, so the file it names becomes the
        // target, and the temporary file goes into that file's folder.
        fs::path resolved = fs::canonical(target, ec);
        if (!ec) {
            target = resolved;
        }
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    struct stat old_stat {};
    const bool existed = link == FinalLink::Follow
                             ? ::stat(target.c_str(), &old_stat) == 0
                             : ::lstat(target.c_str(), &old_stat) == 0 && S_ISREG(old_stat.st_mode);
    const mode_t new_mode = link == FinalLink::Follow ? 0666 : 0600;

    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    // O_EXCL refuses a name already taken, and the next attempt draws a new counter value; another
    // error ends the search.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = (folder / ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()) +
                          "-" + std::to_string(counter++)))
                   .string();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, new_mode);
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }
    bool ok = write_all(fd, content);
    if (ok && existed) {
        // The mask drops the file type bits: 0100644 becomes 0644.
        ok = ::fchmod(fd, old_stat.st_mode & 07777) == 0;
    }
    // Flushed before the rename, or a power cut could leave an empty file in its place.
    ok = ok && ::fsync(fd) == 0;
    // The close stands first so the descriptor is released even after a failed step.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}

} // namespace movara
