// The upgrade helper: the install transaction, and the helper program run as Movara
// runs it, waiting for Movara's lock and starting it again.

#include "platform/instance_lock.h"
#include "support/test_env.h"
#include "support/update_fixture.h"
#include "update/update_files.h"
#include "upgrade/install.h"

#include <QLockFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn, so that the helper sees the instance key which HelperRun puts into the
// environment.
extern char** environ;

namespace movara {
namespace {

namespace fs = std::filesystem;

// A program folder with an old version in place and a downloaded new one waiting in
// the staging folder.
class Installation {
public:
    // The program folder is one level below the temporary folder, which leaves room beside it for
    // things that must not show up in a snapshot, such as the FIFO of HelperRun. The snapshot is
    // taken before anything is staged.
    Installation() : program(dir / "Movara") {
        fs::create_directories(program / "data");
        test::write_file(program / "movara", "old program");
        fs::permissions(program / "movara", fs::perms(0755));
        test::write_file(program / "data" / "Help.html", "old help");
        test::write_file(program / "format.dat", "catalogue");
        original = test::folder_snapshot(program);
        prefix = canonical_program_dir(program);
    }

    // A downloaded file for `relative`.
    void stage(const std::string& relative, const std::string& content) {
        const fs::path staged = program / kStagingFolder / relative;
        fs::create_directories(staged.parent_path());
        test::write_file(staged, content);
    }
    UpdateDat dat(std::vector<std::string> relatives) const {
        UpdateDat d{"movara", {}};
        for (const std::string& r : relatives) {
            d.files.push_back(r.front() == '/' ? r : prefix + r);
        }
        return d;
    }
    void write_dat(const UpdateDat& d) const {
        test::write_file(program / kUpdateDat, format_update_dat(d));
    }
    bool hand_over_gone() const {
        return !fs::exists(program / kStagingFolder) && !fs::exists(program / kBackupFolder) &&
               !fs::exists(program / kUpdateDat) && !fs::exists(program / kInstallJournal);
    }

    // Must stay ahead of program, whose initialiser uses it.
    test::TempDir dir;
    fs::path program;
    std::map<std::string, std::string> original;
    std::string prefix;
};

TEST(Install, MovesEveryFileIntoPlaceKeepingAnExecutableExecutable) {
    Installation in;
    const std::string base = in.prefix.substr(0, in.prefix.size() - 1);
    test::write_file(in.program / "Uninstall.txt", "Movara Uninstall\n" + base + "/movara\n<DIR>" +
                                                       base + "/data\n<SDIR>" + base + "\n");
    in.stage("movara", "new program");
    in.stage("data/Help.html", "new help");
    in.stage("plugins/extra/readme", "new file");
    in.stage("plugins/tool", "#!/bin/sh\necho tool\n");
    in.stage("LibAV/libextra.so", std::string("\x7f"
                                              "ELF",
                                              4) +
                                      "library");
    fs::create_directories(in.program / "LibAV");
    const std::vector<std::string> files = {"movara", "data/Help.html", "plugins/extra/readme",
                                            "plugins/tool", "LibAV/libextra.so"};
    in.write_dat(in.dat(files));
    const InstallResult result = install_update(in.program, in.dat(files));
    ASSERT_TRUE(result.ok) << result.message;
    // A program the update adds can run; anything else it adds is plain data.
    EXPECT_EQ(fs::status(in.program / "plugins" / "tool").permissions(), fs::perms(0755));
    EXPECT_EQ(fs::status(in.program / "LibAV" / "libextra.so").permissions(), fs::perms(0755));
    // What it added is removed again by the uninstaller: files first, folders deepest
    // first before the others.
    EXPECT_EQ(test::read_file(in.program / "Uninstall.txt"),
              "Movara Uninstall\n" + base + "/plugins/extra/readme\n" + base + "/plugins/tool\n" +
                  base + "/LibAV/libextra.so\n" + base + "/movara\n<DIR>" + base +
                  "/plugins/extra\n<DIR>" + base + "/plugins\n<DIR>" + base + "/data\n<SDIR>" +
                  base + "\n");
    EXPECT_EQ(test::read_file(in.program / "movara"), "new program");
    EXPECT_EQ(fs::status(in.program / "movara").permissions(), fs::perms(0755));
    EXPECT_EQ(test::read_file(in.program / "data" / "Help.html"), "new help");
    EXPECT_EQ(test::read_file(in.program / "plugins" / "extra" / "readme"), "new file");
    EXPECT_EQ(fs::status(in.program / "plugins" / "extra" / "readme").permissions(),
              fs::perms(0644));
    EXPECT_EQ(test::read_file(in.program / "format.dat"), "catalogue");
    EXPECT_TRUE(in.hand_over_gone());
}

// Each case fails at some step; the folder must end as it began.
TEST(Install, AnyFailureLeavesTheProgramFolderAsItWas) {
    test::TempDir outside;
    const struct {
        const char* name;
        std::vector<std::string> staged;
        // Kept apart from the staged names so that a row can list a file that was never
        // downloaded.
        std::vector<std::string> listed;
        // Made in the program folder before the install (and part of "as it was").
        std::function<void(const fs::path&)> prepare;
    } rows[] = {
        {"a path outside", {"movara"}, {"movara", outside.path().string() + "/x"}, nullptr},
        {"a path that climbs out", {"movara"}, {"movara", "data/../../x"}, nullptr},
        {"a path through a link outside",
         {"movara", "away/x"},
         {"movara", "away/x"},
         [&](const fs::path& p) { fs::create_directory_symlink(outside.path(), p / "away"); }},
        {"a downloaded file missing", {"movara"}, {"movara", "data/Help.html"}, nullptr},
        {"a folder where the file goes", {"movara", "data"}, {"movara", "data"}, nullptr},
        // The first files are in place when the last cannot be: they go back, and the
        // folders made for them go too.
        {"a file where a folder must be",
         {"movara", "newdir/sub/file", "format.dat/x"},
         {"movara", "newdir/sub/file", "format.dat/x"},
         nullptr},
    };
    for (const auto& row : rows) {
        // A new folder for each row, so that leftovers of one failure cannot affect the next.
        Installation in;
        if (row.prepare) {
            row.prepare(in.program);
        }
        // Taken after prepare but before staging: the link of a row counts as part of the old
        // state, while the staged files and the list do not and must disappear.
        const auto before = test::folder_snapshot(in.program);
        for (const std::string& s : row.staged) {
            // The content is made from the name. For "data" this creates a plain file in staging
            // where the program has a folder, and for "format.dat/x" it creates a folder where the
            // program has a file.
            in.stage(s, "new " + s);
        }
        in.write_dat(in.dat(row.listed));
        const InstallResult result = install_update(in.program, in.dat(row.listed));
        EXPECT_FALSE(result.ok) << row.name;
        EXPECT_FALSE(result.message.empty()) << row.name;
        EXPECT_EQ(test::folder_snapshot(in.program), before) << row.name;
        EXPECT_TRUE(in.hand_over_gone()) << row.name;
        EXPECT_TRUE(fs::is_empty(outside.path())) << row.name;
    }
}

// A line of output or a FIFO's first line, waited for with poll (bounded, so a
// broken helper fails the test instead of hanging it).
std::string read_line(int fd) {
    std::string line;
    pollfd pfd{fd, POLLIN, 0};
    char c = 0;
    for (;;) {
        // The minute applies to each byte, not to the line. The markers returned here and below
        // end up in the failed comparison, so the test output tells a timeout from an early end.
        if (poll(&pfd, 1, 60000) <= 0) {
            return line + "<timeout>";
        }
        // Reads one byte at a time so that nothing after the newline is consumed and the next call
        // finds the following line whole.
        const ssize_t n = read(fd, &c, 1);
        if (n == 1 && c != '\n') {
            line += c;
        } else if (n == 1) {
            return line;
        } else if (n == 0) {
            // The writer closed its end; an unfinished last line still counts as a line.
            return line.empty() ? "<end of output>" : line;
        } else if (errno != EAGAIN) {
            return line + "<error>";
        }
    }
}

// The helper copied into a program folder, run with a lock of its own, and a dummy
// Movara that reports its start through a FIFO.
class HelperRun {
public:
    // With `as_movara`, both versions are Movara's first step (movara_resume_probe)
    // before they report, as the real program is.
    explicit HelperRun(Installation& in, bool as_movara = false) : in_(in) {
        std::random_device rd;
        key_ = "movara-upgrade-test-" + std::to_string(rd());
        setenv("MOVARA_INSTANCE_KEY", key_.c_str(), 1);
        fifo_ = in.dir / "started";
        mkfifo(fifo_.c_str(), 0600);
        fifo_fd_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
        fs::copy_file(test::program_dir() / kUpgradeProgram, in.program / kUpgradeProgram);
        if (as_movara) {
            fs::copy_file(MOVARA_RESUME_PROBE, in.program / "movara-probe");
        }
        // The dummy program says which version started.
        for (const char* version : {"old", "new"}) {
            const std::string script =
                as_movara
                    ? "#!/bin/sh\nexec '" + (in.program / "movara-probe").string() + "' " +
                          version + " '" + fifo_.string() + "'\n"
                    : "#!/bin/sh\necho " + std::string(version) + " > '" + fifo_.string() + "'\n";
            if (std::string(version) == "old") {
                test::write_file(in.program / "movara", script);
                fs::permissions(in.program / "movara", fs::perms(0755));
            } else {
                new_program = script;
            }
        }
        in.original = test::folder_snapshot(in.program);
    }
    ~HelperRun() {
        close(fifo_fd_);
        unsetenv("MOVARA_INSTANCE_KEY");
    }

    // The helper, or with `program` another program of the folder.
    void start(const std::string& program = kUpgradeProgram) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string helper = (in_.program / program).string();
        char* argv[] = {const_cast<char*>(helper.c_str()), nullptr};
        ASSERT_EQ(posix_spawn(&pid_, helper.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output_ = out[0];
    }
    std::string output_line() { return read_line(output_); }
    // Which dummy program started.
    std::string started() { return read_line(fifo_fd_); }
    int exit_code() {
        int status = 0;
        waitpid(pid_, &status, 0);
        close(output_);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    QString lock_path() const { return instance_lock_path(QString::fromStdString(key_)); }

    std::string new_program;

private:
    // Only a reference, so the Installation must be declared before the HelperRun and outlive it.
    Installation& in_;
    std::string key_;
    fs::path fifo_;
    int fifo_fd_ = -1;
    pid_t pid_ = -1;
    int output_ = -1;
};

TEST(UpgradeHelper, WaitsForMovaraToEndThenInstallsAndStartsTheNewVersion) {
    Installation in;
    HelperRun run(in);
    in.stage("movara", run.new_program);
    in.stage("data/Help.html", "new help");
    in.write_dat(in.dat({"movara", "data/Help.html"}));

    QLockFile movara(run.lock_path()); // this test plays the running Movara
    ASSERT_TRUE(movara.tryLock(0));
    run.start();
    // This line proves that the helper has reached its wait, which gives the check of the old help
    // file its meaning: without it the helper might just not have got that far.
    EXPECT_EQ(run.output_line(), "waiting for movara to end");
    EXPECT_EQ(test::read_file(in.program / "data" / "Help.html"), "old help");
    movara.unlock();

    // The new program is started after the install, so once it has reported, the files can be
    // compared.
    EXPECT_EQ(run.started(), "new");
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(test::read_file(in.program / "movara"), run.new_program);
    EXPECT_EQ(fs::status(in.program / "movara").permissions(), fs::perms(0755));
    EXPECT_EQ(test::read_file(in.program / "data" / "Help.html"), "new help");
    EXPECT_TRUE(in.hand_over_gone());
}

TEST(UpgradeHelper, RefusesAPathOutsideAndStartsTheOldVersionAgain) {
    Installation in;
    HelperRun run(in);
    test::TempDir outside;
    in.stage("movara", run.new_program);
    // One bad path refuses the whole list, including the valid movara entry, which is why the old
    // script is the one that starts.
    in.write_dat(in.dat({"movara", outside.path().string() + "/movara"}));
    run.start();
    EXPECT_EQ(run.started(), "old");
    // The exit code reports the failed install even though Movara was started again.
    EXPECT_EQ(run.exit_code(), 1);
    EXPECT_EQ(test::folder_snapshot(in.program), in.original);
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

// The helper ended after its k-th change to the program folder, for every k, as a
// logout or a kill would end it; then run again, or Movara started (which hands the
// folder back to the helper first). The replaced files' old contents are never lost,
// and the folder ends as the new install, never a mix.
TEST(UpgradeHelper, AnInstallStoppedAfterAnyChangeIsFinishedByTheNextRun) {
    // Two replaced files, one new file in two new folders: 2 folders, 2 backups and 3
    // renames.
    const int changes = 7;
    std::map<std::string, std::string> installed;
    for (int k = 0; k <= changes; ++k) {
        for (const bool movara_next : {false, true}) {
            if (k == 0 && movara_next) {
                continue; // nothing was stopped: Movara has nothing to hand back
            }
            SCOPED_TRACE("stopped after change " + std::to_string(k) +
                         (movara_next ? ", then Movara started" : ", then the helper again"));
            Installation in;
            HelperRun run(in, true);
            in.stage("movara", run.new_program);
            in.stage("data/Help.html", "new help");
            in.stage("plugins/extra/readme", "new file");
            in.write_dat(in.dat({"movara", "data/Help.html", "plugins/extra/readme"}));
            if (k > 0) {
                setenv("MOVARA_UPGRADE_STOP_AFTER", std::to_string(k).c_str(), 1);
                run.start();
                EXPECT_EQ(run.exit_code(), 9);
                unsetenv("MOVARA_UPGRADE_STOP_AFTER");
                EXPECT_TRUE(install_interrupted(in.program));
                // Each old file is in place or kept as a backup.
                for (const char* old : {"movara", "data/Help.html"}) {
                    const std::string& listed = in.original.at(old);
                    const std::string was = listed.substr(0, listed.rfind(" mode "));
                    const fs::path backup = in.program / kBackupFolder / old;
                    const bool kept = test::read_file(in.program / old) == was ||
                                      (fs::exists(backup) && test::read_file(backup) == was);
                    EXPECT_TRUE(kept) << old;
                }
            }
            run.start(movara_next ? "movara" : kUpgradeProgram);
            EXPECT_EQ(run.started(), "new");
            EXPECT_EQ(run.exit_code(), 0);
            EXPECT_TRUE(in.hand_over_gone());
            EXPECT_FALSE(install_interrupted(in.program));
            auto now = test::folder_snapshot(in.program);
            EXPECT_EQ(test::read_file(in.program / "movara"), run.new_program);
            EXPECT_EQ(test::read_file(in.program / "plugins" / "extra" / "readme"), "new file");
            // Every run ends with the same folder (the temporary paths aside).
            now.erase("movara");
            now.erase("movara-probe");
            if (installed.empty()) {
                installed = now;
            }
            EXPECT_EQ(now, installed);
        }
    }
}

// `flock` holding a lock on `file` the way a running movara-convert (shared) or the
// helper (exclusive) does, until it is killed.
class HeldLock {
public:
    HeldLock(const fs::path& file, bool shared) : path_(file.string()) {
        const std::string& path = path_;
        // -o: the lock stays with flock itself, so killing it frees the lock.
        char* argv[] = {const_cast<char*>("flock"),
                        const_cast<char*>(shared ? "-s" : "-x"),
                        const_cast<char*>("-o"),
                        const_cast<char*>(path.c_str()),
                        const_cast<char*>("sleep"),
                        const_cast<char*>("60"),
                        nullptr};
        posix_spawnp(&pid_, "flock", nullptr, nullptr, argv, environ);
        // Until the lock is there: an exclusive try of our own fails.
        for (int i = 0; i < 500 && is_free(); ++i) {
            usleep(20000);
        }
    }
    ~HeldLock() { release(); }
    void release() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            // flock's child lets go of its copy a moment later on a busy machine.
            for (int i = 0; i < 500 && !is_free(); ++i) {
                usleep(20000);
            }
        }
    }

private:
    bool is_free() const {
        const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
        return free;
    }

    std::string path_;
    pid_t pid_ = -1;
};

// The helper does not change the folder under a running conversion, and a conversion
// does not start while the folder is being changed.
TEST(UpgradeHelper, ConversionsAndInstallsWaitForEachOther) {
    Installation in;
    HelperRun run(in);
    const fs::path convert = in.program / "movara-convert";
    fs::copy_file(test::program_dir() / "movara-convert", convert);
    in.stage("data/Help.html", "new help");
    in.write_dat(in.dat({"data/Help.html"}));
    {
        HeldLock converting(convert, true);
        run.start();
        usleep(1500 * 1000);
        EXPECT_EQ(test::read_file(in.program / "data" / "Help.html"), "old help");
    }
    EXPECT_EQ(run.started(), "old");
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(test::read_file(in.program / "data" / "Help.html"), "new help");

    const auto list = [&] {
        int out[2];
        pipe(out);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string path = convert.string();
        char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--list-profiles"),
                        nullptr};
        pid_t pid = 0;
        posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        const std::string said = read_line(out[0]);
        close(out[0]);
        waitpid(pid, nullptr, 0);
        return said;
    };
    {
        HeldLock installing(convert, false);
        EXPECT_NE(list().find("being updated or removed"), std::string::npos);
    }
    EXPECT_EQ(list().find("being updated or removed"), std::string::npos);
}

// A journal that says the install was committed only leaves its left-overs to remove;
// one that is not the helper's is not acted on.
TEST(Install, RecoveryFinishesACommittedInstallAndIgnoresADamagedJournal) {
    Installation in;
    fs::create_directories(in.program / kBackupFolder);
    test::write_file(in.program / kBackupFolder / "movara", "old program");
    in.stage("leftover", "x");
    test::write_file(in.program / kInstallJournal,
                     "movara-install-journal 1\ncommitted\nfile 1 movara\n");
    EXPECT_FALSE(recover_interrupted_install(in.program).empty());
    EXPECT_TRUE(in.hand_over_gone());
    EXPECT_FALSE(install_interrupted(in.program));
    EXPECT_EQ(test::folder_snapshot(in.program), in.original);

    test::write_file(in.program / kInstallJournal,
                     "movara-install-journal 1\ninstalling\nfile 0 ../../etc/passwd\n");
    EXPECT_FALSE(recover_interrupted_install(in.program).empty());
    EXPECT_FALSE(install_interrupted(in.program));
    EXPECT_EQ(test::folder_snapshot(in.program), in.original);
}

} // namespace
} // namespace movara
