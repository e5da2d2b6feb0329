/*
 * Cuts the text of extended options into name and value pairs and reads whole numbers from such
 * values. The text is split at line breaks first, then each piece is trimmed and split at its
 * first "=". One bad line rejects the whole text. Values stay plain text, and callers that need a
 * number convert them with the strict reader at the end.
 */
#include "media/engine/option_lines.h"

#include <cctype>
#include <charconv>

namespace movara::media {

namespace {

std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    // The cast matters: isspace is undefined for a negative char, which a UTF-8 byte can be.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string> split_lines(const std::string& text) {
    static const std::string kMarker = "<CRLF>";
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (text.compare(i, kMarker.size(), kMarker) == 0) {
            lines.push_back(line);
            line.clear();
            // The marker is six characters long: five are skipped here and the sixth by the loop's
            // ++i.
            i += kMarker.size() - 1;
        } else {
            line += text[i];
        }
    }
    // The text after the last break has no end mark of its own. Empty text gives one empty line,
    // which the caller skips.
    lines.push_back(line);
    return lines;
}

} // namespace

std::optional<std::vector<OptionLine>> parse_option_lines(const std::string& text,
                                                          std::string& error) {
    std::vector<OptionLine> result;
    for (const std::string& raw : split_lines(text)) {
        std::string line = trimmed(raw);
        if (line.empty()) {
            continue;
        }
        // Only the first "=" splits, so "a=b=c" gives the name "a" and the value "b=c".
        size_t eq = line.find('=');
        std::string name = eq == std::string::npos ? std::string() : trimmed(line.substr(0, eq));
        if (name.empty()) {
            error = "Incorrect option line '" + line + "'";
            return std::nullopt;
        }
        for (char& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        result.push_back({name, trimmed(line.substr(eq + 1))});
    }
    return result;
}

std::optional<long long> parse_whole_number(const std::string& text) {
    long long value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a minus sign but no plus, so a plus is stepped over here.
    if (first != last && *first == '+') {
        ++first;
    }
    auto [end, ec] = std::from_chars(first, last, value);
    // Overflow sets ec, and an end short of last means trailing characters, so "12x" is refused.
    if (ec != std::errc() || end != last || first == last) {
        return std::nullopt;
    }
    return value;
}

} // namespace movara::media
