#pragma once
// Setup.ini keeps profiles by their place in the table ("Default", "Recent_1" ...
// "Recent_10"), and a catalogue that gains profiles moves those places: a new audio
// profile moves every video profile, a new built-in one every user profile. So the
// built-in ids the places were written for are kept beside them, in a key of our own
// ([Catalogue] Ids), and the places are moved when the catalogue changed. A Setup.ini
// without that key (the shipped one, one of an older Movara) is taken as written for
// the catalogue it meets.

#include "base/format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace movara {

inline constexpr const char* kCatalogueSection = "Catalogue";
inline constexpr const char* kCatalogueIdsKey = "Ids";

// The ids of the built-in profiles in table order.
std::vector<int32_t> built_in_ids(const TProfileTable& table, int last_built_in);

std::string ids_text(const std::vector<int32_t>& ids);
// Nothing for a text that is not a list of ids.
std::vector<int32_t> parse_ids(const std::string& text);

// The place in the current table of what was place `old` when the built-in profiles
// were `old_ids` (user profiles follow the built-in ones in both tables); -1 for no
// profile: unset, out of range, or a built-in profile the catalogue no longer has.
int renumber_profile(int64_t old, const std::vector<int32_t>& old_ids,
                     const std::vector<int32_t>& current_ids, int table_size);

// Moves the profile places in `setup_ini` to the current table when they were written
// for another catalogue, and records the current one. False when the file could not be
// written (the places are then read as they are).
bool renumber_stored_profiles(const std::string& setup_ini, const TProfileTable& table,
                              int last_built_in);

} // namespace movara
