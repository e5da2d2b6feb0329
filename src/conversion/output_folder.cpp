/*
 * Stores a chosen output folder in the run state and the settings, and opens a folder on the
 * desktop.
 */
#include "conversion/output_folder.h"

#include "base/app_state.h"
#include "base/settings.h"
#include "platform/desktop_open.h"

#include <filesystem>
#include <system_error>

namespace movara {

void set_output_dir(RunState& run, const AppPaths& paths, const std::string& folder) {
    run.OutputDir = folder;
    Settings(paths).set_text(keys::OutputDir, run.OutputDir);
}

void open_output_folder(const std::string& folder, DesktopOpen& desktop) {
    std::error_code ec;
    // With `ec` a failure does not throw, so the open is still attempted.
    std::filesystem::create_directories(folder, ec);
    desktop.open_local(folder);
}

} // namespace movara
