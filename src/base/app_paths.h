#pragma once
// Where Movara finds its files. The program folder is the folder of the running
// executable and holds format.dat, data/, LibAV/, Complete.wav, Merge/ and Help.html.
// Settings live there too when it is writable; a system-wide install keeps them in
// $XDG_CONFIG_HOME/movara. An installed program (scripts/install leaves Uninstall.txt
// beside it; a system-wide one is not writable) converts into Movara/ of the desktop's
// Videos folder and saves snapshots into Movara/ of its Pictures folder; a portable or
// build folder keeps its own Output/ and Snapshot/.

#include <string>

namespace movara {

struct AppPaths {
    std::string program_dir;  // ends with "/"
    std::string settings_dir; // ends with "/"
    // The default Output and Snapshot folders, without "/" at the end.
    std::string output_dir;
    std::string snapshot_dir;
    // The user's state folder for Movara ($XDG_STATE_HOME/movara/), wherever the program
    // is installed: what a session leaves for the next one. Ends with "/".
    std::string state_dir;

    // Paths for a program in `program_dir`. Whether it is installed decides the default
    // Output and Snapshot folders; the environment gives the settings folder when it
    // is not writable.
    static AppPaths for_program_dir(const std::string& program_dir);
    // Paths for the running executable.
    static AppPaths for_running_program();

    // The Setup.ini shipped beside the program: the defaults of a fresh install.
    std::string shipped_setup_ini() const { return program_dir + "Setup.ini"; }
    std::string setup_ini() const { return settings_dir + "Setup.ini"; }
    std::string user_ini() const { return settings_dir + "User.ini"; }
    std::string format_dat() const { return program_dir + "format.dat"; }
    std::string libav_dir() const { return program_dir + "LibAV"; }
    std::string default_output_dir() const { return output_dir; }
    std::string default_snapshot_dir() const { return snapshot_dir; }
    std::string default_sound_file() const { return program_dir + "Complete.wav"; }
    // The copy of the job list kept against a crash.
    std::string job_list_copy() const { return state_dir + "jobs"; }
};

// `dir` ending with exactly the "/" it may already have.
std::string with_slash(std::string dir);
// The environment variable's value, or `fallback` when it is unset or empty.
std::string env_or(const char* name, const std::string& fallback);

// The user's home folder: $HOME when it is an absolute path, else the home folder of
// the user's passwd entry (never the shared temporary folder). Without "/" at the end;
// empty when neither names one.
std::string home_dir();

// One of the desktop's own folders ("VIDEOS", "PICTURES", ...) as xdg-user-dir tells
// it: $XDG_CONFIG_HOME/user-dirs.dirs, whose values are "$HOME/..." or absolute paths;
// `fallback` (under the home folder) when the file does not name it. Without "/" at
// the end.
std::string xdg_user_dir(const std::string& name, const std::string& fallback);

// Whether `program_dir` is an installed program rather than a portable or build folder.
bool is_installed_program_dir(const std::string& program_dir);

// $XDG_STATE_HOME when it is set to an absolute path, else ~/.local/state (a relative
// value is to be ignored, as the base directory rules say). Without "/" at the end.
std::string xdg_state_home();

// Creates `dir` and the folders above it that are missing, each of them 0700 (folders
// that exist are left as they are). Whether `dir` is a folder afterwards.
bool make_private_folders(const std::string& dir);

// When settings live apart from the program folder and the user has no Setup.ini yet,
// copies the shipped one there, so that a system-wide install starts with the same
// defaults as a writable one. An existing Setup.ini is never overwritten. Returns
// whether a copy was made.
bool seed_user_settings(const AppPaths& paths);

} // namespace movara
