#pragma once
// Removing one entry of the uninstall list. Entries that the install bounds do not
// cover are refused and left alone; entries that cannot be removed (missing, a folder
// not empty, no rights) are left alone silently. Nothing here throws.

#include "install_bounds.h"
#include "uninstall_list.h"

namespace uninstaller {

enum class Outcome {
    Removed,   // at least something went
    LeftAlone, // nothing to do or nothing could go
    Refused,   // outside the installation: not touched
};

// A plain entry: a file or a link (the link itself), a whole folder, or a pattern with
// "*" and "?" in its last step that names entries of a folder inside the program folder.
Outcome delete_path(const std::string& path, const InstallBounds& bounds);

// "<DIR>": the folder goes when it is empty.
Outcome remove_empty_folder(const std::string& path, const InstallBounds& bounds);

// "<SDIR>": the folder goes when empty, then each parent that has become empty, up to
// and including the program folder and never beyond it.
Outcome remove_folder_and_empty_parents(const std::string& path, const InstallBounds& bounds);

Outcome remove_entry(const Entry& entry, const InstallBounds& bounds);

} // namespace uninstaller
