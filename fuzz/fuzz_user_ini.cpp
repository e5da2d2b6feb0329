// User.ini as anyone could have edited it. Reading its twenty slots never crashes, and
// loading them into the profile table appends one entry per used slot and names only
// entries that exist.

#include "base/format.h"
#include "profiles/user_profiles.h"
#include "scratch_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratch().write("User.ini", data, size);
    int used = 0;
    for (int slot = 1; slot <= movara::kUserProfileSlots; ++slot) {
        used += movara::read_user_profile(path, slot).Index != -1 ? 1 : 0;
    }

    // Three built-in profiles, as a catalogue would give them.
    movara::TProfileTable table(3);
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i].Name = "Built-in " + std::to_string(i);
        table[i].Category = static_cast<int32_t>(i + 1);
    }
    const std::vector<int> slots = movara::load_user_profiles(path, table, 2);
    FUZZ_CHECK(slots.size() == static_cast<std::size_t>(movara::kUserProfileSlots));
    int appended = 0;
    for (int entry : slots) {
        FUZZ_CHECK(entry == -1 || (entry >= 3 && entry < static_cast<int>(table.size())));
        appended += entry != -1 ? 1 : 0;
    }
    FUZZ_CHECK(appended == static_cast<int>(table.size()) - 3);
    FUZZ_CHECK(appended == used);
    return 0;
}
