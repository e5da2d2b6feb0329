// Setup.ini as a file, as anyone could have edited it: the file reads as its text in
// memory does, key by key and as a whole; its damage is what the text's is; and a
// write replaces the file with its own key changed only: afterwards the key reads as
// written and every other key of the table as before. Slower than fuzz_setup_ini (a
// real file, written to disk), so it gets the shorter runs.

#include "base/ini_file.h"
#include "base/settings.h"
#include "scratch_file.h"
#include "setup_keys.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz::read_as_text;
using fuzz::read_every_key;

using movara::IniFile;
using movara::IniSnapshot;
using movara::SettingKey;
using movara::SettingType;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratch().write("Setup.ini", data, size);
    const IniFile ini(path);
    const std::vector<std::string> before = read_every_key(ini);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(read_every_key(movara::IniText{std::string(bytes)}) == before);

    const IniSnapshot snapshot(path);
    const auto keys = movara::keys::all();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        FUZZ_CHECK(read_as_text(snapshot, *keys[i]) == before[i]);
    }

    const movara::IniDamage damage = movara::inspect_ini_file(path, movara::keys::number_keys());
    FUZZ_CHECK(damage.damaged() == (damage.bad_lines > 0));
    const movara::IniDamage text_damage =
        movara::inspect_ini_text(bytes, movara::keys::number_keys());
    FUZZ_CHECK(damage.bad_lines == text_damage.bad_lines && damage.mended == text_damage.mended);
    if (damage.damaged()) {
        const std::string mended = fuzz::scratch().write(
            "Mended.ini", reinterpret_cast<const uint8_t*>(damage.mended.data()),
            damage.mended.size());
        FUZZ_CHECK(!movara::inspect_ini_file(mended, movara::keys::number_keys()).damaged());
    }

    // The key written depends on the input, so that every key gets its turn.
    const std::size_t written = size % keys.size();
    IniFile target(path);
    const SettingKey& key = *keys[written];
    const std::string value = key.type == SettingType::Text ? "/home/user/Videos" : "1";
    FUZZ_CHECK(target.write_string(key.section, key.key, value));
    const std::vector<std::string> after = read_every_key(target);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        FUZZ_CHECK(i == written ? after[i] == value : after[i] == before[i]);
    }
    return 0;
}
