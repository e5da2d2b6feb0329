// upgrade: finishes an update that Movara downloaded. Movara writes Update.dat, starts
// this helper and ends; the helper waits until that Movara has ended (its
// single-instance lock is free), first undoes what an earlier run stopped half-way
// left (its journal says what), then moves the downloaded files into place all or
// none, and starts Movara again, the new version or, after a failure, the old one.
// Movara also runs it in its own place when it finds such a journal at its start.
// It takes no arguments; everything it works on lies in its own folder.

#include "platform/convert_lock.h"
#include "platform/instance_lock.h"
#include "update/update_files.h"
#include "update/update_resume.h"
#include "upgrade/install.h"

#include <QLockFile>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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
    // Movara started from here does not come back here, whatever the folder holds.
    setenv(kStartedByUpgrade, "1", 1);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ);
    unsetenv(kStartedByUpgrade);
    posix_spawnattr_destroy(&attr);
    return rc == 0;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "upgrade: %s\n", message.c_str());
    return 1;
}

std::optional<UpdateDat> read_dat(const fs::path& dat_path) {
    std::ifstream in(dat_path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse_update_dat(text.str());
}

// In a test build, MOVARA_UPGRADE_STOP_AFTER=k ends the helper at once after its k-th
// change to the program folder, as a kill would.
AfterChange stop_for_tests() {
#if defined(MOVARA_TEST_SEAMS) && MOVARA_TEST_SEAMS
    const char* stop = std::getenv("MOVARA_UPGRADE_STOP_AFTER");
    if (stop != nullptr && *stop != '\0') {
        const long after = std::strtol(stop, nullptr, 10);
        return [after, count = 0L]() mutable {
            if (++count >= after) {
                std::_Exit(9);
            }
        };
    }
#endif
    return {};
}

} // namespace

int main() {
    const fs::path folder = own_folder();
    const fs::path dat_path = folder / kUpdateDat;
    const bool interrupted = install_interrupted(folder);
    std::optional<UpdateDat> dat = read_dat(dat_path);
    if (!dat && !interrupted) {
        return fail("nothing to do: " + dat_path.string() + " is missing");
    }
    const std::string program_name =
        dat && is_plain_file_name(dat->program_name) ? dat->program_name : "movara";

    QLockFile lock(instance_lock_path(instance_key()));
    lock.setStaleLockTime(0); // only a dead owner's lock is stale
    if (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError) {
        std::printf("waiting for %s to end\n", program_name.c_str());
        std::fflush(stdout);
        if (!lock.tryLock(kWaitForProgramMs)) {
            // An install stopped half-way stays as its journal describes it, for the
            // next run to finish; a fresh hand-over is dropped.
            if (!interrupted) {
                std::error_code ec;
                fs::remove_all(folder / kStagingFolder, ec);
                fs::remove(dat_path, ec);
            }
            return fail(program_name + " did not end; nothing was installed");
        }
    }
    // No movara-convert may run from the folder while it changes.
    const int converts = wait_for_converts(folder.string(), kWaitForProgramMs);
    if (converts == -1) {
        return fail("movara-convert still runs; nothing was installed");
    }
    // (A lock that cannot be written at all guarded nothing: Movara ran without it.)
    // Holding the lock keeps a new Movara from starting half-way through.
    // First what a stopped run left: afterwards the folder is as before that run began.
    if (const std::string recovered = recover_interrupted_install(folder); !recovered.empty()) {
        std::printf("%s\n", recovered.c_str());
        std::fflush(stdout);
        dat = read_dat(dat_path);
    }
    InstallResult result{true, {}};
    if (dat && is_plain_file_name(dat->program_name)) {
        result = install_update(folder, *dat, stop_for_tests());
    } else if (dat || fs::exists(dat_path)) {
        std::error_code ec;
        fs::remove_all(folder / kStagingFolder, ec);
        fs::remove(dat_path, ec);
        result = {false, "Update.dat does not name the program"};
    }
    lock.unlock();
    if (converts >= 0) {
        close(converts);
    }
    if (!result.ok) {
        std::fprintf(stderr, "upgrade: %s; everything was put back\n", result.message.c_str());
    }
    if (!start_program(folder / program_name)) {
        return fail("cannot start " + (folder / program_name).string());
    }
    return result.ok ? 0 : 1;
}
