// upgrade: finishes an update that Movara downloaded. Movara writes Update.dat, starts
// this helper and ends; the helper waits until that Movara has ended (its
// single-instance lock is free), moves the downloaded files into place all or none,
// and starts Movara again, the new version or, after a failure, the old one.
// It takes no arguments; everything it works on lies in its own folder.

#include "platform/instance_lock.h"
#include "update/update_files.h"
#include "upgrade/install.h"

#include <QLockFile>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace movara;

namespace {

// How long Movara may take to end after starting the helper.
constexpr int kWaitForProgramMs = 120000;

fs::path own_folder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

bool is_plain_file_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool start_program(const fs::path& program) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own session: the restarted program outlives the helper and whatever
    // terminal or process group the helper was started from.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "upgrade: %s\n", message.c_str());
    return 1;
}

} // namespace

int main() {
    const fs::path folder = own_folder();
    const fs::path dat_path = folder / kUpdateDat;
    std::ifstream in(dat_path, std::ios::binary);
    if (!in) {
        return fail("nothing to do: " + dat_path.string() + " is missing");
    }
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    const std::optional<UpdateDat> dat = parse_update_dat(text.str());
    if (!dat || !is_plain_file_name(dat->program_name)) {
        std::error_code ec;
        fs::remove_all(folder / kStagingFolder, ec);
        fs::remove(dat_path, ec);
        return fail("Update.dat does not name the program");
    }

    QLockFile lock(instance_lock_path(instance_key()));
    lock.setStaleLockTime(0); // only a dead owner's lock is stale
    if (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError) {
        std::printf("waiting for %s to end\n", dat->program_name.c_str());
        std::fflush(stdout);
        if (!lock.tryLock(kWaitForProgramMs)) {
            std::error_code ec;
            fs::remove_all(folder / kStagingFolder, ec);
            fs::remove(dat_path, ec);
            return fail(dat->program_name + " did not end; nothing was installed");
        }
    }
    // (A lock that cannot be written at all guarded nothing: Movara ran without it.)
    // Holding the lock keeps a new Movara from starting half-way through.
    const InstallResult result = install_update(folder, *dat);
    lock.unlock();
    if (!result.ok) {
        std::fprintf(stderr, "upgrade: %s; everything was put back\n", result.message.c_str());
    }
    if (!start_program(folder / dat->program_name)) {
        return fail("cannot start " + (folder / dat->program_name).string());
    }
    return result.ok ? 0 : 1;
}
