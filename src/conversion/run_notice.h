#pragma once
// The desktop notice at the end of a run that the user is not watching: the window is
// hidden in the tray or minimised. It says how many jobs were converted and how many
// failed; clicking it opens the output folder. Plain logic: the run controller shows it
// through the tray icon.

#include "conversion/conversion_run.h"

#include <optional>
#include <string>

namespace movara {

// How the main window stands when the run ends.
enum class WindowShown {
    Normal,    // shown, not minimised: the user sees the progress window end
    Minimised, // minimised to the task bar
    InTray,    // hidden in the tray
};

struct RunNotice {
    std::string title;
    std::string text;
};

// The notice for a run that ended with `tally`, or none while the window is in view.
std::optional<RunNotice> run_end_notice(WindowShown shown, const RunTally& tally);

} // namespace movara
