#pragma once
// What an uninstall list may touch. The list is a plain text file beside the program,
// so a damaged or tampered one must not reach anything outside the installation:
// every entry has to lie inside the program folder (the uninstaller's own folder),
// reached without passing a symbolic link, or be one of the few desktop-integration
// files and folders that the install step writes under the prefix (the program folder
// is PREFIX/lib/movara). Paths must be absolute and free of "." and ".." steps.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace uninstaller {

class InstallBounds {
public:
    // `program_dir` is the uninstaller's folder, as the system resolved it (no links).
    explicit InstallBounds(const std::filesystem::path& program_dir);

    const std::filesystem::path& program_dir() const { return program_dir_; }
    // PREFIX when the program folder is PREFIX/lib/movara, otherwise nothing (and then
    // no desktop-integration entry is honoured).
    const std::optional<std::filesystem::path>& prefix() const { return prefix_; }

    // The program folder itself or anything below it, with no link on the way.
    bool in_program_dir(const std::string& path) const;
    // A path a plain entry may delete: inside the program folder, or a launcher, the
    // desktop entry or the icon under the prefix. Never the user's converted files
    // and snapshots: nothing at or under the program folder's Output/ and Snapshot/.
    bool may_delete(const std::string& path) const;
    // Whether `path` is the program folder's Output/ or Snapshot/ or lies under one.
    bool is_users_work(const std::string& path) const;
    // A folder a "<DIR>" entry may remove when empty: inside the program folder, or one
    // of the folders under the prefix that lead to the desktop-integration files.
    bool may_remove_empty_folder(const std::string& path) const;

private:
    // The components of `path` below `base`, when `path` is base or under it and no
    // component before the last is a symbolic link.
    std::optional<std::vector<std::string>> below(const std::vector<std::string>& base,
                                                  const std::string& path) const;

    std::filesystem::path program_dir_;
    std::optional<std::filesystem::path> prefix_;
    std::vector<std::string> program_parts_;
    std::vector<std::string> prefix_parts_;
};

// The components of an absolute path, with repeated and trailing slashes ignored;
// nothing for a relative path or one with "." or ".." steps.
std::optional<std::vector<std::string>> path_components(const std::string& path);

} // namespace uninstaller
