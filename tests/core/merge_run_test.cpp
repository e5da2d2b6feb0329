// The merge run against an engine stand-in: the part phase's queue, "Waiting", the
// join step and its retry while the engine works, Merge Error, where the part files go
// and that none is left once the progress window has closed.

#include "conversion/conversion_run.h"
#include "conversion/merge_run.h"

#include "base/app_state.h"
#include "base/preferences.h"
#include "core/job_list_fixture.h"
#include "core/run_fixture.h"
#include "jobs/job_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <unistd.h>

namespace movara {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// $XDG_CACHE_HOME for one test, put back afterwards.
class CacheHome {
public:
    explicit CacheHome(const fs::path& dir) {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may go stale once the variable changes.
        if (const char* old = std::getenv("XDG_CACHE_HOME")) {
            old_ = old;
        }
        setenv("XDG_CACHE_HOME", dir.c_str(), 1);
    }
    ~CacheHome() {
        // A variable that was unset is unset again rather than set to an empty text, so a later
        // test finds the environment as it was.
        if (old_) {
            setenv("XDG_CACHE_HOME", old_->c_str(), 1);
        } else {
            unsetenv("XDG_CACHE_HOME");
        }
    }

private:
    std::optional<std::string> old_;
};

// Fixture with a small program folder inside a temporary one. A real ConversionRun works on a
// scripted engine and a recording port, so a test plays the engine by calling end() and the merge
// timer by calling Timer_mergeTimer().
class MergeRun : public ::testing::Test {
protected:
    MergeRun() {
        fs::create_directories(dir / "program" / "data");
        fs::create_directories(dir / "program" / "Merge");
        // Start returns MissingFiles without this file; the test of a run that does not start
        // removes it for that purpose.
        fs::copy_file(test::program_dir() / "data" / "oldfilm.dat",
                      dir / "program" / "data" / "oldfilm.dat");
        state.paths = AppPaths::for_program_dir((dir / "program").string());
        state.profiles.ProfileTable = test::small_profile_table();
        state.run.OutputDir = (dir / "Output").string();
        // Preferences needs the paths set above, and the run is handed both prefs and prober, so
        // it is built after them.
        prefs = std::make_unique<Preferences>(state.paths);
        prober = test::make_prober();
        run = std::make_unique<ConversionRun>(state.run, state.paths, tree, engine, *prober, *prefs,
                                              port);
        // Plays the progress window: a close request first asks CloseQuery, and the run's two
        // closing steps follow only when it agrees.
        port.on_close_progress = [this] {
            if (run->CloseQuery()) {
                run->Closed();
                run->AfterWindowClosed();
            }
        };
    }

    // A checked merge job named `name` with the video profile and `members` members.
    JobNode* merge_job(const std::string& name, int members) {
        JobNode* node = test::add_scripted_job(state, tree, name, NodeKind::MergeJob);
        node->record.IsMerge = true;
        node->record.DisplayName = name;
        for (int i = 0; i < members; ++i) {
            JobNode* member = tree.add(node, NodeKind::Member);
            TTree& m = member->record;
            m.SourceFile = "/videos/" + name + " " + std::to_string(i) + ".mp4";
            // Cuts the eight characters of "/videos/", so member 0 of "Merged Item 1" shows as
            // "Merged Item 1 0.mp4".
            m.DisplayName = m.SourceFile.substr(8);
            // Members draw ids from the same counter as jobs, so a task list that wrongly held a
            // member's id would not match the merge job's.
            m.JobId = ++state.jobs.NextJobId;
            m.HasVideo = true;
            // Each member is 16 pixels wider than the one before (640, 656, 672), which lets a
            // test tell whose size was copied to the job.
            m.SourceWidth = 640 + 16 * i;
            m.SourceHeight = 360;
        }
        return node;
    }

    // Ends task `task` the way the engine reports it.
    void end(int task, bool finished = true) {
        media::TTerminateInfo info;
        info.task_index = task;
        info.finished = finished;
        info.exception = !finished;
        run->End(info);
    }
    // Task index -1 reports the end of the whole queue, not of one task. After the parts it leads
    // to the join, after the join to the end of the run.
    void end_all() { end(-1); }
    // Returns the part files without the group markers. The result is a copy, so a test must take
    // it before the window closes, when MergeTemp is emptied.
    Strings parts() const {
        Strings files;
        for (const std::string& line : state.run.MergeTemp) {
            if (line != kMergeGroupEnd) {
                files.push_back(line);
            }
        }
        return files;
    }

    test::TempDir dir;
    AppState state;
    JobTree tree;
    test::ScriptedEngine engine;
    test::RecordingPort port;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<media::Prober> prober;
    // Declared last and therefore destroyed first, while the state, tree, engine and port given to
    // its constructor still exist.
    std::unique_ptr<ConversionRun> run;
};

// Follows a whole run with a plain job between two merge jobs: parts, waiting, a join that is put
// off, the join itself and the clean-up. The plain job shows that the bookkeeping by task index
// copes with mixed queues.
TEST_F(MergeRun, PartsThenWaitingThenOneJoinTaskPerMergeJob) {
    JobNode* first = merge_job("Merged Item 1", 3);
    JobNode* plain = test::add_scripted_job(state, tree, "/videos/plain.mp4");
    JobNode* second = merge_job("Merged Item 2", 2);
    // Only the first merge job has an effect, so outputs 0 and 4, the first parts of the two merge
    // jobs, must differ in their frame hook.
    first->record.HasEffect = true;
    first->record.Brightness = 40;
    const std::string id1 = std::to_string(first->record.JobId);
    const std::string id2 = std::to_string(second->record.JobId);
    const std::string idp = std::to_string(plain->record.JobId);

    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    // Five part tasks and the plain job's task, in tree order.
    ASSERT_EQ(engine.task_count(), 6);
    const std::string merge_dir = (dir / "program" / "Merge").string() + "/";
    // One flat list holds the parts of both merge jobs, and a marker closes each group: three
    // names, marker, two names, marker. The numbering runs on across the jobs, so the second group
    // starts at new_3.
    EXPECT_EQ(
        state.run.MergeTemp,
        (Strings{merge_dir + "Merge_Temp_(new).mp4", merge_dir + "Merge_Temp_(new_1).mp4",
                 merge_dir + "Merge_Temp_(new_2).mp4", " ", merge_dir + "Merge_Temp_(new_3).mp4",
                 merge_dir + "Merge_Temp_(new_4).mp4", " "}));
    EXPECT_EQ(state.run.Merge_ID_LIST, (Strings{id1, id2}));
    // The position in this list is the engine's task index. Task 3 belongs to the plain job, so
    // end(3) below must finish that job and no merge job.
    EXPECT_EQ(state.run.TaskJobIds, (Strings{id1, id1, id1, idp, id2, id2}));
    EXPECT_EQ(engine.calls[1], "AddTask /videos/Merged Item 1 0.mp4");
    EXPECT_EQ(engine.outputs[0].second.tag, first->record.JobId);
    EXPECT_TRUE(engine.outputs[0].second.frame_hook) << "the merge job's effects go into its parts";
    EXPECT_FALSE(engine.outputs[4].second.frame_hook);
    // The third member has index 2, so its width is 640 + 16 * 2 = 672.
    EXPECT_EQ(first->record.SourceWidth, 640 + 32) << "the last member's size was copied";
    for (const std::string& part : parts()) {
        EXPECT_TRUE(fs::exists(part)) << part << ": its name is held on disk";
    }

    run->Activate();
    // Every task ends, but the end of the queue is not reported yet. A merge job whose parts are
    // ready must show Waiting here, since its own output does not exist.
    for (int task = 0; task < 6; ++task) {
        end(task);
    }
    EXPECT_EQ(first->record.StateText(), "Waiting");
    EXPECT_EQ(second->record.StateText(), "Waiting");
    EXPECT_EQ(plain->record.StateText(), "Done");
    // Only the plain job has an output file yet; the parts are no one's to open.
    EXPECT_EQ(port.outputs, Strings{(dir / "Output").string() + "/plain_(new).mp4"});

    // All tasks ended: the join waits for the engine to become idle.
    engine.refuse_clear = true;
    // With joins still to do, the end of the queue starts the merge timer instead of the
    // after-done action.
    end_all();
    EXPECT_TRUE(run->view().Timer_merge);
    EXPECT_TRUE(port.after_done_calls.empty()) << "the run has not finished";
    EXPECT_EQ(run->view().Button_SP(), "Pause");
    for (int tick = 0; tick < 3; ++tick) {
        run->Timer_mergeTimer();
        EXPECT_TRUE(run->view().Timer_merge) << "refused ClearTasks: tried again";
    }
    // A refused ClearTasks must leave the run in the part phase with its six tasks; switching over
    // earlier would pair the old tasks with the new phase.
    EXPECT_FALSE(state.run.JoinPhase);
    EXPECT_EQ(engine.task_count(), 6);

    engine.refuse_clear = false;
    // Forgets the calls of the part phase, so that the comparison below covers exactly what one
    // successful tick does.
    engine.calls.clear();
    run->Timer_mergeTimer();
    EXPECT_FALSE(run->view().Timer_merge);
    const Strings p = parts();
    // The first part of a group opens a task and the others become further inputs of it; the
    // output follows once the inputs are complete. StartTask comes once, after both joins are
    // queued.
    EXPECT_EQ(engine.calls, (Strings{"ClearTasks", "AddTask " + p[0], "AddInputFile 0 " + p[1],
                                     "AddInputFile 0 " + p[2], "SetOutputFile 0", "AddTask " + p[3],
                                     "AddInputFile 1 " + p[4], "SetOutputFile 1", "StartTask"}));
    const std::string out = (dir / "Output").string() + "/";
    EXPECT_EQ(engine.outputs[0].first, out + "Merged Item 1_(new).mp4");
    EXPECT_EQ(engine.outputs[1].first, out + "Merged Item 2_(new).mp4");
    // Codec "copy" passes the encoded streams through unchanged, so there are no decoded frames
    // for an effect to work on in this phase.
    for (const auto& [file, options] : engine.outputs) {
        EXPECT_TRUE(options.join) << file;
        EXPECT_EQ(options.video_codec, "copy") << file;
        EXPECT_EQ(options.audio_codec, "copy") << file;
        EXPECT_FALSE(options.frame_hook) << file << ": effects are in the parts already";
    }
    EXPECT_TRUE(state.run.JoinPhase);
    EXPECT_TRUE(state.run.JoinOutputs);
    // Task indexes start again at 0 after ClearTasks. With the old list, the end of task 1 would
    // be booked on the first merge job instead of the second.
    EXPECT_EQ(state.run.TaskJobIds, (Strings{id1, id2}));
    EXPECT_TRUE(state.run.Merge_ID_LIST.empty());
    EXPECT_FALSE(engine.preview);
    EXPECT_FALSE(run->view().PREVIEW_CHECKEnabled);

    end(0);
    EXPECT_EQ(first->record.StateText(), "Done");
    EXPECT_EQ(second->record.StateText(), "Waiting");
    end(1);
    EXPECT_EQ(second->record.StateText(), "Done");
    EXPECT_EQ(port.outputs, (Strings{out + "plain_(new).mp4", out + "Merged Item 1_(new).mp4",
                                     out + "Merged Item 2_(new).mp4"}));
    // The second end of the queue comes in the join phase, so now the run really finishes and the
    // after-done action is called exactly once.
    end_all();
    EXPECT_EQ(run->view().Button_SP(), "Finish");
    EXPECT_EQ(port.after_done_calls.size(), 1u);
    EXPECT_TRUE(port.warnings.empty());

    run->Button_SPClick(); // "Finish" closes the window
    EXPECT_EQ(port.progress_closes, 1);
    for (const std::string& part : p) {
        EXPECT_FALSE(fs::exists(part)) << part;
    }
    EXPECT_TRUE(state.run.MergeTemp.empty());
    EXPECT_FALSE(state.run.JoinPhase);
    EXPECT_TRUE(run->view().PREVIEW_CHECKEnabled);
}

// The parts succeed and only the queueing of the join fails. Unlike a refused ClearTasks this is
// not tried again: one tick warns, ends the run and closes the window.
TEST_F(MergeRun, AJoinTheEngineRefusesIsAMergeError) {
    merge_job("Merged Item 1", 2);
    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    run->Activate();
    end(0);
    end(1);
    end_all();
    const Strings p = parts();
    // Set after the parts have ended, because the same switch before Start would already hit the
    // part tasks.
    engine.refuse_output = true;
    run->Timer_mergeTimer();

    EXPECT_EQ(port.warnings, Strings{kMergeErrorMessage});
    EXPECT_EQ(run->view().Button_SP(), "Finish");
    EXPECT_EQ(run->view().Main_GaugeText, "100 %");
    EXPECT_EQ(run->view().GaugeText, "100 %");
    EXPECT_FALSE(run->view().Button_cancelEnabled);
    EXPECT_FALSE(run->view().Button2Enabled);
    EXPECT_FALSE(run->view().Pause1Enabled);
    EXPECT_EQ(run->view().trayHint, "100 % Processed");
    EXPECT_FALSE(state.run.RunActive);
    EXPECT_TRUE(port.after_done_calls.empty()) << "no after-done action after a failed join";
    // The test never asks for a close here, so the single close counted comes from the run itself.
    EXPECT_EQ(port.progress_closes, 1);
    for (const std::string& part : p) {
        EXPECT_FALSE(fs::exists(part)) << part << " is left after a failed join";
    }
    EXPECT_EQ(tree.root(0)->record.StateText(), "Ready") << "no longer Waiting once closed";
}

// One of three parts has ended when the user stops. Neither a late report from the engine nor a
// stray timer tick may start a join after that.
TEST_F(MergeRun, StoppingDuringThePartsJoinsNothing) {
    merge_job("Merged Item 1", 3);
    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    run->Activate();
    end(0);
    const Strings p = parts();
    // The scripted yes to the one question asked when the window is closed during a run.
    port.answers = {true};
    port.close_progress_window();
    EXPECT_EQ(port.questions.size(), 1u);
    EXPECT_EQ(engine.calls.back(), "stop wait");
    end_all(); // what a stopped engine may still report
    run->Timer_mergeTimer();
    // The part tasks have one input each, so an AddInputFile call could only come from a join.
    for (const std::string& call : engine.calls) {
        EXPECT_EQ(call.find("AddInputFile"), std::string::npos) << call;
    }
    EXPECT_FALSE(run->view().Timer_merge);
    for (const std::string& part : p) {
        EXPECT_FALSE(fs::exists(part)) << part;
    }
    EXPECT_EQ(tree.root(0)->record.StateText(), "Ready");
}

// A leftover part in the folder is not ours: the next part steps over it, and it
// stays where it is when the window closes.
TEST_F(MergeRun, PartNamesStepOverLeftovers) {
    const fs::path leftover = dir / "program" / "Merge" / "Merge_Temp_(new).avi";
    test::write_file(leftover, "from an earlier crash");
    JobNode* job = merge_job("Merged Item 1", 2);
    // The leftover ends in .avi, so the job must write .avi too for the names to collide.
    // Merge_Temp_(new).avi is taken, and the two parts get new_1 and new_2.
    job->record.OutputExt = ".avi";
    fs::create_directories(dir / "Output");
    test::write_file(dir / "Output" / "Merged Item 1_(new).avi", "the user's file");

    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    const std::string merge_dir = (dir / "program" / "Merge").string() + "/";
    EXPECT_EQ(parts(), (Strings{merge_dir + "Merge_Temp_(new_1).avi",
                                merge_dir + "Merge_Temp_(new_2).avi"}));
    run->Activate();
    end(0);
    end(1);
    end_all();
    run->Timer_mergeTimer();
    EXPECT_EQ(engine.outputs[0].first, (dir / "Output").string() + "/Merged Item 1_(new_1).avi")
        << "the user's file is not overwritten";
    end(0);
    end_all();
    run->Button_SPClick();
    // Comparing the content shows that the file was neither deleted nor overwritten, which a test
    // for existence alone would miss.
    EXPECT_EQ(test::read_file(leftover), "from an earlier crash");
    EXPECT_EQ(test::read_file(dir / "Output" / "Merged Item 1_(new).avi"), "the user's file");
    EXPECT_FALSE(fs::exists(merge_dir + "Merge_Temp_(new_1).avi"));
}

// A queue the engine refuses, or a run that cannot start, leaves no held name behind.
TEST_F(MergeRun, ARunThatDoesNotStartLeavesNoPart) {
    merge_job("Merged Item 1", 2);
    test::add_scripted_job(state, tree, "/videos/plain.mp4");
    // Tasks 0 and 1 are the two merge parts, so their names are already held on disk when task 2
    // is refused and must be released again.
    engine.refuse_add_from = 2; // the plain job's task
    EXPECT_EQ(run->Start(), StartOutcome::QueueRefused);
    EXPECT_TRUE(fs::is_empty(dir / "program" / "Merge"));
    EXPECT_TRUE(state.run.MergeTemp.empty());

    engine.refuse_add_from = -1;
    fs::remove(dir / "program" / "data" / "oldfilm.dat");
    EXPECT_EQ(run->Start(), StartOutcome::MissingFiles);
    EXPECT_TRUE(fs::is_empty(dir / "program" / "Merge"));
}

// A folder this process cannot write to, even as root: a folder without write
// permission, or /proc/sys, which refuses everyone. Empty when there is none.
fs::path unwritable_folder(const fs::path& base) {
    const fs::path locked = base / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms(0555));
    // The permission bits do not stop root, so access is asked whether writing is really refused
    // before this folder is used.
    if (access(locked.c_str(), W_OK) != 0) {
        return locked;
    }
    if (access("/proc/sys", W_OK) != 0 && fs::is_directory("/proc/sys")) {
        return "/proc/sys";
    }
    return {};
}

TEST_F(MergeRun, PartsGoToTheCacheWhenTheProgramsFolderIsReadOnly) {
    const fs::path locked = unwritable_folder(dir.path());
    if (locked.empty()) {
        GTEST_SKIP() << "no folder here refuses this process";
    }
    const fs::path cache = dir / "cache";
    // Lives until the end of the test, so the variable is also put back when an ASSERT leaves
    // early.
    CacheHome home(cache);
    struct Row {
        const char* name;
        std::function<void()> arrange;
        fs::path expected;
    };
    // The rows build on each other and must run in this order: the second puts a link in place of
    // Merge, the third removes that link. The program folder itself stays writable in the third,
    // yet a missing Merge is not made there.
    const Row rows[] = {
        {"writable Merge beside the program", [] {}, dir / "program" / "Merge"},
        {"read-only Merge",
         [&] {
             fs::remove(dir / "program" / "Merge");
             fs::create_directory_symlink(locked, dir / "program" / "Merge");
         },
         cache / "movara" / "Merge"},
        {"no Merge at all", [&] { fs::remove(dir / "program" / "Merge"); },
         cache / "movara" / "Merge"},
    };
    for (const Row& row : rows) {
        row.arrange();
        EXPECT_EQ(merge_temp_folder((dir / "program").string()), row.expected.string() + "/")
            << row.name;
    }
    // The run itself: the cache folder is made when needed and the names follow the
    // same rule there.
    fs::remove_all(cache);
    merge_job("Merged Item 1", 2);
    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    const std::string in_cache = (cache / "movara" / "Merge").string() + "/";
    EXPECT_EQ(parts(),
              (Strings{in_cache + "Merge_Temp_(new).mp4", in_cache + "Merge_Temp_(new_1).mp4"}));
    run->Activate();
    // The window closes before any part has ended, so the names held in the cache folder must go
    // as well.
    port.answers = {true};
    port.close_progress_window();
    EXPECT_TRUE(fs::is_empty(cache / "movara" / "Merge"));
    // Names the folder directly, because locked may be /proc/sys, whose mode must not be touched.
    fs::permissions(dir / "locked", fs::perms(0755));
}

} // namespace
} // namespace movara
