#pragma once
// The output folder box of the main window: the folder a conversion writes to.

#include <string>

namespace movara {

struct AppPaths;
struct RunState;
class DesktopOpen;

// The user chose `folder`: it becomes OutputDir and is stored in Setup.ini at once.
void set_output_dir(RunState& run, const AppPaths& paths, const std::string& folder);

// "Open": the folder is made first (the default one does not exist before the first
// conversion, and opening it should still show where the files will go), then handed
// to the desktop.
void open_output_folder(const std::string& folder, DesktopOpen& desktop);

} // namespace movara
