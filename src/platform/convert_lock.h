#pragma once
// A running movara-convert holds a shared lock (flock) on its own executable; the
// upgrade helper and the uninstaller take it exclusively before they change the
// program folder, so neither works under a conversion and no conversion starts while
// they work. A lock on the executable reaches every user's movara-convert, and needs
// no write access to the folder. Plain POSIX; the uninstaller has its own copy.

#include <string>

namespace movara {

// For movara-convert: holds the shared lock until the process ends. False when the
// program folder is being updated or removed right now.
bool hold_convert_lock();

// For the helper: waits up to `timeout_ms` for every movara-convert of `program_dir`
// to end and then holds the lock exclusively (the descriptor is returned, to be
// closed when done). -1 when one still runs; -2 when there is no movara-convert.
int wait_for_converts(const std::string& program_dir, int timeout_ms);

} // namespace movara
