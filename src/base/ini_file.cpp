#include "base/ini_file.h"

#include "base/ascii_text.h"
#include "base/file_text.h"
#include "base/number_text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <numeric>
#include <vector>

namespace movara {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// One line of a file: its text and its line ending ("\r\n", "\n", "\r" or empty for a
// last line without one). Views into the text while reading; owned while writing.
struct LineView {
    std::string_view text;
    std::string_view eol;
};

struct Line {
    std::string text;
    std::string eol;
};

// Hands out the lines of a text one by one, without copying them.
class LineReader {
public:
    explicit LineReader(std::string_view content) : rest_(content) {}
    bool next(LineView& line) {
        if (rest_.empty()) {
            return false;
        }
        // A plain loop: find_first_of looks each byte up in the set with a call of its
        // own, which a sanitizer build makes many times slower, and every key read scans
        // the text.
        std::size_t end = 0;
        while (end < rest_.size() && rest_[end] != '\r' && rest_[end] != '\n') {
            ++end;
        }
        if (end == rest_.size()) {
            line = {rest_, {}};
            rest_ = {};
            return true;
        }
        const std::size_t eol_length = rest_.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        line = {rest_.substr(0, end), rest_.substr(end, eol_length)};
        rest_.remove_prefix(end + eol_length);
        return true;
    }

private:
    std::string_view rest_;
};

std::vector<LineView> split_lines(std::string_view content) {
    std::vector<LineView> lines;
    LineReader reader(content);
    for (LineView line; reader.next(line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<Line> owned_lines(std::string_view content) {
    std::vector<Line> lines;
    LineReader reader(content);
    for (LineView line; reader.next(line);) {
        lines.push_back({std::string(line.text), std::string(line.eol)});
    }
    return lines;
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::string_view value;
    std::size_t value_offset = 0; // where the value starts in the line (for replacing it)
};

ParsedLine parse_line(std::string_view text, bool first_line) {
    ParsedLine parsed;
    std::size_t skipped = 0;
    if (first_line && text.substr(0, kBom.size()) == kBom) {
        skipped = kBom.size();
    }
    std::string_view body = text.substr(skipped);
    std::string_view trimmed = trim(body);
    if (!trimmed.empty() && trimmed.front() == '[') {
        std::size_t close = trimmed.find(']');
        if (close != std::string_view::npos) {
            parsed.kind = LineKind::Section;
            parsed.name = trim(trimmed.substr(1, close - 1));
        }
        return parsed;
    }
    std::size_t equals = body.find('=');
    if (equals == std::string_view::npos) {
        return parsed;
    }
    std::string_view name = trim(body.substr(0, equals));
    if (name.empty()) {
        return parsed;
    }
    std::size_t value_start = equals + 1;
    while (value_start < body.size() && is_blank(body[value_start])) {
        ++value_start;
    }
    parsed.kind = LineKind::Key;
    parsed.name = name;
    parsed.value = trim(body.substr(value_start));
    parsed.value_offset = skipped + value_start;
    return parsed;
}

// Where a key stands in the file: the first section of that name and, inside it, the
// first key of that name.
struct KeyLocation {
    std::optional<std::size_t> section;
    std::optional<std::size_t> key;
    std::size_t section_end = 0; // one past the section's last line
};

KeyLocation locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    KeyLocation where;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ParsedLine parsed = parse_line(lines[i].text, i == 0);
        if (parsed.kind == LineKind::Section) {
            if (where.section) {
                where.section_end = i;
                return where;
            }
            if (same_text_ignoring_case(parsed.name, section)) {
                where.section = i;
            }
        } else if (where.section && !where.key && parsed.kind == LineKind::Key &&
                   same_text_ignoring_case(parsed.name, key)) {
            where.key = i;
        }
    }
    where.section_end = lines.size();
    return where;
}

template <class L> std::string join(const std::vector<L>& lines) {
    std::string content;
    for (const L& line : lines) {
        content += line.text;
        content += line.eol;
    }
    return content;
}

bool has_line_break(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

bool valid_names(std::string_view section, std::string_view key, std::string_view value) {
    section = trim(section);
    key = trim(key);
    return !section.empty() && !key.empty() && !has_line_break(section) && !has_line_break(key) &&
           !has_line_break(value) && section.find(']') == section.npos &&
           key.find('=') == key.npos && key.front() != '[';
}

} // namespace

std::optional<int64_t> parse_ini_integer(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::string_view digits = text.substr(2);
        uint64_t value = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (ec != std::errc() || end != digits.data() + digits.size() ||
            value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<int64_t>(value);
    }
    return parse_integer(text);
}

namespace {

// A value as it is read: at most MaxValueLength bytes, cut at a character boundary so
// the result stays valid UTF-8.
std::string readable_value(std::string_view value) {
    if (value.size() > IniFile::MaxValueLength) {
        std::size_t cut = IniFile::MaxValueLength;
        while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        value = value.substr(0, cut);
    }
    return std::string(value);
}

// The value of a key as the dialect reads it, or nothing when the section or the key is
// missing: the first section of that name and, in it, the first key of that name.
std::optional<std::string> lookup(std::string_view content, std::string_view section,
                                  std::string_view key) {
    section = trim(section);
    key = trim(key);
    LineReader reader(content);
    bool in_section = false;
    bool first_line = true;
    for (LineView line; reader.next(line); first_line = false) {
        const ParsedLine parsed = parse_line(line.text, first_line);
        if (parsed.kind == LineKind::Section) {
            if (in_section) {
                return std::nullopt; // the section ended without the key
            }
            in_section = same_text_ignoring_case(parsed.name, section);
        } else if (in_section && parsed.kind == LineKind::Key &&
                   same_text_ignoring_case(parsed.name, key)) {
            return readable_value(parsed.value);
        }
    }
    return std::nullopt;
}

std::optional<int64_t> integer_of(const std::optional<std::string>& text) {
    return text ? parse_ini_integer(*text) : std::nullopt;
}

std::optional<double> real_of(const std::optional<std::string>& text) {
    return text ? parse_real(*text) : std::nullopt;
}

} // namespace

IniSnapshot::IniSnapshot(const std::string& path) {
    std::string content;
    if (read_file_text(path, content) == ReadStatus::Ok) {
        read(content);
    } // else it reads as a missing file
}

IniSnapshot IniSnapshot::of_text(std::string_view content) {
    IniSnapshot snapshot;
    snapshot.read(content);
    return snapshot;
}

void IniSnapshot::read(std::string_view content) {
    LineReader reader(content);
    bool first_line = true;
    for (LineView line; reader.next(line); first_line = false) {
        const ParsedLine parsed = parse_line(line.text, first_line);
        if (parsed.kind == LineKind::Section) {
            sections_.push_back({std::string(parsed.name), {}, {}});
        } else if (parsed.kind == LineKind::Key && !sections_.empty()) {
            sections_.back().keys.emplace_back(std::string(parsed.name),
                                               readable_value(parsed.value));
        }
    }
    for (Section& section : sections_) {
        const auto& keys = section.keys;
        section.by_name.resize(keys.size());
        std::iota(section.by_name.begin(), section.by_name.end(), 0u);
        std::sort(section.by_name.begin(), section.by_name.end(), [&](uint32_t a, uint32_t b) {
            if (less_ignoring_case(keys[a].first, keys[b].first)) {
                return true;
            }
            return a < b && !less_ignoring_case(keys[b].first, keys[a].first);
        });
    }
}

std::optional<std::string> IniSnapshot::lookup(std::string_view section,
                                               std::string_view key) const {
    section = trim(section);
    key = trim(key);
    // The first section of that name, and in it the first key of that name.
    for (const Section& s : sections_) {
        if (!same_text_ignoring_case(s.name, section)) {
            continue;
        }
        const auto first = std::lower_bound(s.by_name.begin(), s.by_name.end(), key,
                                            [&](uint32_t at, std::string_view name) {
                                                return less_ignoring_case(s.keys[at].first, name);
                                            });
        if (first != s.by_name.end() && same_text_ignoring_case(s.keys[*first].first, key)) {
            return s.keys[*first].second;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::string IniSnapshot::read_string(std::string_view section, std::string_view key,
                                     const std::string& default_value) const {
    return lookup(section, key).value_or(default_value);
}

int64_t IniSnapshot::read_int(std::string_view section, std::string_view key,
                              int64_t default_value) const {
    return integer_of(lookup(section, key)).value_or(default_value);
}

bool IniSnapshot::read_bool(std::string_view section, std::string_view key,
                            bool default_value) const {
    return read_int(section, key, default_value ? 1 : 0) != 0;
}

double IniSnapshot::read_real(std::string_view section, std::string_view key,
                              double default_value) const {
    return real_of(lookup(section, key)).value_or(default_value);
}

std::string IniText::read_string(std::string_view section, std::string_view key,
                                 const std::string& default_value) const {
    return lookup(content_, section, key).value_or(default_value);
}

int64_t IniText::read_int(std::string_view section, std::string_view key,
                          int64_t default_value) const {
    return integer_of(lookup(content_, section, key)).value_or(default_value);
}

bool IniText::read_bool(std::string_view section, std::string_view key, bool default_value) const {
    return read_int(section, key, default_value ? 1 : 0) != 0;
}

double IniText::read_real(std::string_view section, std::string_view key,
                          double default_value) const {
    return real_of(lookup(content_, section, key)).value_or(default_value);
}

namespace {

// The file's text, or an empty text (which reads as a missing file) when it could not
// be read.
IniText text_of_file(const std::string& path) {
    std::string content;
    if (read_file_text(path, content) != ReadStatus::Ok) {
        content.clear();
    }
    return IniText(std::move(content));
}

} // namespace

std::string IniFile::read_string(std::string_view section, std::string_view key,
                                 const std::string& default_value) const {
    return text_of_file(path_).read_string(section, key, default_value);
}

int64_t IniFile::read_int(std::string_view section, std::string_view key,
                          int64_t default_value) const {
    return text_of_file(path_).read_int(section, key, default_value);
}

bool IniFile::read_bool(std::string_view section, std::string_view key, bool default_value) const {
    return read_int(section, key, default_value ? 1 : 0) != 0;
}

double IniFile::read_real(std::string_view section, std::string_view key,
                          double default_value) const {
    return text_of_file(path_).read_real(section, key, default_value);
}

namespace {

// Puts one value into the lines: replaces it in place, or appends the key to its section,
// or appends the section to the file. False when the value already stood there.
bool set_value(std::vector<Line>& lines, std::string_view section, std::string_view key,
               std::string_view value) {
    std::string eol = "\n";
    for (const Line& line : lines) {
        if (!line.eol.empty()) {
            eol = line.eol;
            break;
        }
    }
    const std::string key_line = std::string(key) + "=" + std::string(value);

    KeyLocation where = locate(lines, section, key);
    if (where.key) {
        Line& line = lines[*where.key];
        ParsedLine parsed = parse_line(line.text, *where.key == 0);
        if (parsed.value == value) {
            return false;
        }
        line.text = line.text.substr(0, parsed.value_offset) + std::string(value);
    } else if (where.section) {
        // After the section's last non-blank line, so a blank line that separates it
        // from the next section stays where it is.
        std::size_t after = *where.section;
        for (std::size_t i = *where.section + 1; i < where.section_end; ++i) {
            if (!trim(lines[i].text).empty()) {
                after = i;
            }
        }
        if (lines[after].eol.empty()) {
            lines[after].eol = eol;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after) + 1, Line{key_line, eol});
    } else {
        if (!lines.empty()) {
            if (lines.back().eol.empty()) {
                lines.back().eol = eol;
            }
            if (!trim(lines.back().text).empty()) {
                lines.push_back({"", eol});
            }
        }
        lines.push_back({"[" + std::string(section) + "]", eol});
        lines.push_back({key_line, eol});
    }
    return true;
}

} // namespace

bool IniText::write_string(std::string_view section, std::string_view key, std::string_view value) {
    return write_values({{std::string(section), std::string(key), std::string(value)}});
}

bool IniText::write_values(const std::vector<IniValue>& values, bool* changed) {
    if (changed != nullptr) {
        *changed = false;
    }
    for (const IniValue& v : values) {
        if (!valid_names(v.section, v.key, v.value)) {
            return false;
        }
    }
    std::vector<Line> lines = owned_lines(content_);
    bool any = false;
    for (const IniValue& v : values) {
        any = set_value(lines, trim(v.section), trim(v.key), v.value) || any;
    }
    if (any) {
        content_ = join(lines);
    }
    if (changed != nullptr) {
        *changed = any;
    }
    return true;
}

bool IniFile::write_string(std::string_view section, std::string_view key, std::string_view value) {
    return write_values({{std::string(section), std::string(key), std::string(value)}});
}

bool IniFile::write_values(const std::vector<IniValue>& values) {
    std::string content;
    if (read_file_text(path_, content) == ReadStatus::Failed) {
        return false; // never replace a file we could not read
    }
    IniText text(std::move(content));
    bool changed = false;
    if (!text.write_values(values, &changed)) {
        return false;
    }
    // Nothing to change: the file stays untouched (and a missing one is not created).
    return !changed || replace_file(path_, text.content());
}

bool IniFile::write_int(std::string_view section, std::string_view key, int64_t value) {
    return write_string(section, key, std::to_string(value));
}

bool IniFile::write_bool(std::string_view section, std::string_view key, bool value) {
    return write_string(section, key, value ? "1" : "0");
}

bool IniFile::write_real(std::string_view section, std::string_view key, double value) {
    return write_string(section, key, real_text(value));
}

namespace {

bool reads_as_number(std::string_view value, bool real) {
    const std::string text = readable_value(value);
    return real ? parse_real(text).has_value() : parse_ini_integer(text).has_value();
}

// The number keys of one section: the few a key line is looked up among.
std::vector<const IniNumberKey*> number_keys_of(const std::vector<IniNumberKey>& keys,
                                                std::string_view section) {
    std::vector<const IniNumberKey*> found;
    for (const IniNumberKey& k : keys) {
        if (same_text_ignoring_case(k.section, section)) {
            found.push_back(&k);
        }
    }
    return found;
}

const IniNumberKey* number_key(const std::vector<const IniNumberKey*>& section_keys,
                               std::string_view key) {
    for (const IniNumberKey* k : section_keys) {
        if (same_text_ignoring_case(k->key, key)) {
            return k;
        }
    }
    return nullptr;
}

bool comment(std::string_view trimmed) {
    return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

// One look over the lines: the number of bad ones; the others go to `kept`. Once a bad
// key line goes, a later line of the same name is the one read, so a name counts as seen
// only from its first line that stays: the lines before it go too, and the mended file
// is whole after this one look.
int sort_out_bad_lines(const std::vector<LineView>& lines,
                       const std::vector<IniNumberKey>& number_keys, std::vector<LineView>& kept) {
    int bad_lines = 0;
    // Only the first section of a name and the first key of a name in it are ever read.
    std::vector<std::string> sections_seen;
    std::vector<std::string> keys_seen;
    std::vector<const IniNumberKey*> section_numbers;
    bool in_section = false;
    bool first_of_name = false;
    std::string section;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = lines[i].text;
        const ParsedLine parsed = parse_line(text, i == 0);
        const std::string_view trimmed =
            trim(text.substr(i == 0 && text.substr(0, kBom.size()) == kBom ? kBom.size() : 0));
        bool bad = false;
        if (comment(trimmed)) {
            // Kept as it is, whatever the reading makes of it.
        } else if (parsed.kind == LineKind::Section) {
            section = std::string(parsed.name);
            in_section = true;
            first_of_name = std::none_of(
                sections_seen.begin(), sections_seen.end(),
                [&](const std::string& seen) { return same_text_ignoring_case(seen, section); });
            if (first_of_name) {
                sections_seen.push_back(section);
            }
            section_numbers = first_of_name ? number_keys_of(number_keys, section)
                                            : std::vector<const IniNumberKey*>{};
            keys_seen.clear();
        } else if (parsed.kind == LineKind::Key) {
            bad = !in_section || text.find('\0') != std::string_view::npos;
            const bool first_key =
                first_of_name &&
                std::none_of(keys_seen.begin(), keys_seen.end(), [&](const std::string& seen) {
                    return same_text_ignoring_case(seen, parsed.name);
                });
            if (!bad && first_key) {
                const IniNumberKey* number = number_key(section_numbers, parsed.name);
                bad = number != nullptr && !reads_as_number(parsed.value, number->real);
                if (!bad) {
                    keys_seen.emplace_back(parsed.name);
                }
            }
        } else {
            bad = !trimmed.empty();
        }
        if (bad) {
            ++bad_lines;
        } else {
            kept.push_back(lines[i]);
        }
    }
    return bad_lines;
}

} // namespace

IniDamage inspect_ini_text(std::string_view content, const std::vector<IniNumberKey>& number_keys) {
    IniDamage damage;
    std::vector<LineView> kept;
    damage.bad_lines = sort_out_bad_lines(split_lines(content), number_keys, kept);
    if (damage.bad_lines > 0) {
        damage.mended = join(kept);
    }
    return damage;
}

IniDamage inspect_ini_file(const std::string& path, const std::vector<IniNumberKey>& number_keys) {
    std::string content;
    const ReadStatus status = read_file_text(path, content);
    if (status == ReadStatus::Missing) {
        return {};
    }
    if (status == ReadStatus::Failed) {
        IniDamage damage;
        damage.unreadable = true;
        return damage;
    }
    return inspect_ini_text(content, number_keys);
}

} // namespace movara
