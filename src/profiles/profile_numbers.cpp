/*
 * Keeps the profile places stored in Setup.ini pointing at the same profiles after the built-in
 * list changes. renumber_stored_profiles compares the stored id list with the one built from the
 * current table, passes Default and each recent slot through renumber_profile, and writes the
 * moved places and the new id list in one call. The table must already hold the user profiles,
 * because its size limits which places are accepted.
 */
#include "profiles/profile_numbers.h"

#include "base/ini_file.h"
#include "base/number_text.h"
#include "base/settings.h"

#include <algorithm>

namespace movara {

std::vector<int32_t> built_in_ids(const TProfileTable& table, int last_built_in) {
    std::vector<int32_t> ids;
    for (int i = 0; i <= last_built_in && i < static_cast<int>(table.size()); ++i) {
        ids.push_back(table[static_cast<std::size_t>(i)].Id);
    }
    return ids;
}

std::string ids_text(const std::vector<int32_t>& ids) {
    std::string text;
    for (int32_t id : ids) {
        text += (text.empty() ? "" : ",") + std::to_string(id);
    }
    return text;
}

std::vector<int32_t> parse_ids(const std::string& text) {
    std::vector<int32_t> ids;
    std::size_t start = 0;
    while (start <= text.size()) {
        // In "12,7" the first part ends at 2 and the next starts at 3; with no further comma it
        // ends at 4, the text size, and the new start of 5 ends the loop. One bad part discards
        // the whole list.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const auto id = parse_integer(text.substr(start, comma - start));
        if (!id || *id < 0 || *id > INT32_MAX) {
            return {};
        }
        ids.push_back(static_cast<int32_t>(*id));
        start = comma + 1;
    }
    return ids;
}

int renumber_profile(int64_t old, const std::vector<int32_t>& old_ids,
                     const std::vector<int32_t>& current_ids, int table_size) {
    if (old < 0) {
        return -1;
    }
    int64_t place = -1;
    // With old ids 10, 20, 30 and current ids 10, 15, 20, 30, old place 1 is id 20 and becomes
    // place 2. Old place 4 is the second user profile and becomes 4 - 3 + 4 = 5.
    if (old < static_cast<int64_t>(old_ids.size())) {
        const auto found = std::find(current_ids.begin(), current_ids.end(),
                                     old_ids[static_cast<std::size_t>(old)]);
        place = found == current_ids.end() ? -1 : found - current_ids.begin();
    } else {
        place =
            old - static_cast<int64_t>(old_ids.size()) + static_cast<int64_t>(current_ids.size());
    }
    return place >= 0 && place < table_size ? static_cast<int>(place) : -1;
}

bool renumber_stored_profiles(const std::string& setup_ini, const TProfileTable& table,
                              int last_built_in) {
    IniFile ini(setup_ini);
    const std::vector<int32_t> current = built_in_ids(table, last_built_in);
    const std::string stored = ini.read_string(kCatalogueSection, kCatalogueIdsKey, "");
    if (stored == ids_text(current)) {
        return true;
    }
    const std::vector<int32_t> old = parse_ids(stored);
    std::vector<IniValue> values;
    if (!old.empty() && old != current) {
        const int size = static_cast<int>(table.size());
        std::vector<const SettingKey*> places = {&keys::Default};
        for (int k = 1; k <= keys::RecentSlots; ++k) {
            places.push_back(&keys::Recent(k));
        }
        for (const SettingKey* key : places) {
            const int64_t was =
                ini.read_int(key->section, key->key, key == &keys::Default ? 0 : -1);
            int now = renumber_profile(was, old, current, size);
            // Default falls back to entry 0 when its profile is lost; a recent slot keeps -1 and
            // reads as empty.
            if (now < 0 && key == &keys::Default) {
                now = 0;
            }
            if (now != was) {
                values.push_back(
                    {std::string(key->section), std::string(key->key), std::to_string(now)});
            }
        }
    }
    values.push_back({kCatalogueSection, kCatalogueIdsKey, ids_text(current)});
    return ini.write_values(values);
}

} // namespace movara
