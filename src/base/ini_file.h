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
//
// IniText is the dialect on text in memory, and IniFile is IniText on the text it has
// just read: the two read and write alike, and the text can be checked (or fuzzed)
// without a file.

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

class IniText {
public:
    explicit IniText(std::string content) : content_(std::move(content)) {}
    const std::string& content() const { return content_; }

    std::string read_string(std::string_view section, std::string_view key,
                            const std::string& default_value) const;
    int64_t read_int(std::string_view section, std::string_view key, int64_t default_value) const;
    bool read_bool(std::string_view section, std::string_view key, bool default_value) const;
    double read_real(std::string_view section, std::string_view key, double default_value) const;

    // Puts the values into the text as IniFile writes them into its file. False, with
    // the text unchanged, when one of them cannot be carried; `changed` (when given)
    // tells whether the text is different now.
    bool write_string(std::string_view section, std::string_view key, std::string_view value);
    bool write_values(const std::vector<IniValue>& values, bool* changed = nullptr);

private:
    std::string content_;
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
    // The same reading of a text in memory.
    static IniSnapshot of_text(std::string_view content);

    std::string read_string(std::string_view section, std::string_view key,
                            const std::string& default_value) const;
    int64_t read_int(std::string_view section, std::string_view key, int64_t default_value) const;
    bool read_bool(std::string_view section, std::string_view key, bool default_value) const;
    double read_real(std::string_view section, std::string_view key, double default_value) const;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys; // in file order
        // Positions in `keys` by name (ignoring case), a name's first key first: a whole
        // record of many keys reads in time that grows with its keys, not keys x lines.
        std::vector<uint32_t> by_name;
    };
    IniSnapshot() = default;
    void read(std::string_view content);
    std::optional<std::string> lookup(std::string_view section, std::string_view key) const;

    std::vector<Section> sections_; // in file order
};

// A key whose value must read as a number: an integer, or a real number when `real`.
struct IniNumberKey {
    std::string section;
    std::string key;
    bool real = false;
};

// What a look over a whole file finds that reading it passes over: damage, from a
// crash of another program, a disk fault or a careless edit.
struct IniDamage {
    bool unreadable = false; // it exists but could not be read: every key reads as its default
    // Lines the reading skips or cannot make sense of: a line that is neither blank, a
    // comment (";" or "#" first), a section nor a key; a key before the first section; a
    // key line holding a NUL byte (what a power cut leaves in a file); a key of
    // `number_keys` (where it counts: the first of its name in the first section of its
    // name) whose value is no number.
    int bad_lines = 0;
    // The file without those lines, every other line and line ending as it was. Its
    // keys read as in the damaged file, except that a key whose line went reads as its
    // default (or as a later line of the same name). Empty when nothing was bad.
    std::string mended;

    bool damaged() const { return unreadable || bad_lines > 0; }
};

// Looks over the file at `path`; a missing file is not damaged.
IniDamage inspect_ini_file(const std::string& path, const std::vector<IniNumberKey>& number_keys);
// The same look over a file's text already in memory.
IniDamage inspect_ini_text(std::string_view content, const std::vector<IniNumberKey>& number_keys);

// An integer as the dialect reads it: decimal with an optional sign, or "0x"/"0X"
// followed by hexadecimal digits. Nothing may stand around it.
std::optional<int64_t> parse_ini_integer(std::string_view text);

} // namespace movara
