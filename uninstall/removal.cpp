/*
 * Turns one parsed entry into file-system calls and tells the result as an Outcome. remove_entry()
 * picks the routine by the entry's kind, and that routine asks InstallBounds before it deletes
 * anything. Failed calls are not reported one by one: a missing file and a folder that still has
 * content both end as LeftAlone.
 */
#include "removal.h"

#include <fnmatch.h>
#include <unistd.h>

#include <vector>

namespace uninstaller {

namespace fs = std::filesystem;

namespace {

bool has_wildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

// Deletes a link as a link and a folder with everything in it; links inside a folder
// are removed, never followed.
bool delete_one(const fs::path& path) {
    std::error_code ec;
    // symlink_status does not follow the last step, so a link whose target is gone still counts as
    // existing and can be deleted.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) {
        return false;
    }
    if (fs::is_directory(status)) {
        return fs::remove_all(path, ec) != static_cast<std::uintmax_t>(-1) && !ec;
    }
    return fs::remove(path, ec) && !ec;
}

Outcome delete_matches(const std::string& pattern, const InstallBounds& bounds) {
    const auto slash = pattern.find_last_of('/');
    const std::string folder = pattern.substr(0, slash == 0 ? 1 : slash);
    const std::string name_pattern = pattern.substr(slash + 1);
    // The folder must be inside the program folder; its own entries then are too.
    // Nothing of the user's converted files and snapshots ever matches.
    if (!bounds.in_program_dir(folder) || !bounds.in_program_dir(pattern) ||
        bounds.is_users_work(folder)) {
        return Outcome::Refused;
    }
    // Matches are gathered first and deleted afterwards, so the folder does not change while it is
    // being read.
    std::vector<fs::path> matches;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // With flags 0 a leading dot is nothing special, so "*" also matches hidden names.
        if (fnmatch(name_pattern.c_str(), name.c_str(), 0) == 0 &&
            !bounds.is_users_work(it->path().string())) {
            matches.push_back(it->path());
        }
    }
    bool any = false;
    for (const fs::path& match : matches) {
        // delete_one() stands left of ||, so it runs for each match even after one has succeeded.
        any = delete_one(match) || any;
    }
    return any ? Outcome::Removed : Outcome::LeftAlone;
}

} // namespace

Outcome delete_path(const std::string& path, const InstallBounds& bounds) {
    const auto slash = path.find_last_of('/');
    if (slash != std::string::npos && has_wildcard(path.substr(slash + 1))) {
        return delete_matches(path, bounds);
    }
    if (!bounds.may_delete(path)) {
        return Outcome::Refused;
    }
    return delete_one(path) ? Outcome::Removed : Outcome::LeftAlone;
}

Outcome remove_empty_folder(const std::string& path, const InstallBounds& bounds) {
    if (!bounds.may_remove_empty_folder(path)) {
        return Outcome::Refused;
    }
    // rmdir takes only an empty folder and never a link.
    return ::rmdir(path.c_str()) == 0 ? Outcome::Removed : Outcome::LeftAlone;
}

Outcome remove_folder_and_empty_parents(const std::string& path, const InstallBounds& bounds) {
    if (!bounds.in_program_dir(path)) {
        return Outcome::Refused;
    }
    const auto parts = path_components(path);
    const std::size_t top = path_components(bounds.program_dir().string())->size();
    bool any = false;
    std::string folder;
    // With the program folder /opt/m (2 parts) and the path /opt/m/a/b (4 parts), the depths tried
    // are 4, 3 and 2. No early exit is needed: rmdir fails on a folder that still holds something,
    // and a folder already gone does not keep its parents from being tried.
    for (std::size_t depth = parts->size(); depth >= top && depth > 0; --depth) {
        folder.clear();
        for (std::size_t i = 0; i < depth; ++i) {
            folder += '/' + (*parts)[i];
        }
        any = ::rmdir(folder.c_str()) == 0 || any;
    }
    return any ? Outcome::Removed : Outcome::LeftAlone;
}

Outcome remove_entry(const Entry& entry, const InstallBounds& bounds) {
    switch (entry.kind) {
    case EntryKind::FolderAndEmptyParents:
        return remove_folder_and_empty_parents(entry.path, bounds);
    case EntryKind::EmptyFolder:
        return remove_empty_folder(entry.path, bounds);
    case EntryKind::Path:
        break;
    }
    return delete_path(entry.path, bounds);
}

} // namespace uninstaller
