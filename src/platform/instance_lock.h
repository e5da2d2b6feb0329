#pragma once
// Where a running Movara marks itself: its lock file and its local socket, shared by
// the program (which holds them while it runs) and the upgrade helper (which waits for
// the lock to be free). QtCore only.
//
// Both live in the user's private runtime folder, never in a folder others can write
// to: $XDG_RUNTIME_DIR when it is an absolute path to a folder of this user that no one
// else may enter, else a folder of Movara's own, "<state home>/movara/run", made with
// mode 0700 and checked for owner and mode at each use.

#include <QString>

namespace movara {

// The key naming the lock and the local socket: MOVARA_INSTANCE_KEY when set (tests
// run beside a user's Movara), else "Tull_Movara-" and the user id.
QString instance_key();

// The private folder, with no "/" at the end; empty when no folder of this user's
// alone can be had.
QString instance_dir();

// "<private folder>/<key>.lock" and "<private folder>/<key>.socket"; empty when there
// is no private folder.
QString instance_lock_path(const QString& key);
QString instance_socket_path(const QString& key);

// Whether the process at the other end of the connected local socket `fd` runs as
// this user (SO_PEERCRED).
bool peer_is_this_user(int fd);

} // namespace movara
