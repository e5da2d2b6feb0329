#pragma once
// Extended option lines of the task options: "name=value" lines separated by CR LF,
// LF, CR or the five characters "<CRLF>".

#include <optional>
#include <string>
#include <vector>

namespace movara::media {

struct OptionLine {
    std::string name;  // lower-cased, blanks trimmed
    std::string value; // blanks trimmed
};

// The lines in order; blank lines are skipped. Nothing when a line has no "=" or no
// name; `error` then names the line.
std::optional<std::vector<OptionLine>> parse_option_lines(const std::string& text,
                                                          std::string& error);

// A whole decimal integer, nothing around it.
std::optional<long long> parse_whole_number(const std::string& text);

} // namespace movara::media
