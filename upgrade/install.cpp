/*
 * Installs a downloaded update so that a stop at some point can be put right at the next start.
 * install_update() checks every path, writes the plan to a journal, makes the missing folders,
 * keeps copies of the files to be replaced and only then renames the staged files into place.
 * Rewriting the journal as committed is the turning point: before it recover_interrupted_install()
 * undoes the work, after it only left-overs are cleared. A step has the same relative path under
 * the program, staging and backup folders, which lets undo() tell from the disk how far the
 * install came.
 */
#include "upgrade/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace movara {

namespace fs = std::filesystem;

namespace {

// The journal's first line must equal this exactly; otherwise recovery treats the journal as
// damaged and drops it together with the staged files.
constexpr std::string_view kJournalMagic = "movara-install-journal 1";
constexpr std::string_view kInstalling = "installing";
constexpr std::string_view kCommitted = "committed";
// Has to stay the same text as kMarker in uninstall_list.h, or record_for_uninstall() would no
// longer recognise the list.
constexpr std::string_view kUninstallMarker = "Movara Uninstall";

// One file to install. had_target tells whether something stood at its place before, and so
// whether undoing means restoring the old file or just taking the new one away.
struct Step {
    std::string relative;
    bool had_target = false;
};

// The plan as the journal keeps it: the folders the install creates (top down) and
// the files it puts in place.
struct Plan {
    std::vector<std::string> dirs;
    std::vector<Step> steps;
    bool committed = false;
};

// Writes the form parse_journal() reads back, so the two must change together. A plan with a new
// folder "a", a new file "a/b" and a replaced file "c" gives, after the two head lines, "dir a",
// "file 0 a/b" and "file 1 c".
std::string format_journal(const Plan& plan) {
    std::string text(kJournalMagic);
    text += '\n';
    text += plan.committed ? kCommitted : kInstalling;
    text += '\n';
    for (const std::string& dir : plan.dirs) {
        text += "dir " + dir + '\n';
    }
    for (const Step& step : plan.steps) {
        text += std::string("file ") + (step.had_target ? "1 " : "0 ") + step.relative + '\n';
    }
    return text;
}

// One unknown line or one path that is_safe_relative_path() rejects voids the whole journal, so
// undo() is never handed part of a damaged plan. An empty text gives nothing too.
std::optional<Plan> parse_journal(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kJournalMagic || !std::getline(in, line)) {
        return std::nullopt;
    }
    Plan plan;
    if (line == kCommitted) {
        plan.committed = true;
    } else if (line != kInstalling) {
        return std::nullopt;
    }
    while (std::getline(in, line)) {
        if (line.rfind("dir ", 0) == 0 && is_safe_relative_path(line.substr(4))) {
            plan.dirs.push_back(line.substr(4));
        } else if ((line.rfind("file 0 ", 0) == 0 || line.rfind("file 1 ", 0) == 0) &&
                   is_safe_relative_path(line.substr(7))) {
            // In "file 1 a/b" the flag is character 5 and the path starts at character 7.
            plan.steps.push_back({line.substr(7), line[5] == '1'});
        } else {
            return std::nullopt;
        }
    }
    return plan;
}

// Serves for folders as well: syncing a folder puts the names in it on the disk, which a rename
// needs in order to outlast a crash.
bool fsync_path(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Replaces `path` with `text` so that a crash leaves the old or the new text, and the
// new one is on the disk when this returns true.
bool write_durably(const fs::path& path, const std::string& text) {
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // swaps the text in a single step.
    const fs::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    // The content is synced before the rename; the other way round a crash could leave the final
    // name on an incomplete file. The comma expression does the rename and then tests its error
    // code.
    if (!fsync_path(temp) || (fs::rename(temp, path, ec), ec)) {
        fs::remove(temp, ec);
        return false;
    }
    return fsync_path(path.parent_path());
}

// A file that cannot be opened gives an empty text, which both callers turn down: the journal
// lacks its first line, the uninstall list its marker.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A second name for `from` at `to` (a hard link, or a copy where links cannot be
// made), leaving `from` where it is.
bool keep_copy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    // link() fails when the new name exists, so a copy left from earlier has to go first.
    fs::remove(to, ec);
    // A link is enough as a backup because the install replaces a target by rename and never
    // writes into it: the old content lives on under the backup name.
    if (::link(from.c_str(), to.c_str()) == 0) {
        return true;
    }
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

// Whether a new file is a program: an ELF file or a script.
bool looks_executable(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[4] = {};
    in.read(head, sizeof head);
    // Only the bytes really read are compared, so a file shorter than four bytes is no problem.
    const std::string_view start(head, static_cast<std::size_t>(in.gcount()));
    // The literal is split because the "E" would otherwise be read as part of the hex escape.
    return start.rfind("\x7f"
                       "ELF",
                       0) == 0 ||
           start.rfind("#!", 0) == 0;
}

// The journal goes last. If the program stops half-way through, the journal is still there and the
// next recovery carries on from it.
void clean_up(const fs::path& program) {
    std::error_code ec;
    fs::remove_all(program / kStagingFolder, ec);
    fs::remove_all(program / kBackupFolder, ec);
    fs::remove(program / kUpdateDat, ec);
    fs::remove(program / kInstallJournal, ec);
    fsync_path(program);
}

// Puts every file of `plan` that was moved back into the staging folder and every
// replaced one back in place, then removes the folders it made and the backups: the
// program folder is as it was before the install began, the staging folder whole.
void undo(const fs::path& program, const Plan& plan) {
    const fs::path staging = program / kStagingFolder;
    const fs::path backups = program / kBackupFolder;
    std::error_code ec;
    for (auto step = plan.steps.rbegin(); step != plan.steps.rend(); ++step) {
        const fs::path target = program / step->relative;
        const fs::path staged = staging / step->relative;
        const fs::path backup = backups / step->relative;
        // The journal does not record progress; a file missing from staging is taken as moved.
        // That lets undo() start from whatever point the install reached, and be repeated if it is
        // itself cut short.
        const bool moved = !fs::exists(fs::symlink_status(staged, ec));
        if (moved && fs::exists(fs::symlink_status(target, ec))) {
            if (step->had_target) {
                // The new file first gets a second name in staging, and the rename below then puts
                // the backup over the target. The target's name is thus never without a file.
                keep_copy(target, staged);
            } else {
                fs::create_directories(staged.parent_path(), ec);
                fs::rename(target, staged, ec);
            }
        }
        // No backup means that the install had not come to this file yet, so the target is still
        // the old one and stays.
        if (step->had_target && fs::exists(fs::symlink_status(backup, ec))) {
            fs::rename(backup, target, ec);
        }
    }
    // The plan lists parents before children; going backwards empties the inner folders first.
    for (auto dir = plan.dirs.rbegin(); dir != plan.dirs.rend(); ++dir) {
        fs::remove(program / *dir, ec); // only while empty
    }
    fs::remove_all(backups, ec);
    fsync_path(program);
}

// Adds the files and folders the update brought to the uninstall list, so that
// uninstalling removes them too: files after the marker line, folders (deepest first)
// before the first folder entry. A list that is missing or not the installer's is
// left alone.
void record_for_uninstall(const fs::path& program, const Plan& plan) {
    const fs::path list = program / "Uninstall.txt";
    std::error_code ec;
    // A link in place of the list is not followed, since symlink_status reports the link itself.
    if (!fs::is_regular_file(fs::symlink_status(list, ec))) {
        return;
    }
    std::vector<std::string> lines;
    {
        std::istringstream in(read_text(list));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
    }
    if (lines.empty() || lines.front() != kUninstallMarker) {
        return;
    }
    std::string base = program.string();
    // Trailing slashes go, so that the lines built below have exactly one slash after the base.
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    auto listed = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    std::vector<std::string> files;
    for (const Step& step : plan.steps) {
        const std::string line = base + "/" + step.relative;
        // A file that had a predecessor is not added, as the update only replaced it; a line
        // already in the list is not repeated.
        if (!step.had_target && !listed(line)) {
            files.push_back(line);
        }
    }
    std::vector<std::string> dirs;
    // Deepest first, because the uninstaller works in file order and a folder goes only once it is
    // empty.
    for (auto dir = plan.dirs.rbegin(); dir != plan.dirs.rend(); ++dir) {
        const std::string line = "<DIR>" + base + "/" + *dir;
        if (!listed(line)) {
            dirs.push_back(line);
        }
    }
    if (files.empty() && dirs.empty()) {
        return;
    }
    // Take the marker, "/m/x" and "<SDIR>/m", and an update that brought "n/y" in a new folder
    // "n". The list becomes the marker, "/m/n/y", "/m/x", "<DIR>/m/n", "<SDIR>/m".
    lines.insert(lines.begin() + 1, files.begin(), files.end());
    // Searched only after the files are in, since inserting into a vector invalidates its
    // iterators. Without a folder entry this is the end, and the new folders are appended.
    auto first_dir = std::find_if(lines.begin() + 1, lines.end(), [](const std::string& line) {
        return line.rfind("<DIR>", 0) == 0 || line.rfind("<SDIR>", 0) == 0;
    });
    lines.insert(first_dir, dirs.begin(), dirs.end());
    std::string text;
    for (const std::string& line : lines) {
        text += line + '\n';
    }
    write_durably(list, text);
}

// Ends an install that did not succeed. The staged files go too, so a new attempt needs a new
// download. It does not restore anything: once files may have moved, undo() has to run first.
InstallResult failed(const fs::path& program, std::string message) {
    clean_up(program);
    return {false, std::move(message)};
}

} // namespace

// Finishes what an interrupted install left and returns a sentence about it, or an empty string
// when there was nothing to do. A damaged or committed journal leads to a full clean-up.
std::string recover_interrupted_install(const fs::path& program_dir) {
    const fs::path program(canonical_program_dir(program_dir));
    if (!install_interrupted(program)) {
        return {};
    }
    const std::optional<Plan> plan = parse_journal(read_text(program / kInstallJournal));
    if (!plan) {
        // Not ours to act on: nothing of it is trusted, the hand-over is dropped.
        clean_up(program);
        return "a damaged install journal was removed; nothing was changed";
    }
    if (plan->committed) {
        clean_up(program);
        return "the last update was complete; its left-overs were removed";
    }
    undo(program, *plan);
    std::error_code ec;
    // Removed only after undo() is through, so that a stop during the undoing leads to another
    // try. The staged files stay, unlike after a failed install.
    fs::remove(program / kInstallJournal, ec);
    fsync_path(program);
    return "an update stopped half-way was undone";
}

InstallResult install_update(const fs::path& program_dir, const UpdateDat& dat,
                             const AfterChange& after_change) {
    const std::string program_text = canonical_program_dir(program_dir);
    const fs::path program(program_text);
    const fs::path staging = program / kStagingFolder;
    const fs::path backups = program / kBackupFolder;
    // Called after each folder made, each copy kept and each file put in place; an empty callback
    // is allowed.
    const auto changed = [&] {
        if (after_change) {
            after_change();
        }
    };
    Plan plan;

    // Every path is checked before the first file moves.
    for (const std::string& file : dat.files) {
        if (file.compare(0, program_text.size(), program_text) != 0) {
            return failed(program, "refused, outside the program folder: " + file);
        }
        const std::string relative = file.substr(program_text.size());
        if (!is_safe_relative_path(relative) || !resolves_inside(program, program / relative)) {
            return failed(program, "refused, outside the program folder: " + file);
        }
        std::error_code ec;
        const fs::path staged = staging / relative;
        // A staged link is turned down here, even one that leads to a regular file.
        if (!fs::is_regular_file(fs::symlink_status(staged, ec)) ||
            !resolves_inside(staging, staged)) {
            return failed(program, "the downloaded file is missing: " + staged.string());
        }
        const fs::file_status old = fs::symlink_status(program / relative, ec);
        if (fs::is_directory(old)) {
            return failed(program, "a folder stands where a file goes: " + file);
        }
        const bool duplicate =
            std::any_of(plan.steps.begin(), plan.steps.end(),
                        [&](const Step& earlier) { return earlier.relative == relative; });
        // A file named twice must stay one step: the second rename would find its staged file gone
        // and the whole install would be undone.
        if (duplicate) {
            continue;
        }
        plan.steps.push_back({relative, fs::exists(old)});
        // The folders above it that are missing, top down.
        std::string dir;
        // For "a/b/c.so" this tries "a" and then "a/b", so a parent enters the plan before its
        // child. A link to a folder passes as a folder; a link that leads nowhere is reported as a
        // file in the way.
        for (const fs::path& part : fs::path(relative).parent_path()) {
            dir += (dir.empty() ? "" : "/") + part.string();
            const fs::file_status status = fs::symlink_status(program / dir, ec);
            const bool is_folder = fs::is_directory(status) ||
                                   (fs::is_symlink(status) && fs::is_directory(program / dir, ec));
            if (!is_folder &&
                std::find(plan.dirs.begin(), plan.dirs.end(), dir) == plan.dirs.end()) {
                if (fs::exists(status)) {
                    return failed(program, "a file stands where a folder goes: " + dir);
                }
                plan.dirs.push_back(dir);
            }
        }
    }

    // The plan reaches the disk before anything in the program folder changes.
    if (!write_durably(program / kInstallJournal, format_journal(plan))) {
        return failed(program, "cannot write the install journal in " + program_text);
    }
    // Used for failures from here on, when the program folder may already have changed. The
    // earlier checks call failed() directly, as there is nothing to put back yet.
    const auto give_up = [&](const std::string& message) {
        undo(program, plan);
        return failed(program, message);
    };
    for (const std::string& dir : plan.dirs) {
        std::error_code ec;
        // create_directory returns false for a folder that already exists, and that counts as a
        // failure as well: undo() removes the planned folders, so they must be ones this install
        // made.
        if (!fs::create_directory(program / dir, ec) || ec) {
            return give_up("cannot create the folder " + (program / dir).string());
        }
        changed();
    }
    // All copies are made before the first file is replaced, so a failure here finds every target
    // still in its old state.
    for (const Step& step : plan.steps) {
        if (step.had_target) {
            if (!keep_copy(program / step.relative, backups / step.relative)) {
                return give_up("cannot keep a copy of " + (program / step.relative).string());
            }
            changed();
        }
    }
    fsync_path(backups);
    for (const Step& step : plan.steps) {
        const fs::path target = program / step.relative;
        const fs::path staged = staging / step.relative;
        std::error_code ec;
        const fs::file_status old = fs::status(target, ec);
        // A new file gets 0755 when it is a program and 0644 otherwise. A replaced regular file
        // hands its own mode on, so one set to 0750 stays 0750; fs::status follows links, so
        // behind a link the mode of the real file counts.
        fs::perms mode = looks_executable(staged) ? fs::perms(0755) : fs::perms(0644);
        if (step.had_target && fs::is_regular_file(old)) {
            mode = old.permissions();
        }
        // Mode and content are settled under the staging name, so the file is complete when the
        // rename makes it visible at its place.
        fs::permissions(staged, mode, ec);
        fsync_path(staged);
        fs::rename(staged, target, ec);
        if (ec) {
            return give_up("cannot put " + target.string() + " in place");
        }
        changed();
    }
    fsync_path(program);
    record_for_uninstall(program, plan);
    // From the moment this state is on the disk, a restart keeps the new files and only clears up.
    plan.committed = true;
    if (!write_durably(program / kInstallJournal, format_journal(plan))) {
        return give_up("cannot write the install journal in " + program_text);
    }
    clean_up(program);
    return {true, {}};
}

} // namespace movara
