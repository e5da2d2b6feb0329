/*
 * Derives the per-user instance key and turns a key into a lock file path.
 */
#include "platform/instance_lock.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace movara {

QString instance_key() {
    const QByteArray overridden = qgetenv("MOVARA_INSTANCE_KEY");
    // An empty variable counts as unset; user id 1000 then gets the key Tull_Movara-1000.
    if (!overridden.isEmpty()) {
        return QString::fromUtf8(overridden);
    }
    return QStringLiteral("Tull_Movara-%1").arg(getuid());
}

QString instance_lock_path(const QString& key) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        dir = QDir::tempPath();
    }
    return dir + QLatin1Char('/') + key + QStringLiteral(".lock");
}

} // namespace movara
