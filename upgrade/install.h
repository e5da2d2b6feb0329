#pragma once
// The upgrade helper's one job: move the files Movara downloaded into the staging
// folder to their places in the program folder, all or none, even when the helper is
// killed half-way (a logout, a power cut).

#include "update/update_files.h"

#include <filesystem>
#include <functional>
#include <string>

namespace movara {

struct InstallResult {
    bool ok = false;
    std::string message; // what went wrong, for the helper's error output
};

// Called after each change the install makes to the program folder (a folder made, a
// backup link, a rename): tests end the helper there.
using AfterChange = std::function<void()>;

// Installs the files `dat` lists. Every listed path must lie inside `program_dir`
// (symbolic links resolved) and have its file in the staging folder; otherwise
// nothing is touched. Before the first change the plan is written to the journal
// (kInstallJournal, flushed to the disk); each file then replaces its target by one
// rename, so a running executable is never overwritten in place, and a replaced file
// is kept in the backup folder. When every file is in, the journal says so, and only
// then are the backups, the staging folder, Update.dat and the journal removed. When
// any step fails every file already moved is put back and the folders the install
// created are removed. A new file takes the permissions of the file it replaces; one
// that replaces none is executable (0755) when it is a program (an ELF file or a
// script) and 0644 otherwise.
InstallResult install_update(const std::filesystem::path& program_dir, const UpdateDat& dat,
                             const AfterChange& after_change = {});

// What an install that was stopped half-way left: when the journal says the install
// was committed, the clean-up is finished; otherwise every file it moved goes back to
// the staging folder and every replaced file back to its place, so that the program
// folder, the staging folder and Update.dat are as they were before it began and the
// install can run again. Does nothing without a journal. Returns what it did, for the
// helper's output, or an empty text.
std::string recover_interrupted_install(const std::filesystem::path& program_dir);

} // namespace movara
