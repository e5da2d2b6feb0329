#pragma once
// Whether Movara runs, told in two ways the uninstaller checks with code of its own
// (keep them in step with src/platform/instance_lock.* and src/cli/convert_main.cpp):
// - Movara of this user holds its single-instance lock "<private folder>/<key>.lock",
//   the key being MOVARA_INSTANCE_KEY or "Tull_Movara-<uid>", the folder
//   $XDG_RUNTIME_DIR when it is this user's alone, else "<state home>/movara/run";
// - every running movara-convert, of any user, holds a shared lock (flock) on its own
//   executable in the program folder.
// The uninstaller takes both locks and keeps them while it works, so that neither
// starts in the middle of the removal.

#include <QLockFile>
#include <QString>

#include <memory>
#include <string>

namespace uninstaller {

class MovaraLock {
public:
    MovaraLock();
    ~MovaraLock();
    MovaraLock(const MovaraLock&) = delete;
    MovaraLock& operator=(const MovaraLock&) = delete;

    // The lock file's path; empty when the user has no private folder for it.
    static QString path();

    // False while a live Movara holds the lock or a movara-convert in `program_dir`
    // runs. True when both locks are now ours, and also when one cannot be had at all
    // (Movara then runs without it, so there is nothing to tell).
    bool acquire(const std::string& program_dir = {});

private:
    std::unique_ptr<QLockFile> lock_;
    int convert_fd_ = -1;
};

} // namespace uninstaller
