// User.ini's text as anyone could have edited it, read in memory (the code that reads
// the file once it is read). Reading its twenty slots never crashes; loading them into
// the profile table appends one entry per used slot and names only entries that exist;
// and a damaged text mended once is whole. fuzz_user_ini_file reads a real file.

#include "base/format.h"
#include "base/ini_file.h"
#include "profiles/user_profiles.h"
#include "scratch_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const movara::IniSnapshot ini = movara::IniSnapshot::of_text(bytes);
    int used = 0;
    for (int slot = 1; slot <= movara::kUserProfileSlots; ++slot) {
        used += movara::read_user_profile(ini, slot).Index != -1 ? 1 : 0;
    }

    // Three built-in profiles, as a catalogue would give them.
    movara::TProfileTable table(3);
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i].Name = "Built-in " + std::to_string(i);
        table[i].Category = static_cast<int32_t>(i + 1);
    }
    const std::vector<int> slots = movara::load_user_profiles(ini, table, 2);
    FUZZ_CHECK(slots.size() == static_cast<std::size_t>(movara::kUserProfileSlots));
    int appended = 0;
    for (int entry : slots) {
        FUZZ_CHECK(entry == -1 || (entry >= 3 && entry < static_cast<int>(table.size())));
        appended += entry != -1 ? 1 : 0;
    }
    FUZZ_CHECK(appended == static_cast<int>(table.size()) - 3);
    FUZZ_CHECK(appended == used);

    static const std::vector<movara::IniNumberKey> numbers = movara::user_ini_number_keys();
    const movara::IniDamage damage = movara::inspect_ini_text(bytes, numbers);
    FUZZ_CHECK(damage.damaged() == (damage.bad_lines > 0));
    if (damage.damaged()) {
        FUZZ_CHECK(!movara::inspect_ini_text(damage.mended, numbers).damaged());
    }
    return 0;
}
