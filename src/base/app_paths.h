#pragma once
// Where Movara finds its files. The program folder is the folder of the running
// executable and holds format.dat, data/, LibAV/, Complete.wav, Merge/ and Help.html.
// Settings live there too when it is writable; a system-wide install keeps them in
// $XDG_CONFIG_HOME/movara and puts the default Output and Snapshot folders under the
// user's home.

#include <string>

namespace movara {

struct AppPaths {
    std::string program_dir;  // ends with "/"
    std::string settings_dir; // ends with "/"
    std::string user_dir;     // base of the default Output and Snapshot folders; ends with "/"

    // Paths for a program installed in `program_dir`; the environment decides only
    // when that folder is not writable.
    static AppPaths for_program_dir(const std::string& program_dir);
    // Paths for the running executable.
    static AppPaths for_running_program();

    std::string setup_ini() const { return settings_dir + "Setup.ini"; }
    std::string user_ini() const { return settings_dir + "User.ini"; }
    std::string format_dat() const { return program_dir + "format.dat"; }
    std::string libav_dir() const { return program_dir + "LibAV"; }
    std::string default_output_dir() const { return user_dir + "Output"; }
    std::string default_snapshot_dir() const { return user_dir + "Snapshot"; }
    std::string default_sound_file() const { return program_dir + "Complete.wav"; }
};

} // namespace movara
