#pragma once
// Setup.ini's key table read through any of the INI readers (IniText, IniFile,
// IniSnapshot), each value as text, so that two ways of reading can be compared.

#include "base/settings.h"

#include <string>
#include <vector>

namespace fuzz {

template <class Reader> std::string read_as_text(const Reader& ini, const movara::SettingKey& key) {
    switch (key.type) {
    case movara::SettingType::Integer:
        return std::to_string(ini.read_int(key.section, key.key, key.default_integer));
    case movara::SettingType::Boolean:
        return ini.read_bool(key.section, key.key, key.default_integer != 0) ? "1" : "0";
    case movara::SettingType::Text:
        break;
    }
    return ini.read_string(key.section, key.key, key.default_text);
}

template <class Reader> std::vector<std::string> read_every_key(const Reader& ini) {
    std::vector<std::string> values;
    values.reserve(movara::keys::all().size());
    for (const movara::SettingKey* key : movara::keys::all()) {
        values.push_back(read_as_text(ini, *key));
    }
    return values;
}

} // namespace fuzz
