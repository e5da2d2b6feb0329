#include "base/ini_file.h"

#include "base/ascii_text.h"
#include "base/number_text.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

struct Line {
    std::string text;
    std::string eol; // "\r\n", "\n", "\r" or empty for a last line without one
};

std::vector<Line> split_lines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back({std::string(content.substr(start)), ""});
            break;
        }
        std::size_t eol_length = content.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back({std::string(content.substr(start, end - start)),
                         std::string(content.substr(end, eol_length))});
        start = end + eol_length;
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

enum class ReadStatus { Ok, Missing, Failed };

ReadStatus read_all(const std::string& path, std::string& content) {
    content.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
    }
    char buffer[16384];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return ReadStatus::Failed;
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ReadStatus::Ok;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Writes `content` beside `path` and renames it over `path`: readers see either the old
// or the new file. Keeps the permissions of an existing file.
bool replace_file(const std::string& path, const std::string& content) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target = path;
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (!ec) {
            target = resolved;
        }
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    struct stat old_stat {};
    const bool existed = ::stat(target.c_str(), &old_stat) == 0;

    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = (folder / ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()) +
                          "-" + std::to_string(counter++)))
                   .string();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }
    bool ok = write_all(fd, content);
    if (ok && existed) {
        ok = ::fchmod(fd, old_stat.st_mode & 07777) == 0;
    }
    // Flushed before the rename, or a power cut could leave an empty file in its place.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}

std::string join(const std::vector<Line>& lines) {
    std::string content;
    for (const Line& line : lines) {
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

// The value of a key as the dialect reads it, or nothing when the file, the section or
// the key is missing.
std::optional<std::string> lookup(const std::string& path, std::string_view section,
                                  std::string_view key) {
    std::string content;
    if (read_all(path, content) != ReadStatus::Ok) {
        return std::nullopt;
    }
    std::vector<Line> lines = split_lines(content);
    KeyLocation where = locate(lines, trim(section), trim(key));
    if (!where.key) {
        return std::nullopt;
    }
    return readable_value(parse_line(lines[*where.key].text, *where.key == 0).value);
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
    if (read_all(path, content) != ReadStatus::Ok) {
        return; // reads as a missing file
    }
    const std::vector<Line> lines = split_lines(content);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = parse_line(lines[i].text, i == 0);
        if (parsed.kind == LineKind::Section) {
            sections_.push_back({std::string(parsed.name), {}});
        } else if (parsed.kind == LineKind::Key && !sections_.empty()) {
            sections_.back().keys.emplace_back(std::string(parsed.name),
                                               readable_value(parsed.value));
        }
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
        for (const auto& [name, value] : s.keys) {
            if (same_text_ignoring_case(name, key)) {
                return value;
            }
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

std::string IniFile::read_string(std::string_view section, std::string_view key,
                                 const std::string& default_value) const {
    return lookup(path_, section, key).value_or(default_value);
}

int64_t IniFile::read_int(std::string_view section, std::string_view key,
                          int64_t default_value) const {
    return integer_of(lookup(path_, section, key)).value_or(default_value);
}

bool IniFile::read_bool(std::string_view section, std::string_view key, bool default_value) const {
    return read_int(section, key, default_value ? 1 : 0) != 0;
}

double IniFile::read_real(std::string_view section, std::string_view key,
                          double default_value) const {
    return real_of(lookup(path_, section, key)).value_or(default_value);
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

bool IniFile::write_string(std::string_view section, std::string_view key, std::string_view value) {
    return write_values({{std::string(section), std::string(key), std::string(value)}});
}

bool IniFile::write_values(const std::vector<IniValue>& values) {
    for (const IniValue& v : values) {
        if (!valid_names(v.section, v.key, v.value)) {
            return false;
        }
    }
    std::string content;
    if (read_all(path_, content) == ReadStatus::Failed) {
        return false; // never replace a file we could not read
    }
    std::vector<Line> lines = split_lines(content);
    bool changed = false;
    for (const IniValue& v : values) {
        changed = set_value(lines, trim(v.section), trim(v.key), v.value) || changed;
    }
    // Nothing to change: the file stays untouched (and a missing one is not created).
    return !changed || replace_file(path_, join(lines));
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

} // namespace movara
