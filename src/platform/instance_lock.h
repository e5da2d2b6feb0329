#pragma once
// The lock file that marks a running Movara, shared by the program (which holds it
// while it runs) and the upgrade helper (which waits for it to be free). QtCore only.

#include <QString>

namespace movara {

// The key naming the lock and the local socket: MOVARA_INSTANCE_KEY when set (tests
// run beside a user's Movara), else "Tull_Movara-" and the user id.
QString instance_key();

// The lock file for `key`, in the user's runtime folder (the temporary folder when
// there is none).
QString instance_lock_path(const QString& key);

} // namespace movara
