/*
 * Takes two locks and keeps them for the life of the object: first the flock on the converter's
 * executable, then the lock file whose place path() works out. Only a lock that somebody else
 * holds makes acquire() return false; one that cannot be had at all is no obstacle. The destructor
 * closes the descriptor, which gives the flock back.
 */
#include "movara_lock.h"

#include <cstdlib>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace uninstaller {

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// lstat looks at the name itself, so a link to a folder fails the test. Mode 0700 passes; 0750
// does not, since 0750 & 077 leaves 050.
bool is_private_folder(const std::string& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

MovaraLock::MovaraLock() = default;

MovaraLock::~MovaraLock() {
    if (convert_fd_ >= 0) {
        ::close(convert_fd_);
    }
}

QString MovaraLock::path() {
    QString key = QString::fromUtf8(qgetenv("MOVARA_INSTANCE_KEY"));
    if (key.isEmpty()) {
        key = QStringLiteral("Tull_Movara-%1").arg(getuid());
    }
    std::string dir = env("XDG_RUNTIME_DIR");
    if (dir.empty() || dir.front() != '/' || !is_private_folder(dir)) {
        // Movara's own folder; only used when it made it and it is still private.
        std::string state = env("XDG_STATE_HOME");
        if (state.empty() || state.front() != '/') {
            std::string home = env("HOME");
            if (home.empty()) {
                const passwd* entry = ::getpwuid(::getuid());
                if (entry == nullptr || entry->pw_dir == nullptr) {
                    return {};
                }
                home = entry->pw_dir;
            }
            state = home + "/.local/state";
        }
        dir = state + "/movara/run";
        if (!is_private_folder(dir)) {
            return {};
        }
    }
    return QString::fromStdString(dir) + QLatin1Char('/') + key + QStringLiteral(".lock");
}

bool MovaraLock::acquire(const std::string& program_dir) {
    if (!program_dir.empty()) {
        const std::string convert = program_dir + "/movara-convert";
        convert_fd_ = ::open(convert.c_str(), O_RDONLY | O_CLOEXEC);
        // The exclusive request clashes with the shared lock of a running converter, and LOCK_NB
        // makes it fail at once instead of waiting.
        if (convert_fd_ >= 0 && ::flock(convert_fd_, LOCK_EX | LOCK_NB) != 0) {
            return false; // a movara-convert runs
        }
    }
    const QString lock_path = path();
    if (lock_path.isEmpty()) {
        return true; // no private folder: no Movara of this user can hold a lock there
    }
    lock_ = std::make_unique<QLockFile>(lock_path);
    lock_->setStaleLockTime(0); // only a dead owner's lock is stale, never a slow one
    if (lock_->tryLock(0)) {
        return true;
    }
    // A lock file that cannot be created, for want of rights for instance, gives another error and
    // counts as a go-ahead.
    return lock_->error() != QLockFile::LockFailedError;
}

} // namespace uninstaller
