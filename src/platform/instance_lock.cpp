/*
 * Picks the private folder for the lock and socket files and checks who is at the other end of a
 * socket. Both path functions call instance_dir each time, so owner and mode are tested afresh,
 * and an empty folder comes back as an empty path.
 */
#include "platform/instance_lock.h"

#include "base/app_paths.h"

#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace movara {

namespace {

// Whether `dir` is a real folder (not a link) of this user that only this user may
// enter; with `repair`, a folder of this user's with wider rights is narrowed first.
bool is_private_folder(const std::string& dir, bool repair) {
    struct stat st {};
    // lstat does not follow links, so a link to a folder fails S_ISDIR.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        return false;
    }
    // 077 masks the rights of group and others: 0755 leaves 055 and needs narrowing, 0700 leaves
    // 0.
    if ((st.st_mode & 077) != 0) {
        return repair && ::chmod(dir.c_str(), 0700) == 0;
    }
    return true;
}

} // namespace

QString instance_key() {
    const QByteArray overridden = qgetenv("MOVARA_INSTANCE_KEY");
    if (!overridden.isEmpty()) {
        return QString::fromUtf8(overridden);
    }
    return QStringLiteral("Tull_Movara-%1").arg(getuid());
}

QString instance_dir() {
    const std::string runtime = env_or("XDG_RUNTIME_DIR", "");
    // Without repair, a runtime folder open to others is passed over and its mode left alone.
    if (!runtime.empty() && runtime.front() == '/' && is_private_folder(runtime, false)) {
        return QString::fromStdString(runtime);
    }
    const std::string own = xdg_state_home() + "/movara/run";
    make_private_folders(own);
    return is_private_folder(own, true) ? QString::fromStdString(own) : QString();
}

QString instance_lock_path(const QString& key) {
    const QString dir = instance_dir();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + key + QStringLiteral(".lock");
}

QString instance_socket_path(const QString& key) {
    const QString dir = instance_dir();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + key + QStringLiteral(".socket");
}

bool peer_is_this_user(int fd) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::getuid();
}

} // namespace movara
