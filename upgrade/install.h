#pragma once
// The upgrade helper's one job: move the files Movara downloaded into the staging
// folder to their places in the program folder, all or none.

#include "update/update_files.h"

#include <filesystem>
#include <string>

namespace movara {

struct InstallResult {
    bool ok = false;
    std::string message; // what went wrong, for the helper's error output
};

// Installs the files `dat` lists. Every listed path must lie inside `program_dir`
// (symbolic links resolved) and have its file in the staging folder; otherwise
// nothing is touched. Each file replaces its target by one rename, so a running
// executable is never overwritten in place; a replaced file is kept in the backup
// folder until all are in, and when any step fails every file already moved is put
// back and the folders the install created are removed. A new file takes the
// permissions of the file it replaces (read and write for the owner, read for the
// rest when it replaces none). Whatever the outcome, the staging and backup folders
// and Update.dat are removed at the end.
InstallResult install_update(const std::filesystem::path& program_dir, const UpdateDat& dat);

} // namespace movara
