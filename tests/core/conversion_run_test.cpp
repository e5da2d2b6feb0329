// The run as a state machine against an engine stand-in: queue building, the start
// button's captions, closing from each state, the tray's commands, the end handling
// and the names given out within one run.

#include "conversion/conversion_run.h"
#include "conversion/run_arithmetic.h"

#include "base/app_state.h"
#include "base/preferences.h"
#include "core/job_list_fixture.h"
#include "core/run_fixture.h"
#include "jobs/job_tree.h"
#include "media/frame_reader.h"
#include "media/prober.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace movara {
namespace {

namespace fs = std::filesystem;
using test::RecordingPort;
using test::ScriptedEngine;

// Holds one ConversionRun over a temporary folder, with an engine that records the calls it gets.
// No listener is attached: the tests hand Progress() and End() to the run themselves, so they
// choose the order and the moment of each notification. No set_simultaneous hook is set either, so
// tasks convert one at a time. Tests begin with Start() alone, which queues the jobs, or with
// started(), which also activates the window and so begins the conversion.
class RunTest : public ::testing::Test {
protected:
    RunTest() {
        fs::create_directories(dir / "data");
        fs::copy_file(test::program_dir() / "data" / "oldfilm.dat", dir / "data" / "oldfilm.dat");
        state.paths = AppPaths::for_program_dir(dir.path().string());
        state.profiles.ProfileTable = test::small_profile_table();
        state.run.OutputDir = (dir / "Output").string();
        prefs = std::make_unique<Preferences>(state.paths);
        prober = test::make_prober();
        run = std::make_unique<ConversionRun>(state.run, state.paths, tree, engine, *prober, *prefs,
                                              port);
    }

    JobNode* job(const std::string& source) { return test::add_scripted_job(state, tree, source); }

    // Queued and shown: the window's activation starts the conversion.
    void started(int jobs = 2) {
        for (int i = 0; i < jobs; ++i) {
            job("/videos/clip" + std::to_string(i) + ".mp4");
        }
        ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
        run->Activate();
    }

    test::TempDir dir;
    AppState state;
    JobTree tree;
    ScriptedEngine engine;
    RecordingPort port;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<media::Prober> prober;
    std::unique_ptr<ConversionRun> run;
};

TEST_F(RunTest, QueuesCheckedReadyJobsInOrderWithTheirIds) {
    JobNode* a = job("/videos/a.mp4");
    JobNode* skipped_unchecked = job("/videos/b.mp4");
    tree.set_check_state(skipped_unchecked, CheckState::Unchecked);
    JobNode* done = job("/videos/c.mp4");
    done->record.State = JobState::Done;
    JobNode* no_profile = job("/videos/d.mp4");
    no_profile->record.ProfileName = "---";
    JobNode* e = job("/videos/e.mp4");
    // Plays an id left over from an earlier run; Start() must empty the list rather than append to
    // it.
    state.run.TaskJobIds = {"99"};

    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    EXPECT_EQ(engine.calls.front(), "ClearTasks");
    ASSERT_EQ(engine.task_count(), 2);
    // The list is indexed by task number, so task 1 stands for job e although e is the fifth in
    // the tree: the unchecked, finished and profile-less jobs before it take no number.
    EXPECT_EQ(state.run.TaskJobIds, (std::vector<std::string>{std::to_string(a->record.JobId),
                                                              std::to_string(e->record.JobId)}));
    EXPECT_EQ(engine.outputs[0].first, (dir / "Output" / "a_(new).mp4").string());
    EXPECT_EQ(engine.outputs[1].second.tag, e->record.JobId);
    EXPECT_EQ(port.run_button_enabled, std::vector<bool>{false});
    // Start() has queued the jobs but converts nothing yet. The caption changes to Pause when
    // Activate() begins the conversion.
    EXPECT_EQ(run->view().Button_SP(), "Start");
    EXPECT_EQ(run->view().trayHint, "Converting...");
    EXPECT_TRUE(fs::is_directory(dir / "Output")) << "the run makes the output folder";
    // The checked job without a profile is not left out in silence.
    EXPECT_EQ(port.warnings,
              std::vector<std::string>{without_profile_message({no_profile->record.DisplayName})});
}

TEST(RunMessages, JobsWithoutAProfileAreCountedAndNamed) {
    EXPECT_EQ(without_profile_message({"song.mp3"}),
              "1 checked job has no profile (---), so it is not converted: song.mp3. Choose a "
              "profile for it (a file with sound only takes a sound profile) and press Start "
              "again.");
    EXPECT_EQ(without_profile_message({"a.mp3", "Merged Item 2"}),
              "2 checked jobs have no profile (---), so they are not converted: a.mp3, Merged "
              "Item 2. Choose a profile for them (a file with sound only takes a sound "
              "profile) and press Start again.");
    std::vector<std::string> many;
    for (int i = 0; i < 12; ++i) {
        many.push_back("s" + std::to_string(i) + ".mp3");
    }
    // Ten names are written out and the rest is counted: with 12 jobs s0 to s9 appear, then 12 -
    // 10 = 2 more.
    const std::string text = without_profile_message(many);
    EXPECT_NE(text.find("s9.mp3 and 2 more."), std::string::npos) << text;
    EXPECT_EQ(text.find("s10.mp3"), std::string::npos);
}

// Counts how often the run opens the film clip; open as long as nobody closes it.
class CountingFilm final : public media::FrameReader {
public:
    // Grows with each open() call and is left alone by close(), so it tells a clip kept open from
    // one opened again.
    int opens = 0;
    bool open(const std::string&) override {
        ++opens;
        open_ = true;
        return true;
    }
    const std::string& last_error() const override { return error_; }
    void close() override { open_ = false; }
    int video_stream_count() const override { return open_ ? 1 : 0; }
    int width() const override { return 4; }
    int height() const override { return 4; }
    bool decode_next_frame() override { return open_; }
    bool end_of_stream() const override { return false; }
    media::RgbPicture picture() const override { return {}; }
    bool seek(int64_t) override { return open_; }

private:
    bool open_ = false;
    std::string error_;
};

TEST_F(RunTest, TheFilmClipGoesOnFromRunToRun) {
    CountingFilm film;
    // A raw pointer to a local: state belongs to the fixture and outlives film, which is why the
    // pointer is taken back at the end of the test.
    state.run.OldFilm.film = &film;
    job("/videos/a.mp4");
    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    EXPECT_EQ(film.opens, 1);
    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    EXPECT_EQ(film.opens, 1) << "opening it again would wind it back";
    film.close(); // as the effects editor leaves it
    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    EXPECT_EQ(film.opens, 2);
    state.run.OldFilm.film = nullptr;
}

// Two jobs of one source and one extension: the second must not be given the
// first one's name, or it would overwrite that output.
TEST_F(RunTest, JobsOfOneSourceGetDifferentOutputNames) {
    job("/videos/movie.mp4");
    job("/videos/movie.mp4");
    job("/other/movie.mp4");
    fs::create_directories(dir / "Output");
    test::write_file(dir / "Output" / "movie_(new_1).mp4", "already there");

    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    ASSERT_EQ(engine.task_count(), 3);
    const std::string out = (dir / "Output").string() + "/";
    // The first job finds movie_(new) free. For the second, that name has been given out and
    // number 1 is on disk, so it gets 2. The third has another source folder but the same output
    // folder, so it moves on to 3. Looking at the disk alone would not do, since the first output
    // is not written yet when the second name is chosen.
    EXPECT_EQ(engine.outputs[0].first, out + "movie_(new).mp4");
    EXPECT_EQ(engine.outputs[1].first, out + "movie_(new_2).mp4");
    EXPECT_EQ(engine.outputs[2].first, out + "movie_(new_3).mp4");
}

TEST_F(RunTest, PriorityComesFromThePreferences) {
    prefs->set_priority(1);
    started(1);
    EXPECT_EQ(engine.priority, media::ThreadPriority::Lowest);
}

TEST_F(RunTest, RefusalsWhileQueuingStopWithErrorId01) {
    struct Row {
        const char* name;
        bool refuse_output;
        // Number of the first task the engine refuses to add; -1 refuses none.
        int refuse_add_from;
        std::vector<std::string> tail; // the engine's last calls
        int left_queued;
    };
    const Row rows[] = {
        {"output refused",
         true,
         -1,
         {"AddTask /videos/clip0.mp4", "SetOutputFile 0", "RemoveTask 0"},
         0},
        {"second task refused", false, 1, {"SetOutputFile 0", "AddTask /videos/clip1.mp4"}, 1},
    };
    // With the output refused, task 0 is already in the queue, so the run takes it out again and
    // none is left. With the second AddTask refused there is nothing to take out, and the first
    // task stays queued with its output set. Both end in the same answer and the same warning.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tree.clear();
        engine = ScriptedEngine();
        port = RecordingPort();
        engine.refuse_output = row.refuse_output;
        engine.refuse_add_from = row.refuse_add_from;
        job("/videos/clip0.mp4");
        job("/videos/clip1.mp4");
        EXPECT_EQ(run->Start(), StartOutcome::QueueRefused);
        EXPECT_EQ(port.warnings, std::vector<std::string>{kQueueErrorMessage});
        // The text is 11 characters with 20 spaces on either side, 51 in all. The first check pins
        // the padding in front, the second the full length.
        EXPECT_EQ(std::string(kQueueErrorMessage).find_first_not_of(' '), 20u);
        EXPECT_EQ(std::string(kQueueErrorMessage).size(), 20u + 11u + 20u);
        // Guards the subtraction below: with fewer calls than the tail has, end() minus its size
        // would point before the first element.
        ASSERT_GE(engine.calls.size(), row.tail.size());
        EXPECT_EQ(
            std::vector<std::string>(engine.calls.end() - row.tail.size(), engine.calls.end()),
            row.tail);
        EXPECT_EQ(engine.task_count(), row.left_queued);
        // A refused start leaves the run button as it was, so the user can press it again.
        EXPECT_TRUE(port.run_button_enabled.empty());
    }
}

TEST_F(RunTest, BusyEngineOrMissingTextureStartNothing) {
    job("/videos/a.mp4");
    engine.refuse_clear = true;
    EXPECT_EQ(run->Start(), StartOutcome::EngineBusy);
    EXPECT_TRUE(port.warnings.empty());

    engine.refuse_clear = false;
    fs::remove(dir / "data" / "oldfilm.dat");
    EXPECT_EQ(run->Start(), StartOutcome::MissingFiles);
    EXPECT_EQ(port.warnings,
              std::vector<std::string>{"Can not find required files, please reinstall!"});
}

TEST_F(RunTest, NothingCheckedShowsNoWindow) {
    tree.set_check_state(job("/videos/a.mp4"), CheckState::Unchecked);
    EXPECT_EQ(run->Start(), StartOutcome::NothingToDo);
}

TEST_F(RunTest, ActivationStartsAndTheButtonWalksThroughItsCaptions) {
    started();
    const ProgressView& v = run->view();
    EXPECT_EQ(v.Button_SP(), "Pause");
    EXPECT_TRUE(state.run.RunActive);
    EXPECT_TRUE(v.Timer1);
    EXPECT_TRUE(engine.preview);
    EXPECT_EQ(v.Label1, ShortenFileText(1, 2, (dir / "Output").string() + "/clip0_(new).mp4"));
    EXPECT_EQ(port.main_window_enabled, std::vector<bool>{false});

    struct Step {
        const char* caption_after;
        bool timer;
        const char* engine_call;
        const char* pause1;
    };
    // The third press leaves the run paused, so the end below arrives in a paused run and must
    // still turn the button into Finish and switch the other controls off.
    const Step steps[] = {{"Resume", false, "pause", "Resume"},
                          {"Pause", true, "resume", "Pause"},
                          {"Resume", false, "pause", "Resume"}};
    for (const Step& s : steps) {
        run->Button_SPClick();
        EXPECT_EQ(v.Button_SP(), s.caption_after);
        EXPECT_EQ(v.Timer1, s.timer);
        EXPECT_EQ(engine.calls.back(), s.engine_call);
        EXPECT_EQ(v.Pause1Caption(), s.pause1);
    }

    // Task -1 is the end of the whole queue; a number from 0 up ends that task alone and the run
    // goes on.
    run->End({-1, true, false, ""});
    EXPECT_EQ(v.Button_SP(), "Finish");
    EXPECT_FALSE(v.Timer1);
    EXPECT_FALSE(state.run.RunActive);
    EXPECT_FALSE(v.Button_cancelEnabled);
    EXPECT_FALSE(v.Button2Enabled);
    EXPECT_FALSE(v.Pause1Enabled);
    EXPECT_EQ(v.trayIcon, 10);
    EXPECT_EQ(v.trayHint, "100 % Processed");
    EXPECT_EQ(v.GaugeText, "100 %");
    EXPECT_EQ(v.Main_GaugeText, "100 %");
    EXPECT_EQ(port.after_done_calls, std::vector<int>{0});

    run->Button_SPClick();
    EXPECT_EQ(port.progress_closes, 1);
}

TEST_F(RunTest, ClosingFromEachState) {
    struct Row {
        const char* name;
        // One press pauses the run, so 0 and 1 choose between converting and paused.
        int presses; // Button_SP presses after activation
        bool finish; // the run has finished
        bool answer; // to the stop question
        bool closes;
        bool asked;
        bool stopped;
    };
    const Row rows[] = {
        {"converting, OK", 0, false, true, true, true, true},
        {"converting, Cancel keeps the run", 0, false, false, false, true, false},
        {"paused, OK", 1, false, true, true, true, true},
        {"paused, Cancel", 1, false, false, false, true, false},
        {"finished", 0, true, true, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tree.clear();
        engine = ScriptedEngine();
        port = RecordingPort();
        // Closed() clears this flag, but a row answered with Cancel does not get that far, so it
        // is reset here for the next one.
        state.run.JoinPhase = false;
        started(2);
        for (int i = 0; i < row.presses; ++i) {
            run->Button_SPClick();
        }
        if (row.finish) {
            run->End({-1, true, false, ""});
        }
        // A copy of the caption taken before the question: after Cancel the run must be back where
        // it was, with Pause while converting and Resume while paused.
        const std::string caption(run->view().Button_SP());
        port.answers = {row.answer};
        EXPECT_EQ(run->CloseQuery(), row.closes);
        EXPECT_EQ(port.questions.size(), row.asked ? 1u : 0u);
        if (row.asked) {
            EXPECT_EQ(port.questions[0], kStopQuestion);
        }
        // The stop has to be the engine's last call, with nothing asked of it afterwards. A
        // finished run has nothing left to stop, so there the last call must be another one.
        EXPECT_EQ(engine.calls.back() == "stop wait", row.stopped);
        EXPECT_FALSE(run->view().Button2Enabled);
        if (row.closes) {
            EXPECT_FALSE(run->view().Timer1);
            // Follows a CloseQuery() that agreed. It clears the run's flags and enables the main
            // window, which the activation had disabled.
            run->Closed();
            EXPECT_FALSE(state.run.RunActive);
            EXPECT_FALSE(state.run.JoinPhase);
            EXPECT_EQ(port.main_window_enabled.back(), true);
        } else {
            EXPECT_TRUE(state.run.RunActive);
            EXPECT_EQ(run->view().Button_SP(), caption);
        }
    }
}

TEST_F(RunTest, ClosingBeforeTheStartNeverAsks) {
    job("/videos/a.mp4");
    ASSERT_EQ(run->Start(), StartOutcome::ShowWindow);
    // The job is queued but Activate() has not run, so there is no conversion to lose and the
    // query agrees at once.
    EXPECT_TRUE(run->CloseQuery());
    EXPECT_TRUE(port.questions.empty());
}

TEST_F(RunTest, AfterTheWindowUnfinishedJobsAreReadyAgain) {
    started(3);
    // The states are set by hand to have the three kinds side by side. Converting and Waiting both
    // have to fall back to Ready, because Start() queues jobs that are Ready and would pass these
    // over next time.
    tree.root(0)->record.State = JobState::Done;
    tree.root(1)->record.State = JobState::Converting;
    tree.root(2)->record.State = JobState::Waiting;
    run->Closed();
    run->AfterWindowClosed();
    EXPECT_EQ(tree.root(0)->record.State, JobState::Done);
    EXPECT_EQ(tree.root(1)->record.State, JobState::Ready);
    EXPECT_EQ(tree.root(2)->record.State, JobState::Ready);
    EXPECT_EQ(port.main_closes, 0);
}

TEST_F(RunTest, ProgressAndEndMarkTheJobs) {
    started(3);
    const ProgressView& v = run->view();
    run->Progress(1, 1000000, 2000000);
    EXPECT_EQ(tree.root(1)->record.State, JobState::Converting);
    EXPECT_EQ(v.Gauge, 50);
    EXPECT_EQ(v.GaugeText, "50 %");
    // The total takes in the whole queue: task 0 comes before this one and counts as complete
    // though it reported nothing, so (100 + 50 + 0) / 3 = 50. That it equals the file's own 50 %
    // is a coincidence of the numbers.
    EXPECT_EQ(v.Main_Gauge, 50);
    EXPECT_EQ(v.Main_GaugeText, "50 %");
    EXPECT_EQ(v.trayIcon, 5);
    EXPECT_EQ(v.Label1, ShortenFileText(2, 3, (dir / "Output").string() + "/clip1_(new).mp4"));
    // No tick has run yet, so both times still stand at zero, unlike the question marks a tick
    // gives while nothing is done.
    EXPECT_EQ(v.trayHint,
              v.Label1 + "\rElapsed time:00:00:00\rRemaining time:00:00:00\r50 % Processed");

    // An unknown length leaves the displays as they are.
    run->Progress(2, 5, 0);
    EXPECT_EQ(tree.root(2)->record.State, JobState::Converting);
    EXPECT_EQ(v.Gauge, 50);

    run->End({1, true, false, ""});
    EXPECT_EQ(tree.root(1)->record.State, JobState::Done);
    EXPECT_EQ(v.GaugeText, "100 %");
    EXPECT_EQ(port.sounds, std::vector<std::string>{prefs->sound_file()});
    EXPECT_EQ(port.outputs,
              std::vector<std::string>{(dir / "Output").string() + "/clip1_(new).mp4"});

    prefs->set_play_sound(false);
    run->End({2, false, true, "broken"});
    EXPECT_EQ(tree.root(2)->record.State, JobState::Converting);
    EXPECT_EQ(port.outputs.size(), 1u) << "a failed task has no output to tell";
    EXPECT_EQ(port.warnings, std::vector<std::string>{kTaskFailedMessage});
    EXPECT_EQ(port.sounds.size(), 1u);
    EXPECT_TRUE(state.run.RunActive) << "a failed task does not end the run";
}

// The run's end says how many of the jobs it queued were converted and how many were
// not, before the after-done action; unchecked jobs and jobs done before do not count.
TEST_F(RunTest, TheEndTalliesConvertedAndFailedJobs) {
    JobNode* before = job("/videos/earlier.mp4");
    before->record.State = JobState::Done;
    JobNode* unchecked = job("/videos/unchecked.mp4");
    tree.set_check_state(unchecked, CheckState::Unchecked);
    // These four jobs are rows 2 to 5 of the tree but tasks 0 to 3 of the queue. Tasks 0 and 3 are
    // converted and task 1 fails. Task 2 is under way when the queue ends and counts as failed
    // too, which gives 2 and 2.
    started(4);
    run->End({0, true, false, ""});
    run->End({1, false, true, "broken"}); // failed at once
    run->Progress(2, 1000000, 2000000);   // under way, never finished
    run->End({3, true, false, ""});
    EXPECT_TRUE(port.tallies.empty());
    run->End({-1, true, false, ""});
    ASSERT_EQ(port.tallies.size(), 1u);
    EXPECT_EQ(port.tallies[0].converted, 2);
    EXPECT_EQ(port.tallies[0].failed, 2);
    EXPECT_EQ(port.after_done_calls.size(), 1u);
    EXPECT_EQ(tree.root(0)->record.State, JobState::Done);
}

TEST_F(RunTest, NotificationsAreIgnoredWhileNoRunIsActive) {
    started(1);
    // Stopping and closing make the run inactive; the calls below play notifications that arrive
    // from the engine after that.
    run->CloseQuery();
    run->Closed();
    // A copy, not a reference: a reference would follow the run and compare the view with itself.
    const ProgressView before = run->view();
    run->Progress(0, 1000000, 2000000);
    run->End({0, true, false, ""});
    run->End({-1, true, false, ""});
    EXPECT_EQ(tree.root(0)->record.State, JobState::Ready);
    EXPECT_EQ(run->view().Gauge, before.Gauge);
    EXPECT_TRUE(port.after_done_calls.empty());
    EXPECT_TRUE(port.tallies.empty());
    EXPECT_FALSE(run->AcceptsPreview());
}

TEST_F(RunTest, TimerCountsAnimatesAndEstimates) {
    started(1);
    const ProgressView& v = run->view();
    // The dots go 1, 2, 3, 0 and round again, so the fifth tick looks like the first. Until
    // something is reported the gauge rises by 1 with each tick.
    const char* const expected[] = {"Converting.", "Converting..", "Converting...", "Converting",
                                    "Converting."};
    for (int tick = 0; tick < 5; ++tick) {
        run->Timer1Timer();
        EXPECT_EQ(v.GaugeText, expected[tick]);
        EXPECT_EQ(v.Main_GaugeText, expected[tick]);
        EXPECT_EQ(v.Gauge, tick + 1);
        EXPECT_EQ(v.Label7, "??:??:??") << "nothing done yet";
    }
    EXPECT_EQ(v.Label5, "00:00:05");

    // The first progress ends the animation; 25 % after 5 s leaves 15 s.
    run->Progress(0, 500000, 2000000);
    run->Timer1Timer();
    EXPECT_EQ(v.GaugeText, "25 %");
    EXPECT_EQ(v.Gauge, 25);
    EXPECT_EQ(v.Label5, "00:00:06");
    // The tick adds its second before it estimates, so the sum uses 6 s and not 5: 6 * 75 / 25 =
    // 18.
    EXPECT_EQ(v.Label7, "00:00:18");

    // At 100 % the last estimate stays.
    run->Progress(0, 2000000, 2000000);
    run->Timer1Timer();
    EXPECT_EQ(v.Label7, "00:00:18");
}

TEST_F(RunTest, AnimatedGaugeFallsBackAfter98) {
    started(1);
    for (int tick = 0; tick < 98; ++tick) {
        run->Timer1Timer();
    }
    EXPECT_EQ(run->view().Gauge, 98);
    // The tick after 98 goes to 1, not to 99 or 0, so the animated gauge runs from 1 to 98.
    run->Timer1Timer();
    EXPECT_EQ(run->view().Gauge, 1);
}

TEST_F(RunTest, TrayPauseResumeAndExit) {
    started(2);
    run->Background(true);
    EXPECT_TRUE(run->InTray());
    run->Pause1Click();
    EXPECT_EQ(run->view().Pause1Caption(), "Resume");
    EXPECT_EQ(run->view().Button_SP(), "Resume");
    EXPECT_FALSE(run->view().Timer1);
    EXPECT_EQ(engine.calls.back(), "pause");
    run->Pause1Click();
    EXPECT_EQ(run->view().Button_SP(), "Pause");
    EXPECT_TRUE(run->view().Timer1);
    EXPECT_EQ(engine.calls.back(), "resume");

    // Exit asks; Cancel resumes.
    port.answers = {false};
    run->Exit2Click();
    EXPECT_EQ(engine.calls.back(), "resume");
    EXPECT_EQ(port.progress_closes, 0);

    // OK stops without waiting; the window closes without asking again, and the
    // program ends because it is in the tray.
    port.on_close_progress = [this] {
        // The tray's question has been answered by now, so this query must agree without putting
        // it again. The two questions counted below are one for each Exit2Click().
        EXPECT_TRUE(run->CloseQuery());
        run->Closed();
    };
    run->Exit2Click();
    EXPECT_EQ(engine.calls.back(), "stop");
    EXPECT_EQ(port.progress_closes, 1);
    EXPECT_EQ(port.questions.size(), 2u);
    run->AfterWindowClosed();
    EXPECT_EQ(port.main_closes, 1);
}

TEST_F(RunTest, WithoutATrayBackgroundKeepsTheWindowOnClose) {
    started(1);
    // With false the run does not count as in the tray: closing the window asks as usual and
    // leaves the program open afterwards.
    run->Background(false);
    EXPECT_FALSE(run->InTray());
    port.answers = {true};
    EXPECT_TRUE(run->CloseQuery());
    EXPECT_EQ(port.questions.size(), 1u);
    run->Closed();
    run->AfterWindowClosed();
    EXPECT_EQ(port.main_closes, 0);
}

TEST_F(RunTest, TrayExitWithoutARunClosesTheProgram) {
    // With no run there is nothing to stop and nothing to ask about, so the command goes straight
    // to closing the main window.
    run->Exit2Click();
    EXPECT_EQ(port.main_closes, 1);
    EXPECT_TRUE(port.questions.empty());
}

TEST_F(RunTest, PreviewCheckSwitchesThePictures) {
    started(1);
    EXPECT_TRUE(run->AcceptsPreview());
    // The switch works at both ends: the engine is told to make no pictures, and the run turns
    // down those that still come in.
    run->PreviewCheck(false);
    EXPECT_FALSE(engine.preview);
    EXPECT_FALSE(run->AcceptsPreview());
    run->PreviewCheck(true);
    EXPECT_TRUE(engine.preview);
}

} // namespace
} // namespace movara
