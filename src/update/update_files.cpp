/*
 * Works out where a listed file goes below the program folder, tests such places, and builds,
 * reads and stores the text of Update.dat. The tests come in two layers: target_relative_path
 * makes a relative path and passes it to is_safe_relative_path, which judges the text alone, while
 * resolves_inside asks the disk where symbolic links lead. format_update_dat and parse_update_dat
 * are counterparts. No state is kept between calls, and file system errors come back as return
 * values, not exceptions.
 */
#include "update/update_files.h"

#include <fstream>

#include <fcntl.h>
#include <unistd.h>

namespace movara {

namespace fs = std::filesystem;

std::string url_file_name(std::string_view url) {
    const std::size_t slash = url.rfind('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

bool is_safe_relative_path(std::string_view relative) {
    if (relative.empty()) {
        return false;
    }
    // Every step a plain name: no empty, "." or ".." step (so "/x", "a//b", "./x" and
    // "a/" are all refused), and no control character anywhere.
    std::size_t pos = 0;
    // "<=" gives a trailing "/" one more round: for "a/" pos becomes 2, the size, so the last step
    // is empty and the path is refused. For "a" pos becomes 2, past the size of 1, and the loop
    // ends.
    while (pos <= relative.size()) {
        std::size_t slash = relative.find('/', pos);
        if (slash == std::string_view::npos) {
            slash = relative.size();
        }
        const std::string_view step = relative.substr(pos, slash - pos);
        if (step.empty() || step == "." || step == "..") {
            return false;
        }
        for (const char c : step) {
            // Without the cast, bytes from 0x80 up (UTF-8 names) would be negative where char is
            // signed, and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                return false;
            }
        }
        pos = slash + 1;
    }
    // The hand-over's own files are never a download's target, nor the files that are
    // the user's: the settings, the user profiles and the uninstall list.
    const std::string_view first = relative.substr(0, relative.find('/'));
    for (const char* own : {kStagingFolder, kBackupFolder, kInstallJournal}) {
        if (first == own) {
            return false;
        }
    }
    // Compared with the whole path, so only the files directly in the program folder are
    // protected: "sub/User.ini" passes.
    for (const char* own : {kUpdateDat, "Setup.ini", "User.ini", "Uninstall.txt"}) {
        if (relative == own) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> target_relative_path(std::string_view folder_line,
                                                std::string_view url) {
    std::string folder = folder_line.size() > 8 ? std::string(folder_line.substr(8)) : "";
    for (char& c : folder) {
        if (c == '\\') {
            c = '/';
        }
    }
    // For a rest of "\plugins\x" the text is now "/plugins/x" and ends up as "plugins/x/", ready
    // for the file name.
    if (!folder.empty()) {
        if (folder.front() == '/') {
            folder.erase(0, 1);
        }
        // A rest of just "/" is empty by now; adding a "/" again would give the path an empty
        // first step and have it refused.
        if (!folder.empty() && folder.back() != '/') {
            folder += '/';
        }
    }
    const std::string name = url_file_name(url);
    // A backslash is an ordinary character to is_safe_relative_path, so a name holding one has to
    // be refused here.
    if (name.find('\\') != std::string::npos) {
        return std::nullopt;
    }
    std::string relative = folder + name;
    if (!is_safe_relative_path(relative)) {
        return std::nullopt;
    }
    return relative;
}

bool install_interrupted(const fs::path& program_dir) {
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link under the journal's name
    // counts as a journal.
    return fs::exists(fs::symlink_status(program_dir / kInstallJournal, ec));
}

bool resolves_inside(const fs::path& program_dir, const fs::path& target) {
    std::error_code ec;
    const fs::path base = fs::canonical(program_dir, ec);
    if (ec) {
        return false;
    }
    // Resolves the part that exists and appends the rest, so a target not yet created can be
    // tested too.
    const fs::path resolved = fs::weakly_canonical(target, ec);
    if (ec) {
        return false;
    }
    auto b = base.begin();
    auto r = resolved.begin();
    // Compares whole path steps, not characters: "/opt/app2/x" is not inside "/opt/app", because
    // "app2" differs from "app".
    for (; b != base.end(); ++b, ++r) {
        if (r == resolved.end() || *b != *r) {
            return false;
        }
    }
    return r != resolved.end(); // the folder itself is not a file inside it
}

std::string canonical_program_dir(const fs::path& dir) {
    std::error_code ec;
    fs::path resolved = fs::canonical(dir, ec);
    std::string text = (ec ? dir : resolved).string();
    if (text.empty() || text.back() != '/') {
        text += '/';
    }
    return text;
}

std::string format_update_dat(const UpdateDat& dat) {
    std::string text = dat.program_name + "\r\n";
    for (const std::string& file : dat.files) {
        text += file + "\r\n";
    }
    return text;
}

std::optional<UpdateDat> parse_update_dat(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos) {
            lf = text.size();
        }
        std::string_view line = text.substr(pos, lf - pos);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        pos = lf + 1;
    }
    if (lines.empty() || lines.front().empty()) {
        return std::nullopt;
    }
    UpdateDat dat;
    dat.program_name = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!lines[i].empty()) {
            dat.files.push_back(lines[i]);
        }
    }
    return dat;
}

bool write_file_atomically(const fs::path& path, const std::string& text) {
    // Beside the target, hence on the same file system, where a rename replaces the old file in
    // one step.
    const fs::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    // The stream is closed by now, so its text has reached the kernel; fsync pushes it to the disk
    // before the rename, lest a power cut leave the new name on an empty file.
    if (const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace movara
