/*
 * Works out the program's folders from the place of its executable and from the environment.
 * for_running_program() finds the folder and hands it to for_program_dir(), which makes two
 * separate choices: installed or portable decides the output folders, write access decides the
 * settings folder. Only the branch for an unwritable program folder touches the disk, creating the
 * settings folder and seeding it. Paths are joined as plain strings, so with_slash() comes before
 * a name is appended.
 */
#include "base/app_paths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace movara {

std::string with_slash(std::string dir) {
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

std::string env_or(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

std::string home_dir() {
    std::string home = env_or("HOME", "");
    if (home.empty() || home.front() != '/') {
        home.clear();
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        // getpwuid_r returns 0 with `found` null when the user has no entry, so both are tested.
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
            // pw_dir points into `buffer`, so the text is copied while that is still alive.
            home = found->pw_dir;
        }
    }
    while (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    // A home of "/" becomes empty, so that appending "/.config" gives "/.config" and not
    // "//.config".
    return home == "/" ? std::string() : home;
}

std::string xdg_state_home() {
    const std::string state = env_or("XDG_STATE_HOME", "");
    if (!state.empty() && state.front() == '/') {
        return state;
    }
    return home_dir() + "/.local/state";
}

bool make_private_folders(const std::string& dir) {
    // Starts at 1 to skip the root slash: "/a/b/" makes "/a", then "/a/b". The mkdir results are
    // ignored, since a folder that exists also reports an error; the check at the end decides.
    for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        ::mkdir(dir.substr(0, slash).c_str(), 0700);
    }
    ::mkdir(dir.c_str(), 0700);
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec);
}

std::string xdg_user_dir(const std::string& name, const std::string& fallback) {
    const std::string home = home_dir();
    const std::string set = env_or("XDG_CONFIG_HOME", "");
    const std::string config =
        with_slash(!set.empty() && set.front() == '/' ? set : home + "/.config");
    std::string text;
    const std::string wanted = "XDG_" + name + "_DIR=";
    // A few short lines; a file that cannot be read names no folder.
    std::ifstream file(config + "user-dirs.dirs", std::ios::binary);
    text.resize(64 * 1024);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // gcount() is 0 when the file did not open, which leaves the text empty and leads to the
    // fallback.
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    if (!text.empty()) {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end;
            std::string_view line(text.data() + start, end - start);
            // Moved on before the checks, so each `continue` below goes to the next line.
            start = end + 1;
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
                line.remove_prefix(1);
            }
            if (!line.starts_with(wanted)) {
                continue;
            }
            line.remove_prefix(wanted.size());
            if (line.size() < 2 || line.front() != '"' || line.find('"', 1) == line.npos) {
                continue;
            }
            std::string value(line.substr(1, line.find('"', 1) - 1));
            // With home "/home/u", the value "$HOME/Clips/" becomes "/home/u/Clips/", and the loop
            // below trims it to "/home/u/Clips". The first usable line wins.
            if (value.starts_with("$HOME")) {
                value = home + value.substr(5);
            } else if (!value.starts_with("/")) {
                continue; // the format allows only these two forms
            }
            while (value.size() > 1 && value.back() == '/') {
                value.pop_back();
            }
            return value;
        }
    }
    return with_slash(home) + fallback;
}

bool is_installed_program_dir(const std::string& program_dir) {
    std::error_code ec;
    // A folder that does not exist also fails the access test and so counts as installed.
    return access(with_slash(program_dir).c_str(), W_OK) != 0 ||
           std::filesystem::exists(with_slash(program_dir) + "Uninstall.txt", ec);
}

AppPaths AppPaths::for_program_dir(const std::string& program_dir) {
    AppPaths paths;
    paths.program_dir = with_slash(program_dir);
    paths.state_dir = with_slash(xdg_state_home()) + "movara/";
    if (is_installed_program_dir(paths.program_dir)) {
        paths.output_dir = xdg_user_dir("VIDEOS", "Videos") + "/Movara";
        paths.snapshot_dir = xdg_user_dir("PICTURES", "Pictures") + "/Movara";
    } else {
        paths.output_dir = paths.program_dir + "Output";
        paths.snapshot_dir = paths.program_dir + "Snapshot";
    }
    // Asked separately from being installed: a writable folder holding Uninstall.txt sends output
    // to the desktop's folders, yet keeps its settings beside the program.
    if (access(paths.program_dir.c_str(), W_OK) == 0) {
        paths.settings_dir = paths.program_dir;
        return paths;
    }
    const std::string home = home_dir();
    const std::string config = env_or("XDG_CONFIG_HOME", "");
    paths.settings_dir =
        with_slash(!config.empty() && config.front() == '/' ? config : home + "/.config") +
        "movara/";
    // Must come before the seeding, as copy_file does not create the target's folder. The paths
    // returned are the same whether or not either step succeeds.
    make_private_folders(paths.settings_dir);
    seed_user_settings(paths);
    return paths;
}

bool seed_user_settings(const AppPaths& paths) {
    // With one shared folder, the shipped and the user's Setup.ini are the same file, so there is
    // nothing to copy.
    if (paths.settings_dir == paths.program_dir) {
        return false;
    }
    std::error_code ec;
    if (std::filesystem::exists(paths.setup_ini(), ec) ||
        !std::filesystem::is_regular_file(paths.shipped_setup_ini(), ec)) {
        return false;
    }
    // skip_existing: another instance may have written its Setup.ini meanwhile.
    return std::filesystem::copy_file(paths.shipped_setup_ini(), paths.setup_ini(),
                                      std::filesystem::copy_options::skip_existing, ec);
}

AppPaths AppPaths::for_running_program() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the current folder stands in, and for_program_dir() turns "."
    // into "./".
    return for_program_dir(ec ? std::string(".") : exe.parent_path().string());
}

} // namespace movara
