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
#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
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
        // Mirrors the layout of the program folder below the staging folder, so data/Help.html is
        // staged as data/Help.html there.
        const fs::path staged = program / kStagingFolder / relative;
        fs::create_directories(staged.parent_path());
        test::write_file(staged, content);
    }
    UpdateDat dat(std::vector<std::string> relatives) const {
        UpdateDat d{"movara", {}};
        for (const std::string& r : relatives) {
            // A name that starts with a slash is listed unchanged, which lets a test name a path
            // outside; others get the program folder in front. Names must not be empty, as front()
            // reads the first character.
            d.files.push_back(r.front() == '/' ? r : prefix + r);
        }
        return d;
    }
    void write_dat(const UpdateDat& d) const {
        test::write_file(program / kUpdateDat, format_update_dat(d));
    }
    // The staging folder, the backup folder and the list must all be gone after an install,
    // whether it succeeded or failed.
    bool hand_over_gone() const {
        return !fs::exists(program / kStagingFolder) && !fs::exists(program / kBackupFolder) &&
               !fs::exists(program / kUpdateDat);
    }

    // Must stay ahead of program, whose initialiser uses it.
    test::TempDir dir;
    fs::path program;
    std::map<std::string, std::string> original;
    std::string prefix;
};

TEST(Install, MovesEveryFileIntoPlaceKeepingAnExecutableExecutable) {
    Installation in;
    in.stage("movara", "new program");
    in.stage("data/Help.html", "new help");
    in.stage("plugins/extra/readme", "new file");
    // install_update gets the list as an argument; the copy on disk is there so that
    // hand_over_gone can show it was removed.
    in.write_dat(in.dat({"movara", "data/Help.html", "plugins/extra/readme"}));
    const InstallResult result =
        install_update(in.program, in.dat({"movara", "data/Help.html", "plugins/extra/readme"}));
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(test::read_file(in.program / "movara"), "new program");
    // stage sets no permissions, so the executable bits have to come from the install, which
    // carries over the mode of the file being replaced. The readme below replaces nothing and gets
    // 0644.
    EXPECT_EQ(fs::status(in.program / "movara").permissions(), fs::perms(0755));
    EXPECT_EQ(test::read_file(in.program / "data" / "Help.html"), "new help");
    EXPECT_EQ(test::read_file(in.program / "plugins" / "extra" / "readme"), "new file");
    EXPECT_EQ(fs::status(in.program / "plugins" / "extra" / "readme").permissions(),
              fs::perms(0644));
    // A file that is not on the list must stay untouched.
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
    explicit HelperRun(Installation& in) : in_(in) {
        std::random_device rd;
        key_ = "movara-upgrade-test-" + std::to_string(rd());
        // Has to be set before start(), because the child gets the environment as it is at that
        // moment. The random key keeps the test away from the lock of a real Movara or of another
        // test run.
        setenv("MOVARA_INSTANCE_KEY", key_.c_str(), 1);
        fifo_ = in.dir / "started";
        mkfifo(fifo_.c_str(), 0600);
        // A blocking open would wait here for a writer, which appears only when a dummy program
        // runs. With the reading end already open, the script's own redirect does not block
        // either.
        fifo_fd_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
        fs::copy_file(test::program_dir() / kUpgradeProgram, in.program / kUpgradeProgram);
        // The dummy program says which version started.
        for (const char* version : {"old", "new"}) {
            const std::string script =
                "#!/bin/sh\necho " + std::string(version) + " > '" + fifo_.string() + "'\n";
            if (std::string(version) == "old") {
                test::write_file(in.program / "movara", script);
                fs::permissions(in.program / "movara", fs::perms(0755));
            } else {
                // Not written to disk: the test stages it, so "new" can reach the FIFO only if the
                // install put this script in place.
                new_program = script;
            }
        }
        // The helper and the old script were added after Installation took its snapshot, so it is
        // taken again.
        in.original = test::folder_snapshot(in.program);
    }
    ~HelperRun() {
        close(fifo_fd_);
        unsetenv("MOVARA_INSTANCE_KEY");
    }

    // Returns void because the ASSERT macros need that. The helper's standard output goes into a
    // pipe that output_line reads.
    void start() {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string helper = (in_.program / kUpgradeProgram).string();
        char* argv[] = {const_cast<char*>(helper.c_str()), nullptr};
        ASSERT_EQ(posix_spawn(&pid_, helper.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its copy of the writing end, or the pipe would never report its
        // end after the helper exits.
        close(out[1]);
        output_ = out[0];
    }
    std::string output_line() { return read_line(output_); }
    // Which dummy program started.
    std::string started() { return read_line(fifo_fd_); }
    // Waits for the helper to end and then closes the pipe, so it is called once, after the last
    // output_line. A helper killed by a signal gives -1, which no expected code matches.
    int exit_code() {
        int status = 0;
        waitpid(pid_, &status, 0);
        close(output_);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Built from the same key the helper inherits, so both sides mean the same lock file.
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

} // namespace
} // namespace movara
