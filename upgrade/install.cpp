/*
 * Replaces program files with staged ones as a transaction: when a step fails, the swaps already
 * made are undone. A first pass over the list validates the paths and builds one Step per distinct
 * target without touching installed files. The second pass creates folders, keeps the old file in
 * the backup folder and renames the staged one into place. roll_back goes by what Transaction has
 * noted, so a change has to be recorded as soon as it is made. It must also run before failed,
 * whose clean_up deletes the backups.
 */
#include "upgrade/install.h"

#include <unistd.h>

#include <vector>

namespace movara {

namespace fs = std::filesystem;

namespace {

struct Step {
    fs::path target;
    fs::path staged;
    fs::path backup;
    bool had_target = false;
    // Tells roll_back that the target has changed: the new file stands there or, after the rename
    // fallback, nothing does. False means there is nothing to undo.
    bool moved = false;
};

struct Transaction {
    std::vector<Step> steps;
    std::vector<fs::path> created_dirs;

    void roll_back() {
        std::error_code ec;
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            if (!step->moved) {
                continue;
            }
            if (step->had_target) {
                fs::rename(step->backup, step->target, ec);
            } else {
                fs::remove(step->target, ec);
            }
        }
        // Newest first, so a created folder is tried before the parent it lies in: "a/b", then
        // "a".
        for (auto dir = created_dirs.rbegin(); dir != created_dirs.rend(); ++dir) {
            fs::remove(*dir, ec); // only while empty
        }
    }
};

// Creates the missing folders above `file`, top down, noting each one created.
bool create_parents(const fs::path& program, const fs::path& relative, Transaction& t) {
    fs::path dir = program;
    const fs::path parent = relative.parent_path();
    for (const fs::path& step : parent) {
        dir /= step;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(dir, ec);
        // A link that leads to a folder is used as it is; a file or a dangling link in the way
        // fails below. For "a/b/x" the loop visits "a" and "a/b".
        if (fs::is_directory(status) || (fs::is_symlink(status) && fs::is_directory(dir, ec))) {
            continue;
        }
        if (fs::exists(status) || !fs::create_directory(dir, ec) || ec) {
            return false;
        }
        t.created_dirs.push_back(dir);
    }
    return true;
}

void clean_up(const fs::path& program) {
    std::error_code ec;
    fs::remove_all(program / kStagingFolder, ec);
    fs::remove_all(program / kBackupFolder, ec);
    fs::remove(program / kUpdateDat, ec);
}

InstallResult failed(const fs::path& program, std::string message) {
    clean_up(program);
    return {false, std::move(message)};
}

} // namespace

InstallResult install_update(const fs::path& program_dir, const UpdateDat& dat) {
    const std::string program_text = canonical_program_dir(program_dir);
    const fs::path program(program_text);
    const fs::path staging = program / kStagingFolder;
    const fs::path backups = program / kBackupFolder;
    Transaction t;

    // Every path is checked before the first file moves.
    for (const std::string& file : dat.files) {
        if (file.compare(0, program_text.size(), program_text) != 0) {
            return failed(program, "refused, outside the program folder: " + file);
        }
        const std::string relative = file.substr(program_text.size());
        if (!is_safe_relative_path(relative) || !resolves_inside(program, program / relative)) {
            return failed(program, "refused, outside the program folder: " + file);
        }
        Step step;
        step.target = program / relative;
        step.staged = staging / relative;
        step.backup = backups / relative;
        std::error_code ec;
        // symlink_status does not follow links, so a staged link is refused like a missing file.
        if (!fs::is_regular_file(fs::symlink_status(step.staged, ec)) ||
            !resolves_inside(staging, step.staged)) {
            return failed(program, "the downloaded file is missing: " + step.staged.string());
        }
        if (fs::is_directory(fs::symlink_status(step.target, ec))) {
            return failed(program, "a folder stands where a file goes: " + file);
        }
        // A file listed twice gets one step: the first rename takes the staged file away, and a
        // second would find nothing to move.
        bool duplicate = false;
        for (const Step& earlier : t.steps) {
            duplicate = duplicate || earlier.target == step.target;
        }
        if (!duplicate) {
            t.steps.push_back(step);
        }
    }

    for (Step& step : t.steps) {
        std::error_code ec;
        const fs::path relative = step.target.lexically_relative(program);
        if (!create_parents(program, relative, t)) {
            t.roll_back();
            return failed(program, "cannot create the folder of " + step.target.string());
        }
        const fs::file_status old = fs::symlink_status(step.target, ec);
        step.had_target = fs::exists(old);
        // Mode 0644 for a new file; an existing regular file passes its own permissions on.
        fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                         fs::perms::others_read;
        if (step.had_target) {
            if (fs::is_regular_file(old)) {
                mode = old.permissions();
            }
            // A hard link keeps the old file while the new one takes its name in one
            // rename: there is no moment without a file at the target.
            fs::create_directories(step.backup.parent_path(), ec);
            // When no hard link can be made, the old file is moved to the backup instead, and the
            // target stays missing until the staged file arrives.
            if (ec || ::link(step.target.c_str(), step.backup.c_str()) != 0) {
                ec.clear();
                fs::rename(step.target, step.backup, ec);
                if (ec) {
                    t.roll_back();
                    return failed(program, "cannot keep a copy of " + step.target.string());
                }
                step.moved = true; // the target is gone now; roll-back brings it back
            }
        }
        fs::permissions(step.staged, mode, ec);
        fs::rename(step.staged, step.target, ec);
        if (ec) {
            // At this point just the fallback can have set the flag. The old file is put back here
            // and the flag cleared, so roll_back skips this step and handles the earlier ones.
            if (step.moved) {
                fs::rename(step.backup, step.target, ec);
                step.moved = false;
            }
            t.roll_back();
            return failed(program, "cannot put " + step.target.string() + " in place");
        }
        step.moved = true;
    }
    clean_up(program);
    return {true, {}};
}

} // namespace movara
