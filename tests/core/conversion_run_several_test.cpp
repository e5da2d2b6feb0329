// The run converting several tasks at once, against an engine stand-in that starts
// them in queue order as many at a time as it is told: the jobs' states, the totals,
// ends out of order, a failure among them, the file the window shows, pause, stop,
// merges whose parts convert side by side, and how many at once the run chooses.

#include "conversion/conversion_run.h"
#include "conversion/merge_run.h"
#include "conversion/run_arithmetic.h"

#include "base/app_state.h"
#include "base/preferences.h"
#include "core/job_list_fixture.h"
#include "core/run_fixture.h"
#include "jobs/job_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace movara {
namespace {

namespace fs = std::filesystem;
using test::ConcurrentEngine;
using test::RecordingPort;

class SeveralAtOnce : public ::testing::Test {
protected:
    SeveralAtOnce() {
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "Merge");
        fs::copy_file(test::program_dir() / "data" / "oldfilm.dat", dir / "data" / "oldfilm.dat");
        state.paths = AppPaths::for_program_dir(dir.path().string());
        state.profiles.ProfileTable = test::small_profile_table();
        state.run.OutputDir = (dir / "Output").string();
        prefs = std::make_unique<Preferences>(state.paths);
        prober = test::make_prober();
        run = std::make_unique<ConversionRun>(state.run, state.paths, tree, engine, *prober, *prefs,
                                              port);
        // The hook through which the run tells the engine its count. When it is null the run
        // settles on one task at a time, as the last test shows.
        run->set_simultaneous = [this](int n) { engine.set_simultaneous(n); };
        // Fixed facts keep the Automatic count the same on whatever machine the test runs. The
        // first figure is the number of cores; the second needs LL because 16 << 30 is too big for
        // a 32-bit int.
        run->machine = [] { return MachineFacts{2, 16LL << 30}; };
        listener = std::make_unique<test::RunListener>(*run);
        engine.set_listener(listener.get());
        // Plays the window's part when the run asks for it to close: the query may refuse, and
        // Closed() and AfterWindowClosed() follow, in that order, when it agrees.
        port.on_close_progress = [this] {
            if (run->CloseQuery()) {
                run->Closed();
                run->AfterWindowClosed();
            }
        };
    }

    // `jobs` plain jobs, queued and started `at_once` at a time.
    void started(int jobs, int at_once) {
        // Start() works out how many tasks run at once, so the preference has to be set before it.
        prefs->set_simultaneous(at_once);
        for (int i = 0; i < jobs; ++i) {
            test::add_scripted_job(state, tree, "/videos/clip" + std::to_string(i) + ".mp4");
        }
        // A failed ASSERT returns from this helper alone: Activate() is then skipped, but the
        // calling test goes on.
        ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
        run->Activate();
    }
    // Takes the row of a root job, not a task number. The two agree while each job is one task;
    // with a merge of three parts in row 0, the plain job in row 1 is task 3.
    JobState state_of(int row) const { return tree.root(row)->record.State; }
    std::string output(int task) const { return engine.outputs[static_cast<size_t>(task)].first; }
    // Gives the task numbers in the order the window lists them, so one comparison checks both
    // which files are listed and their order.
    std::vector<int> rows() const {
        std::vector<int> tasks;
        for (const TaskRow& row : run->view().rows) {
            tasks.push_back(row.task);
        }
        return tasks;
    }

    // Members are destroyed in reverse order, so the listener and the run go before the engine,
    // port, tree and state they were built on. Keep what the run is built on above it.
    test::TempDir dir;
    AppState state;
    JobTree tree;
    ConcurrentEngine engine;
    RecordingPort port;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<media::Prober> prober;
    std::unique_ptr<ConversionRun> run;
    std::unique_ptr<test::RunListener> listener;
};

TEST_F(SeveralAtOnce, SixTasksThreeAtATime) {
    started(6, 3);
    // Bound by reference so that it follows the run: later expectations read the current view
    // without fetching it again.
    const ProgressView& v = run->view();
    EXPECT_EQ(engine.simultaneous, 3);
    EXPECT_EQ(v.simultaneous, 3);
    EXPECT_EQ(rows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(v.shownTask, 0) << "the first file is shown until the user chooses";
    EXPECT_EQ(v.Label1, ShortenFileText(1, 6, output(0)));
    EXPECT_EQ(v.rows[1].name, "clip1_(new).mp4");
    EXPECT_EQ(v.filesText, "0 of 6 files done, 3 converting");

    // Before any report the bars and the rows show the dots.
    run->Timer1Timer();
    EXPECT_EQ(v.GaugeText, "Converting.");
    EXPECT_EQ(v.Main_GaugeText, "Converting.");
    EXPECT_EQ(v.rows[2].text, "Converting.");

    // The shown task reports second of the three. A gauge that took the latest figure would stand
    // at 10 rather than 25.
    ASSERT_TRUE(engine.report(1, 50));
    ASSERT_TRUE(engine.report(0, 25));
    ASSERT_TRUE(engine.report(2, 10));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(state_of(row), JobState::Converting) << row;
    }
    EXPECT_EQ(state_of(3), JobState::Ready);
    EXPECT_EQ(v.Gauge, 25) << "Current Progress follows the shown file";
    EXPECT_EQ(v.GaugeText, "25 %");
    // Tasks that have not begun count as 0 but stay in the divisor: 85 / 6 = 14.17, shown as 14.
    EXPECT_EQ(v.Main_Gauge, 14); // (25 + 50 + 10) / 6
    EXPECT_EQ(v.Main_GaugeText, "14 %");
    EXPECT_EQ(v.rows[1].text, "50 %");
    EXPECT_EQ(v.trayIcon, 1);
    // The times come from the last timer tick, not from the reports. That tick was the first and
    // found nothing done, hence one second elapsed and no estimate.
    EXPECT_EQ(v.trayHint,
              v.Label1 + "\rElapsed time:00:00:01\rRemaining time:??:??:??\r14 % Processed");
    run->Timer1Timer();
    EXPECT_EQ(v.GaugeText, "25 %") << "the dots stop once the file reports";
    EXPECT_EQ(v.Main_GaugeText, "14 %");

    // Task 1 ends first: its job is done, the fourth task starts.
    ASSERT_TRUE(engine.finish(1));
    EXPECT_EQ(state_of(1), JobState::Done);
    EXPECT_EQ(port.sounds, std::vector<std::string>{prefs->sound_file()});
    EXPECT_EQ(rows(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(v.Main_Gauge, 22); // (25 + 100 + 10) / 6 = 22.5, half to even
    EXPECT_EQ(v.trayIcon, 2) << "an end moves the total and the tray with it";
    EXPECT_EQ(v.Gauge, 25) << "the shown file did not change";
    EXPECT_EQ(v.filesText, "1 of 6 files done, 3 converting");
    EXPECT_EQ(port.outputs, std::vector<std::string>{output(1)}) << "told as it is complete";

    // A failure in the middle: told once, the job stays unfinished, the run goes on.
    ASSERT_TRUE(engine.finish(2, false));
    EXPECT_EQ(port.warnings, std::vector<std::string>{kTaskFailedMessage});
    // The failed job keeps this state while the run goes on; unfinished jobs go back to Ready
    // after the window has closed.
    EXPECT_EQ(state_of(2), JobState::Converting);
    EXPECT_EQ(port.sounds.size(), 1u);
    EXPECT_EQ(rows(), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(v.filesText, "1 of 6 files done, 1 failed, 3 converting");
    EXPECT_TRUE(state.run.RunActive);

    // The shown file ends: the next one under way is shown, its picture not yet.
    const int blackings = v.previewBlackings;
    // Reported before task 0 ends, so that the switch has a figure to show at once: 40 % instead
    // of an empty gauge.
    ASSERT_TRUE(engine.report(3, 40));
    ASSERT_TRUE(engine.finish(0));
    EXPECT_EQ(v.shownTask, 3);
    EXPECT_EQ(v.Label1, ShortenFileText(4, 6, output(3)));
    EXPECT_EQ(v.GaugeText, "40 %");
    EXPECT_GT(v.previewBlackings, blackings);
    EXPECT_TRUE(run->AcceptsPreview(3));
    EXPECT_FALSE(run->AcceptsPreview(4)) << "only the shown file's pictures are drawn";

    // At the tail the files that ended keep their rows, the last to end first, so the
    // list tells how the run ended instead of emptying.
    ASSERT_TRUE(engine.finish(4));
    // No task is left to start, so two rows convert and the third goes to the file that has just
    // ended.
    EXPECT_EQ(rows(), (std::vector<int>{3, 5, 4}));
    EXPECT_EQ(v.rows[2].text, "Done");
    EXPECT_EQ(v.rows[2].percent, 100);
    for (const int task : {3, 5}) {
        ASSERT_TRUE(engine.finish(task)) << task;
    }
    EXPECT_EQ(rows(), (std::vector<int>{5, 3, 4}));
    EXPECT_EQ(v.shownTask, -1);
    // Still 3 with nothing running: the figure tells how many ran side by side, not how many do
    // now.
    EXPECT_EQ(engine.ran_at_once, 3);
    EXPECT_EQ(engine.began, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(v.Button_SP(), "Finish");
    // A failed file counts as dealt with, so the total reaches 100 % although one of six failed.
    EXPECT_EQ(v.Main_GaugeText, "100 %");
    ASSERT_EQ(port.tallies.size(), 1u);
    EXPECT_EQ(port.tallies[0].converted, 5);
    EXPECT_EQ(port.tallies[0].failed, 1);
    EXPECT_EQ(port.after_done_calls, std::vector<int>{0});
    EXPECT_EQ(port.sounds.size(), 5u) << "one sound per converted file";
    EXPECT_EQ(port.outputs,
              (std::vector<std::string>{output(1), output(0), output(4), output(3), output(5)}))
        << "the failed file is not told";

    // Every output once, under the name the queue gave it.
    std::set<std::string> names;
    for (int task = 0; task < 6; ++task) {
        EXPECT_EQ(output(task),
                  (dir / "Output" / ("clip" + std::to_string(task) + "_(new).mp4")).string());
        names.insert(output(task));
    }
    EXPECT_EQ(names.size(), 6u);
}

// The last files' rows say how each ended: a failed one keeps the share it had done.
TEST_F(SeveralAtOnce, TheLastRowsTellHowTheirFilesEnded) {
    started(2, 2);
    ASSERT_TRUE(engine.report(0, 30));
    ASSERT_TRUE(engine.finish(0, false));
    ASSERT_TRUE(engine.finish(1));
    ASSERT_EQ(rows(), (std::vector<int>{1, 0}));
    const std::vector<TaskRow>& shown = run->view().rows;
    EXPECT_EQ(shown[0].text, "Done");
    EXPECT_EQ(shown[0].percent, 100);
    EXPECT_EQ(shown[1].text, "Failed");
    EXPECT_EQ(shown[1].percent, 30);
    EXPECT_EQ(run->view().filesText, "1 of 2 files done, 1 failed");
}

TEST_F(SeveralAtOnce, TheUserChoosesWhichFileIsShown) {
    started(4, 2);
    const ProgressView& v = run->view();
    ASSERT_TRUE(engine.report(0, 30));
    const int blackings = v.previewBlackings;
    run->SelectTask(1);
    EXPECT_EQ(v.shownTask, 1);
    EXPECT_EQ(v.Label1, ShortenFileText(2, 4, output(1)));
    EXPECT_EQ(v.GaugeText, "") << "no report yet: the dots come at the next tick";
    EXPECT_EQ(v.previewBlackings, blackings + 1);
    EXPECT_TRUE(run->AcceptsPreview(1));
    EXPECT_FALSE(run->AcceptsPreview(0));
    run->Timer1Timer();
    EXPECT_EQ(v.GaugeText.rfind("Converting", 0), 0u);
    // 30 / 4 = 7.5, and half to even gives 8 here, where 22.5 in the test above gave 22.
    EXPECT_EQ(v.Main_GaugeText, "8 %") << "the total keeps its figure";

    // A task that is not under way cannot be chosen; choosing the shown one changes nothing.
    run->SelectTask(3);
    run->SelectTask(1);
    EXPECT_EQ(v.shownTask, 1);
    EXPECT_EQ(v.previewBlackings, blackings + 1);

    // The choice holds while the file converts, then the first under way is shown.
    ASSERT_TRUE(engine.report(0, 60));
    EXPECT_EQ(v.Label1, ShortenFileText(2, 4, output(1)));
    // Task 2 takes the free place, yet task 0 is shown, being the first under way, with the 60 %
    // it reported while another file was on show.
    ASSERT_TRUE(engine.finish(1));
    EXPECT_EQ(v.shownTask, 0);
    EXPECT_EQ(v.GaugeText, "60 %");
}

TEST_F(SeveralAtOnce, PauseHoldsAllAndStopEndsAllAskingOnce) {
    started(6, 3);
    ASSERT_TRUE(engine.report(0, 10));
    ASSERT_TRUE(engine.finish(1));
    run->Button_SPClick();
    EXPECT_EQ(run->view().Button_SP(), "Resume");
    EXPECT_FALSE(run->view().Timer1);
    EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "pause"), 1);
    EXPECT_FALSE(engine.report(2, 50)) << "held";
    run->Button_SPClick();
    EXPECT_EQ(engine.calls.back(), "resume");
    ASSERT_TRUE(engine.report(2, 50));

    port.answers = {true};
    run->Button_SPClick(); // pause again, then close
    EXPECT_TRUE(run->CloseQuery());
    EXPECT_EQ(port.questions, std::vector<std::string>{kStopQuestion});
    EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "stop wait"), 1);
    EXPECT_FALSE(engine.report(3, 10)) << "nothing runs after the stop";
    run->Closed();
    run->AfterWindowClosed();
    EXPECT_EQ(state_of(1), JobState::Done);
    // Rows 0, 2 and 3 had been started, rows 4 and 5 had not; both kinds end up Ready and can be
    // queued again.
    for (const int row : {0, 2, 3, 4, 5}) {
        EXPECT_EQ(state_of(row), JobState::Ready) << row;
    }
    EXPECT_TRUE(port.tallies.empty()) << "a stopped run does not finish";
}

TEST_F(SeveralAtOnce, TheTraysExitAsksOnceForAllFiles) {
    started(4, 2);
    run->Background(true);
    port.answers = {true};
    // The question is asked here. The run then has the port close the window, and the CloseQuery()
    // in the fixture's callback must not ask a second time.
    run->Exit2Click();
    EXPECT_EQ(port.questions.size(), 1u);
    EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "stop"), 1);
    EXPECT_EQ(port.main_closes, 1);
}

TEST_F(SeveralAtOnce, MergePartsConvertSideBySideThenJoin) {
    prefs->set_simultaneous(3);
    JobNode* merge = test::add_scripted_job(state, tree, "Merged Item 1", NodeKind::MergeJob);
    merge->record.IsMerge = true;
    merge->record.DisplayName = "Merged Item 1";
    for (int i = 0; i < 3; ++i) {
        JobNode* member = tree.add(merge, NodeKind::Member);
        member->record.SourceFile = "/videos/part" + std::to_string(i) + ".mp4";
        member->record.JobId = ++state.jobs.NextJobId;
        member->record.HasVideo = true;
        member->record.SourceWidth = 640;
        member->record.SourceHeight = 360;
    }
    test::add_scripted_job(state, tree, "/videos/plain.mp4");
    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    run->Activate();
    // Three parts and the plain file make four tasks: 0 to 2 belong to the merge in row 0, and 3
    // is the job in row 1.
    ASSERT_EQ(engine.task_count(), 4);
    EXPECT_EQ(rows(), (std::vector<int>{0, 1, 2})) << "the three parts at once";

    ASSERT_TRUE(engine.report(0, 50));
    ASSERT_TRUE(engine.finish(1));
    EXPECT_EQ(state_of(0), JobState::Converting) << "two parts are still being written";
    ASSERT_TRUE(engine.finish(0));
    ASSERT_TRUE(engine.report(3, 20));
    EXPECT_EQ(state_of(1), JobState::Converting);
    ASSERT_TRUE(engine.finish(2));
    EXPECT_EQ(state_of(0), JobState::Waiting) << "all parts written: the join is next";
    ASSERT_TRUE(engine.finish(3));
    EXPECT_EQ(state_of(1), JobState::Done);
    EXPECT_TRUE(run->view().Timer_merge) << "the end of the parts waits for the join";
    EXPECT_TRUE(port.tallies.empty());
    EXPECT_EQ(port.outputs, std::vector<std::string>{output(3)}) << "parts are no one's to open";

    // The timer is fired by hand. It replaces the queue by the join alone, so task 0 is now the
    // join and not the first part.
    run->Timer_mergeTimer();
    ASSERT_EQ(engine.task_count(), 1);
    EXPECT_EQ(engine.simultaneous, 1) << "one join";
    EXPECT_EQ(run->view().simultaneous, 3) << "the window keeps its look for the run";
    EXPECT_EQ(rows(), std::vector<int>{0});
    EXPECT_EQ(run->view().filesText, "0 of 1 file done, 1 converting");
    ASSERT_TRUE(engine.finish(0));
    EXPECT_EQ(state_of(0), JobState::Done);
    EXPECT_EQ(run->view().Button_SP(), "Finish");
    ASSERT_EQ(port.tallies.size(), 1u);
    // The merge counts as one job, however many parts it had: with the plain file that makes 2.
    EXPECT_EQ(port.tallies[0].converted, 2);
    ASSERT_EQ(port.outputs.size(), 2u);
    EXPECT_EQ(port.outputs[1], (dir / "Output" / "Merged Item 1_(new).mp4").string());
}

TEST_F(SeveralAtOnce, HowManyAtOnce) {
    // The preference is capped by the number of jobs: 8 wanted with 3 jobs gives 3. Automatic
    // gives 3 on 2 cores and 2 on 1 core, one more than the cores, but a single job brings it down
    // to 1 even on 15. An engine without the hook gets 1 although 3 were asked for.
    const struct Row {
        const char* name;
        int preference; // 0 Automatic
        int cores;
        bool engine_runs_several;
        int jobs;
        int expected;
    } rows[] = {
        {"a fixed count", 4, 2, true, 6, 4},
        {"never more than the tasks", 8, 2, true, 3, 3},
        {"one at a time", 1, 15, true, 6, 1},
        {"Automatic, 2 cores", 0, 2, true, 6, 3},
        {"Automatic, 1 core", 0, 1, true, 6, 2},
        {"Automatic, one job", 0, 15, true, 1, 1},
        {"an engine that runs one at a time", 3, 15, false, 6, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tree.clear();
        // Assigning a new engine keeps the object the run was built on, but the listener goes with
        // the old contents and has to be set again.
        engine = ConcurrentEngine();
        engine.set_listener(listener.get());
        prefs->set_simultaneous(row.preference);
        run->machine = [&row] { return MachineFacts{row.cores, 16LL << 30}; };
        if (row.engine_runs_several) {
            run->set_simultaneous = [this](int n) { engine.set_simultaneous(n); };
        } else {
            run->set_simultaneous = nullptr;
        }
        for (int i = 0; i < row.jobs; ++i) {
            test::add_scripted_job(state, tree, "/videos/clip" + std::to_string(i) + ".mp4");
        }
        ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
        EXPECT_EQ(run->simultaneous(), row.expected);
        EXPECT_EQ(run->view().simultaneous, row.expected);
        run->Activate();
        EXPECT_EQ(engine.ran_at_once, row.expected);
        // The list of rows is for several files at once; with a count of 1 it stays empty.
        EXPECT_EQ(run->view().rows.size(),
                  row.expected > 1 ? static_cast<size_t>(row.expected) : 0u);
        run->CloseQuery();
        run->Closed();
    }
}

} // namespace
} // namespace movara
