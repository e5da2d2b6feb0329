#pragma once
// What the main window does before it is first shown: load the media layer, read the
// output folder, load the profile catalogue and show the default profile. No widgets
// here; the window shows the outcome.

#include <string>

namespace movara {

struct AppState;
class MediaLibrary;

inline constexpr const char* kMissingFilesMessage =
    "Can not find required files, please reinstall!";

struct StartupOutcome {
    bool ok = false;
    std::string message; // what the user is told when !ok
};

// Fills `state` from the program folder and Setup.ini. On failure nothing of the
// catalogue is left in `state`.
StartupOutcome run_creation_sequence(AppState& state, MediaLibrary& media);

} // namespace movara
