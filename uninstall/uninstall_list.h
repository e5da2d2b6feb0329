#pragma once
// Reading Uninstall.txt: the marker line, then one entry per line, removed in file
// order. A line holding "<SDIR>" names a folder removed with its empty parents; one
// holding "<DIR>" a folder removed when empty; any other line a file, a folder or a
// wildcard pattern that is deleted outright.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace uninstaller {

inline constexpr std::string_view kMarker = "Movara Uninstall";

// The file's lines (line 0 is the marker), or nothing when the file cannot be read
// or its first line is not the marker. Line ends may be LF or CR LF.
std::optional<std::vector<std::string>> read_uninstall_list(const std::filesystem::path& file);

// The confirmation question is asked only when the program runs under its own name.
bool asks_confirmation(std::string_view executable_file_name);

enum class EntryKind {
    FolderAndEmptyParents, // "<SDIR>"
    EmptyFolder,           // "<DIR>"
    Path,                  // a file, a whole folder or a wildcard pattern
};

struct Entry {
    EntryKind kind;
    std::string path;
};

// "<SDIR>" lines lose their first 6 characters, "<DIR>" lines their first 5, wherever
// in the line the tag stands.
Entry parse_entry(std::string_view line);

} // namespace uninstaller
