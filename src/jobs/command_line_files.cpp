/*
 * Turns the program's arguments into absolute, normalised paths, in the order given. An argument
 * passes the option check, then local_path, which yields a path or drops it, then the join with
 * the working folder. The disk is not consulted, so a name that does not exist is kept too.
 */
#include "jobs/command_line_files.h"

#include "base/ascii_text.h"

#include <filesystem>
#include <optional>

namespace movara {

namespace {

std::string percent_decoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must be present and valid, or the "%" is copied as it is: "a%20b"
        // becomes "a b", "50%" stays "50%".
        if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
            hex_digit_value(text[i + 2]) >= 0) {
            out +=
                static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The local path of a file:// address ("file:///a", "file://localhost/a"); nothing
// for an address of another scheme or another host; the argument itself otherwise.
std::optional<std::string> local_path(const std::string& arg) {
    if (arg.rfind("file:/", 0) == 0 && arg.rfind("file://", 0) != 0) {
        return percent_decoded(arg.substr(5)); // "file:/a", as some programs write it
    }
    const auto scheme_end = arg.find("://");
    if (scheme_end == std::string::npos || arg.find('/') < scheme_end) {
        return arg;
    }
    if (arg.compare(0, scheme_end, "file") != 0) {
        return std::nullopt;
    }
    std::string rest = arg.substr(scheme_end + 3);
    if (rest.rfind("localhost/", 0) == 0) {
        // Removes only the nine letters of "localhost"; the "/" after them stays and starts the
        // path.
        rest.erase(0, 9);
    }
    if (rest.empty() || rest.front() != '/') {
        return std::nullopt;
    }
    return percent_decoded(rest);
}

} // namespace

std::vector<std::string> command_line_files(const std::vector<std::string>& args,
                                            const std::string& working_dir) {
    std::vector<std::string> files;
    bool options_ended = false;
    for (const std::string& arg : args) {
        if (!options_ended && arg == "--") {
            options_ended = true;
            continue;
        }
        if (arg.empty() || (!options_ended && arg.front() == '-')) {
            continue;
        }
        // A "--" ends only the option check: addresses after it are still converted or dropped.
        const auto path = local_path(arg);
        if (!path) {
            continue;
        }
        std::filesystem::path p(*path);
        if (p.is_relative()) {
            p = std::filesystem::path(working_dir) / p;
        }
        files.push_back(p.lexically_normal().string());
    }
    return files;
}

} // namespace movara
