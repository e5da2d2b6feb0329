#include "base/app_paths.h"

#include <cstdlib>
#include <filesystem>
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
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
            home = found->pw_dir;
        }
    }
    while (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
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
    for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        ::mkdir(dir.substr(0, slash).c_str(), 0700);
    }
    ::mkdir(dir.c_str(), 0700);
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec);
}

AppPaths AppPaths::for_program_dir(const std::string& program_dir) {
    AppPaths paths;
    paths.program_dir = with_slash(program_dir);
    paths.state_dir = with_slash(xdg_state_home()) + "movara/";
    if (access(paths.program_dir.c_str(), W_OK) == 0) {
        paths.settings_dir = paths.program_dir;
        paths.user_dir = paths.program_dir;
        return paths;
    }
    const std::string home = home_dir();
    const std::string config = env_or("XDG_CONFIG_HOME", "");
    paths.settings_dir =
        with_slash(!config.empty() && config.front() == '/' ? config : home + "/.config") +
        "movara/";
    paths.user_dir = with_slash(home) + "Movara/";
    make_private_folders(paths.settings_dir);
    seed_user_settings(paths);
    return paths;
}

bool seed_user_settings(const AppPaths& paths) {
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
    return for_program_dir(ec ? std::string(".") : exe.parent_path().string());
}

} // namespace movara
