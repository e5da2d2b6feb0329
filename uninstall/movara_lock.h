#pragma once
// Whether a Movara of this user runs, told by its single-instance lock: Movara holds
// "<runtime folder>/<key>.lock" while it runs, the key being MOVARA_INSTANCE_KEY or
// "Tull_Movara-<uid>". The uninstaller takes the same lock and keeps it while it
// works, so no Movara can start in the middle of the removal.

#include <QLockFile>
#include <QString>

#include <memory>

namespace uninstaller {

class MovaraLock {
public:
    MovaraLock();
    ~MovaraLock();
    MovaraLock(const MovaraLock&) = delete;
    MovaraLock& operator=(const MovaraLock&) = delete;

    static QString path();

    // False while a live Movara holds the lock. True when the lock is now ours, and
    // also when it cannot be written at all (Movara then runs without it, so there is
    // nothing to tell).
    bool acquire();

private:
    std::unique_ptr<QLockFile> lock_;
};

} // namespace uninstaller
