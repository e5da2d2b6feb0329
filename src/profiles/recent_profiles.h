#pragma once
// The ten most recently chosen profiles: Setup.ini ProFiles / Recent_1 .. Recent_10,
// slot 1 the most recent, -1 an empty slot.

#include "base/settings.h"

#include <array>

namespace movara {

using RecentList = std::array<int, keys::RecentSlots>;

// The list after `index` was chosen. Every older slot moves down one place; an older
// occurrence of `index` becomes an empty slot on the way instead of being removed, so
// slots are never compacted. The old last slot is dropped.
RecentList shift_recent(const RecentList& old, int index);

// The stored list. A value that is not an index of a table of `table_size` entries (a
// user profile that is gone, a hand-edited file) reads as an empty slot.
RecentList read_recent(const Settings& settings, int table_size);

// Writes all ten slots in one replacement of Setup.ini.
bool write_recent(const Settings& settings, const RecentList& slots);

} // namespace movara
