/*
 * Reads, shifts and writes the recent list as a fixed array in which element k - 1 belongs to
 * stored key k.
 */
#include "profiles/recent_profiles.h"

#include "base/ini_file.h"

#include <string>
#include <vector>

namespace movara {

RecentList shift_recent(const RecentList& old, int index) {
    RecentList slots{};
    for (std::size_t k = slots.size() - 1; k >= 1; --k) {
        // Choosing 3 when the list starts 5, 3, 7 gives 3, 5, -1, 7: the older 3 leaves a gap, and
        // the 7 still moves down one place.
        slots[k] = old[k - 1] == index ? -1 : old[k - 1];
    }
    slots[0] = index;
    return slots;
}

RecentList read_recent(const Settings& settings, int table_size) {
    RecentList slots{};
    for (int k = 1; k <= keys::RecentSlots; ++k) {
        const int64_t value = settings.integer(keys::Recent(k));
        slots[static_cast<std::size_t>(k - 1)] =
            value >= 0 && value < table_size ? static_cast<int>(value) : -1;
    }
    return slots;
}

bool write_recent(const Settings& settings, const RecentList& slots) {
    std::vector<IniValue> values;
    for (int k = 1; k <= keys::RecentSlots; ++k) {
        const SettingKey& key = keys::Recent(k);
        values.push_back(
            {key.section, key.key, std::to_string(slots[static_cast<std::size_t>(k - 1)])});
    }
    return IniFile(settings.paths().setup_ini()).write_values(values);
}

} // namespace movara
