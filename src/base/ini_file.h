#pragma once
// The INI dialect of Setup.ini and User.ini.
//
// - "[Name]" opens a section, "Key=Value" gives a value in the current section; blanks
//   around names and values are not part of them. Names compare without regard to
//   (ASCII) case; the first matching section and key win.
// - A missing file, section or key reads as the caller's default. Values are read up to
//   2047 bytes.
// - A write creates the file, appends a missing section at the end of the file or a
//   missing key at the end of its section, or replaces the value in place. Every other
//   line, and every line ending, stays byte for byte as it was; new lines take the
//   file's first line ending ("\n" for a new file).
// - Integers are written in decimal and read in decimal or, after "0x"/"0X", in
//   hexadecimal; anything else reads as the default. Booleans are written "1"/"0" and
//   read as integers (non-zero is true). Real numbers are written in their shortest
//   plain form with "." and read back the same way.
//
// IniFile keeps no cache: every call opens the file, does its one key and closes it.
// IniSnapshot reads the file once and answers many keys from that one reading, with
// the same rules (for reading a whole record at a time). A write goes to a temporary
// file in the same folder that is then renamed over the original, so a crash leaves
// either the old or the new file, never half of one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace movara {

struct IniValue {
    std::string section;
    std::string key;
    std::string value;
};

class IniFile {
public:
    static constexpr std::size_t MaxValueLength = 2047;

    explicit IniFile(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    std::string read_string(std::string_view section, std::string_view key,
                            const std::string& default_value) const;
    int64_t read_int(std::string_view section, std::string_view key, int64_t default_value) const;
    bool read_bool(std::string_view section, std::string_view key, bool default_value) const;
    double read_real(std::string_view section, std::string_view key, double default_value) const;

    // False when the file cannot be written, or when a name is empty or the section,
    // key or value holds something the dialect cannot carry (a line break, "=" in a
    // key, "]" in a section name).
    bool write_string(std::string_view section, std::string_view key, std::string_view value);
    bool write_int(std::string_view section, std::string_view key, int64_t value);
    bool write_bool(std::string_view section, std::string_view key, bool value);
    bool write_real(std::string_view section, std::string_view key, double value);

    // Several values in one replacement of the file: the same file as writing them one
    // after another, with one flush to disk instead of one per value (a flush costs
    // milliseconds, and moving the twenty user profiles writes hundreds of keys). When
    // one of them cannot be carried, nothing is written.
    bool write_values(const std::vector<IniValue>& values);

private:
    std::string path_;
};

// The file as it was when the snapshot was taken; reads as IniFile reads it then.
class IniSnapshot {
public:
    explicit IniSnapshot(const std::string& path);

    std::string read_string(std::string_view section, std::string_view key,
                            const std::string& default_value) const;
    int64_t read_int(std::string_view section, std::string_view key, int64_t default_value) const;
    bool read_bool(std::string_view section, std::string_view key, bool default_value) const;
    double read_real(std::string_view section, std::string_view key, double default_value) const;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys; // in file order
    };
    std::optional<std::string> lookup(std::string_view section, std::string_view key) const;

    std::vector<Section> sections_; // in file order
};

// An integer as the dialect reads it: decimal with an optional sign, or "0x"/"0X"
// followed by hexadecimal digits. Nothing may stand around it.
std::optional<int64_t> parse_ini_integer(std::string_view text);

} // namespace movara
