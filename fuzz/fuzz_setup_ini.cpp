// Setup.ini's text as anyone could have edited it, read through the key table in memory
// (IniText: the code IniFile runs once it has read the file). Reading never crashes;
// reading key by key gives what reading the whole text at once gives; a damaged text
// mended once is whole; and a write changes its own key only: afterwards the key reads
// as written and every other key of the table as before. fuzz_setup_ini_file does the
// same through a real file, more slowly.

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

using movara::IniSnapshot;
using movara::IniText;
using movara::SettingKey;
using movara::SettingType;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const IniText text{std::string(bytes)};
    const std::vector<std::string> before = read_every_key(text);
    FUZZ_CHECK(read_every_key(IniSnapshot::of_text(bytes)) == before);

    static const std::vector<movara::IniNumberKey> numbers = movara::keys::number_keys();
    const movara::IniDamage damage = movara::inspect_ini_text(bytes, numbers);
    FUZZ_CHECK(!damage.unreadable && damage.damaged() == (damage.bad_lines > 0));
    if (damage.damaged()) {
        FUZZ_CHECK(!movara::inspect_ini_text(damage.mended, numbers).damaged());
    }

    // The key written depends on the input, so that every key gets its turn.
    const auto keys = movara::keys::all();
    const std::size_t written = size % keys.size();
    const SettingKey& key = *keys[written];
    const std::string value = key.type == SettingType::Text ? "/home/user/Videos" : "1";
    IniText target = text;
    FUZZ_CHECK(target.write_string(key.section, key.key, value));
    // Read back whole: key by key it reads the same, as checked above on every text.
    const std::vector<std::string> after = read_every_key(IniSnapshot::of_text(target.content()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        FUZZ_CHECK(i == written ? after[i] == value : after[i] == before[i]);
    }
    return 0;
}
