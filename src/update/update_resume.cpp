#include "update/update_resume.h"

#include "update/update_files.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace movara {

void resume_interrupted_update() {
    const bool from_helper = std::getenv(kStartedByUpgrade) != nullptr;
    ::unsetenv(kStartedByUpgrade); // not for the programs Movara starts
    if (from_helper) {
        return;
    }
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !install_interrupted(exe.parent_path())) {
        return;
    }
    const std::string helper = (exe.parent_path() / kUpgradeProgram).string();
    char* argv[] = {const_cast<char*>(helper.c_str()), nullptr};
    ::execv(helper.c_str(), argv);
    // No helper to run: Movara starts as it is.
}

} // namespace movara
