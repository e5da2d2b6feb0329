/*
 * Decides from a path's text, plus a check for symbolic links, whether an entry may be deleted or
 * its empty folder removed. Paths are split into components and compared with those of the program
 * folder, so "/opt/movara2" never counts as being under "/opt/movara". When the program folder
 * ends in lib/movara, the folder two levels up becomes a prefix, below which a fixed set of
 * integration files and folders is accepted too. Whatever matches neither area is refused.
 */
#include "install_bounds.h"

#include <algorithm>
#include <cctype>

namespace uninstaller {

namespace fs = std::filesystem;

namespace {

std::string join(const std::vector<std::string>& parts, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i) {
        path += '/';
        path += parts[i];
    }
    return path.empty() ? std::string("/") : path;
}

// "48x48" or "scalable": the size folders of the hicolor theme.
bool is_icon_size(const std::string& name) {
    if (name == "scalable") {
        return true;
    }
    // "48x48" passes; "x48", "48x" and "4x8x16" do not, as digits are needed on both sides of a
    // single x.
    const auto x = name.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == name.size()) {
        return false;
    }
    return std::all_of(
               name.begin(), name.end(),
               [](char c) { return c == 'x' || std::isdigit(static_cast<unsigned char>(c)); }) &&
           std::count(name.begin(), name.end(), 'x') == 1;
}

using Parts = std::vector<std::string>;

bool is_integration_file(const Parts& rel) {
    if (rel.size() == 2 && rel[0] == "bin") {
        return rel[1] == "movara" || rel[1] == "movara-convert";
    }
    if (rel.size() == 3 && rel[0] == "share" && rel[1] == "applications") {
        return rel[2] == "movara.desktop";
    }
    if (rel.size() == 3 && rel[0] == "share" && rel[1] == "metainfo") {
        return rel[2] == "org.example.movara.Movara.metainfo.xml"; // the software centres' listing
    }
    return rel.size() == 6 && rel[0] == "share" && rel[1] == "icons" && rel[2] == "hicolor" &&
           is_icon_size(rel[3]) && rel[4] == "apps" &&
           (rel[5] == "movara.png" || rel[5] == "movara.svg");
}

bool is_integration_folder(const Parts& rel) {
    static const std::vector<Parts> fixed = {{"bin"},
                                             {"lib"},
                                             {"share"},
                                             {"share", "applications"},
                                             {"share", "metainfo"},
                                             {"share", "icons"},
                                             {"share", "icons", "hicolor"}};
    if (std::find(fixed.begin(), fixed.end(), rel) != fixed.end()) {
        return true;
    }
    return (rel.size() == 4 || rel.size() == 5) && rel[0] == "share" && rel[1] == "icons" &&
           rel[2] == "hicolor" && is_icon_size(rel[3]) && (rel.size() == 4 || rel[4] == "apps");
}

} // namespace

// Refuses relative paths and any "." or ".." component, since comparing components is meaningless
// if a later one can climb back out. Repeated and trailing slashes vanish: "/a//b/" gives {"a",
// "b"}, and "/" gives an empty list.
std::optional<std::vector<std::string>> path_components(const std::string& path) {
    if (path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string part = path.substr(start, end - start);
        if (part == "." || part == "..") {
            return std::nullopt;
        }
        if (!part.empty()) {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    return parts;
}

InstallBounds::InstallBounds(const fs::path& program_dir) : program_dir_(program_dir) {
    // An unusable program folder and "/" both end up as an empty list, which in_program_dir()
    // answers with false; otherwise an empty base would match every absolute path.
    program_parts_ = path_components(program_dir.string()).value_or(Parts{});
    const auto n = program_parts_.size();
    // "/usr/lib/movara" gives the prefix "/usr"; "/opt/movara" gives none, so nothing outside the
    // program folder is then accepted.
    if (n >= 2 && program_parts_[n - 2] == "lib" && program_parts_[n - 1] == "movara") {
        prefix_parts_.assign(program_parts_.begin(), program_parts_.end() - 2);
        prefix_ = fs::path(join(prefix_parts_, prefix_parts_.size()));
    }
}

// Returns the components of the path after the base, an empty list for the base itself, or nullopt
// when the path is not below it.
std::optional<std::vector<std::string>> InstallBounds::below(const Parts& base,
                                                             const std::string& path) const {
    const auto parts = path_components(path);
    if (!parts || parts->size() < base.size() ||
        !std::equal(base.begin(), base.end(), parts->begin())) {
        return std::nullopt;
    }
    // The base itself was resolved by the system; every step after it up to the
    // entry's own folder must be a real folder, not a link leading elsewhere.
    for (std::size_t depth = base.size() + 1; depth < parts->size(); ++depth) {
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(join(*parts, depth), ec))) {
            return std::nullopt;
        }
    }
    return Parts(parts->begin() + static_cast<std::ptrdiff_t>(base.size()), parts->end());
}

bool InstallBounds::in_program_dir(const std::string& path) const {
    return !program_parts_.empty() && below(program_parts_, path).has_value();
}

// Compares text alone, without the link check, so a path under Output or Snapshot is recognised
// even when it runs through a link.
bool InstallBounds::is_users_work(const std::string& path) const {
    if (program_parts_.empty()) {
        return false;
    }
    const auto parts = path_components(path);
    if (!parts || parts->size() <= program_parts_.size() ||
        !std::equal(program_parts_.begin(), program_parts_.end(), parts->begin())) {
        return false;
    }
    const std::string& first = (*parts)[program_parts_.size()];
    return first == "Output" || first == "Snapshot";
}

bool InstallBounds::may_delete(const std::string& path) const {
    // Must come before the program folder test, which would accept these paths as well.
    if (is_users_work(path)) {
        return false;
    }
    if (in_program_dir(path)) {
        return true;
    }
    if (!prefix_) {
        return false;
    }
    const auto rel = below(prefix_parts_, path);
    return rel && is_integration_file(*rel);
}

bool InstallBounds::may_remove_empty_folder(const std::string& path) const {
    if (in_program_dir(path)) {
        return true;
    }
    if (!prefix_) {
        return false;
    }
    const auto rel = below(prefix_parts_, path);
    return rel && is_integration_folder(*rel);
}

} // namespace uninstaller
