/*
 * Reads the list as raw lines and splits a line into a kind and a path. The marker stays at index
 * 0, so the first entry has index 1.
 */
#include "uninstall_list.h"

#include <fstream>
#include <sstream>

namespace uninstaller {

std::optional<std::vector<std::string>> read_uninstall_list(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    if (in.bad() || lines.empty() || lines.front() != kMarker) {
        return std::nullopt;
    }
    return lines;
}

bool asks_confirmation(std::string_view executable_file_name) {
    return executable_file_name == "uninstall";
}

// "<SDIR>" does not contain "<DIR>", so the two tags cannot be confused, and a found tag means the
// line is long enough for the cut. "<DIR>/opt/a" becomes EmptyFolder with "/opt/a".
Entry parse_entry(std::string_view line) {
    if (line.find("<SDIR>") != std::string_view::npos) {
        return {EntryKind::FolderAndEmptyParents, std::string(line.substr(6))};
    }
    if (line.find("<DIR>") != std::string_view::npos) {
        return {EntryKind::EmptyFolder, std::string(line.substr(5))};
    }
    return {EntryKind::Path, std::string(line)};
}

} // namespace uninstaller
