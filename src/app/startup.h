#pragma once
// What the main window does before it is first shown: load the media layer, read the
// output folder, load the profile catalogue and show the default profile. No widgets
// here; the window shows the outcome.

#include <string>
#include <vector>

namespace movara {

struct AppState;
class MediaLibrary;

inline constexpr const char* kMissingFilesMessage =
    "Can not find required files, please reinstall!";

struct StartupOutcome {
    bool ok = false;
    std::string message; // what the user is told when !ok
};

struct AppPaths;

// Looks over Setup.ini and User.ini for damage (base/ini_file.h: inspect_ini_file).
// A damaged file is mended: the readable lines stay, the damaged original is kept
// beside it as "<name>.damaged", so the next start finds nothing to say. Returns one
// message per damaged file, naming it and what was lost; empty when all is well.
std::vector<std::string> mend_settings_files(const AppPaths& paths);

// Fills `state` from the program folder and Setup.ini. On failure nothing of the
// catalogue is left in `state`.
StartupOutcome run_creation_sequence(AppState& state, MediaLibrary& media);

} // namespace movara
