/*
 * Builds the lock file's path from the environment or the user id, then makes one immediate
 * attempt to take it, reporting just a lock held by another process as failure.
 */
#include "movara_lock.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace uninstaller {

MovaraLock::MovaraLock() = default;
MovaraLock::~MovaraLock() = default;

QString MovaraLock::path() {
    QString key = QString::fromUtf8(qgetenv("MOVARA_INSTANCE_KEY"));
    if (key.isEmpty()) {
        key = QStringLiteral("Tull_Movara-%1").arg(getuid());
    }
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        dir = QDir::tempPath();
    }
    return dir + QLatin1Char('/') + key + QStringLiteral(".lock");
}

bool MovaraLock::acquire() {
    // The member keeps the lock held after this returns; destroying the QLockFile releases it.
    lock_ = std::make_unique<QLockFile>(path());
    lock_->setStaleLockTime(0); // only a dead owner's lock is stale, never a slow one
    if (lock_->tryLock(0)) {
        return true;
    }
    return lock_->error() != QLockFile::LockFailedError;
}

} // namespace uninstaller
