// Setup.ini as anyone could have edited it, read through the key table. Reading never
// crashes; reading a whole file at once gives what reading key by key gives; a damaged
// file mended once is whole; and a write changes its own key only: afterwards the key
// reads as written and every other key of the table as before.

#include "base/ini_file.h"
#include "base/settings.h"
#include "scratch_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using movara::IniFile;
using movara::IniSnapshot;
using movara::SettingKey;
using movara::SettingType;

template <class Reader> std::string read_as_text(const Reader& ini, const SettingKey& key) {
    switch (key.type) {
    case SettingType::Integer:
        return std::to_string(ini.read_int(key.section, key.key, key.default_integer));
    case SettingType::Boolean:
        return ini.read_bool(key.section, key.key, key.default_integer != 0) ? "1" : "0";
    case SettingType::Text:
        break;
    }
    return ini.read_string(key.section, key.key, key.default_text);
}

std::vector<std::string> read_every_key(const IniFile& ini) {
    std::vector<std::string> values;
    for (const SettingKey* key : movara::keys::all()) {
        values.push_back(read_as_text(ini, *key));
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratch().write("Setup.ini", data, size);
    const IniFile ini(path);
    const std::vector<std::string> before = read_every_key(ini);

    const IniSnapshot snapshot(path);
    const auto keys = movara::keys::all();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        FUZZ_CHECK(read_as_text(snapshot, *keys[i]) == before[i]);
    }

    const movara::IniDamage damage = movara::inspect_ini_file(path, movara::keys::number_keys());
    FUZZ_CHECK(damage.damaged() == (damage.bad_lines > 0));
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
