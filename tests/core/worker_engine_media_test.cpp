// WorkerEngine with real worker processes (the built movara-convert --worker) on
// generated clips: a task converts and its file probes right; a worker killed from
// outside and one that aborts (the test build's seam) fail only their own task, leave
// no half file, and the next task converts; several at once keep the engine's
// promises about ends, pause and stop; a refusal reads as the in-process engine's.

#include "conversion/worker_engine.h"

#include "media/engine.h"
#include "media/media_api.h"
#include "platform/media_library.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace movara {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Writes down what the engine reports, from whichever thread it comes.
class Recorder : public media::EngineListener {
public:
    void progress(int task, int64_t current_us, int64_t total_us) override {
        {
            // The braces end the lock before on_progress runs. The mutex is not recursive, so a
            // hook that called one of the getters below with it still held would deadlock.
            std::lock_guard lock(mutex_);
            threads_.insert(std::this_thread::get_id());
            ++progress_[task];
            // Counts only calls that arrive while the test has the flag up. The progress a worker
            // reports before its pause has taken hold is therefore not held against it.
            if (paused_now) {
                ++progress_while_paused_;
            }
            (void)total_us;
        }
        if (on_progress) {
            on_progress(task, current_us);
        }
    }
    void preview(int task, const media::RgbPicture& picture) override {
        std::lock_guard lock(mutex_);
        threads_.insert(std::this_thread::get_id());
        ++pictures_;
        EXPECT_FALSE(picture.empty()) << task;
        // 640 is the width of the box that preview pictures are cut down to before they are sent.
        EXPECT_LE(picture.width, 640);
    }
    // Sorts ends by index: a negative task_index marks the end of the whole run and goes to all_,
    // anything else is one task's end and goes to ends_. Both lists keep the order of arrival,
    // which some tests rely on when they index them.
    void end(const media::TTerminateInfo& info) override {
        {
            std::lock_guard lock(mutex_);
            threads_.insert(std::this_thread::get_id());
            if (info.task_index < 0) {
                all_.push_back(info);
            } else {
                ends_.push_back(info);
            }
        }
        // Notified after the lock is released, so the woken thread need not wait for it. An
        // ordinary task's end wakes the waiter too, but its predicate looks only at all_ and it
        // goes back to waiting.
        changed_.notify_all();
    }

    // Returns false when the time runs out. The predicate is checked before the first wait, so a
    // run that ended before this call returns true at once.
    bool wait_all_ended(std::chrono::seconds timeout = 120s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return !all_.empty(); });
    }
    // Returns a copy made under the lock, so a test can walk the list while the engine's threads
    // may still be adding to the original.
    std::vector<media::TTerminateInfo> ends() const {
        std::lock_guard lock(mutex_);
        return ends_;
    }
    std::vector<media::TTerminateInfo> all() const {
        std::lock_guard lock(mutex_);
        return all_;
    }
    int progress_of(int task) const {
        std::lock_guard lock(mutex_);
        const auto it = progress_.find(task);
        // A task that never reported has no entry and reads as 0; find is used because operator[]
        // would insert one and cannot be called on a const map.
        return it == progress_.end() ? 0 : it->second;
    }
    int progress_while_paused() const {
        std::lock_guard lock(mutex_);
        return progress_while_paused_;
    }
    int pictures() const {
        std::lock_guard lock(mutex_);
        return pictures_;
    }
    std::set<std::thread::id> threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

    // Runs on the engine's thread after each progress call is written down.
    std::function<void(int task, int64_t current_us)> on_progress;
    // Set by the test once wait_paused has returned: progress from then on is a fault.
    std::atomic<bool> paused_now{false};

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, int> progress_;
    int progress_while_paused_ = 0;
    int pictures_ = 0;
    std::vector<media::TTerminateInfo> ends_;
    std::vector<media::TTerminateInfo> all_;
    std::set<std::thread::id> threads_;
};

// The commands below go through a shell; the quotes keep a path with spaces in one argument.
std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Gives back what the command wrote to its standard output. A pipe that cannot be opened gives an
// empty text and the exit status is dropped, so callers judge by the text alone. Standard error is
// not captured unless the command redirects it.
std::string output_of(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            out.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return out;
}

// "codec_type,codec_name" of every stream, and the duration, as ffprobe reads them.
std::string streams_of(const fs::path& file) {
    // One line per stream, without a section name because of p=0. The fields come in ffprobe's own
    // order, not the order asked for: the tests compare with "mpeg4,video", name first.
    return output_of("ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 " +
                     quoted(file));
}
double duration_of(const fs::path& file) {
    const std::string text =
        output_of("ffprobe -v error -show_entries format=duration -of csv=p=0 " + quoted(file));
    // An unreadable file gives no text and so -1, which cannot be taken for a real length. atof
    // stops at the line break after the number.
    return text.empty() ? -1 : std::atof(text.c_str());
}
// Decodes every stream as a player does: what went wrong, empty when nothing did.
std::string decode_errors(const fs::path& file) {
    // Output goes to the null muxer, so everything is decoded and nothing is written. 2>&1 brings
    // the messages into the pipe that output_of reads, and -nostdin keeps ffmpeg from consuming
    // the test's own input.
    return output_of("ffmpeg -v error -nostdin -i " + quoted(file) + " -f null - 2>&1");
}

// Sets an environment variable for the workers started while it lives.
class Seam {
public:
    // Changes this process's environment, which child processes inherit when they start, so a Seam
    // must exist before StartTask. Only the pointer to the name is kept, so it has to outlive the
    // object; the callers pass literals.
    Seam(const char* name, const std::string& value) : name_(name) {
        ::setenv(name, value.c_str(), 1);
    }
    // Removes the variable altogether; a value it had before the Seam is not put back.
    ~Seam() { ::unsetenv(name_); }
    // A copy's destructor would unset the variable while the first object still counts on it.
    Seam(const Seam&) = delete;
    Seam& operator=(const Seam&) = delete;

private:
    const char* name_;
};

class WorkerEngineTest : public ::testing::Test {
protected:
    WorkerEngineTest() {
        // An EXPECT because the fatal ASSERT macros return from the function and cannot be used in
        // a constructor. The library is loaded before api() is handed to the engine.
        EXPECT_TRUE(library.load((test::program_dir() / "LibAV").string())) << library.error();
        engine = make_worker_engine(library.api(), test::program_dir().string() + "/");
        engine->set_listener(&recorder);
    }

    // Queues `clip` into an AVI of MPEG-4 pictures and MP2 sound in the test's folder.
    int queue(const std::string& clip, const std::string& output) {
        // AddTask gives the index that SetOutputFile needs, so the order is fixed. Failures here
        // are EXPECTs since ASSERT works only in functions returning void; the index is returned
        // for the caller to check.
        const int index = engine->AddTask(test::fixture(clip).string(), {});
        EXPECT_GE(index, 0) << engine->last_error();
        media::OutputOptions out;
        out.video_codec = "mpeg4";
        out.audio_codec = "mp2";
        out.frame_size = "320x240";
        EXPECT_TRUE(engine->SetOutputFile(index, (dir / output).string(), out))
            << engine->last_error();
        return index;
    }

    // A failed ASSERT in here leaves only this helper, and the calling test goes on to its own
    // checks.
    void run_to_end() {
        ASSERT_TRUE(engine->StartTask()) << engine->last_error();
        ASSERT_TRUE(recorder.wait_all_ended()) << "the run never ended";
        // working() turns false once the final end has returned.
        for (int i = 0; i < 200 && engine->working(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_FALSE(engine->working());
    }

    // Members are destroyed in reverse order, so the engine goes first, while the recorder it
    // reports to, the library it was made from and the folder it writes in still exist. Keep
    // engine last.
    test::TempDir dir;
    MediaLibrary library;
    Recorder recorder;
    std::unique_ptr<WorkerEngine> engine;
};

TEST_F(WorkerEngineTest, ATaskConvertsInAWorkerAndItsFileProbesRight) {
    queue("clip_640x360.mp4", "one.avi");
    engine->set_preview(true);
    run_to_end();

    const auto ends = recorder.ends();
    ASSERT_EQ(ends.size(), 1u);
    // The queue was empty, so the first task has index 0, the same index progress_of(0) asks about
    // below.
    EXPECT_EQ(ends[0].task_index, 0);
    EXPECT_TRUE(ends[0].finished) << ends[0].error_text;
    EXPECT_FALSE(ends[0].exception);
    ASSERT_EQ(recorder.all().size(), 1u);
    EXPECT_TRUE(recorder.all()[0].finished);
    EXPECT_GT(recorder.progress_of(0), 0);
    EXPECT_GT(recorder.pictures(), 0) << "preview pictures were on";
    EXPECT_EQ(recorder.threads().count(std::this_thread::get_id()), 0u)
        << "the listener was called on the controlling thread";

    EXPECT_EQ(streams_of(dir / "one.avi"), "mpeg4,video\nmp2,audio\n");
    // Passes from 1.85 to 2.15 seconds, which leaves room for the codecs' whole frames at the end
    // of the file.
    EXPECT_NEAR(duration_of(dir / "one.avi"), 2.0, 0.15);
    EXPECT_EQ(decode_errors(dir / "one.avi"), "");
}

// Two ways a worker dies in the middle of its task; the task after it converts.
TEST_F(WorkerEngineTest, AWorkerThatDiesFailsOnlyItsTask) {
    struct Death {
        const char* name;
        bool killed;     // SIGKILL from outside at its first progress; else it aborts
        const char* how; // what the end's text says of it
    };
    for (const Death death : {Death{"killed from outside", true, "signal 9"},
                              Death{"aborts at picture 5", false, "signal 6"}}) {
        SCOPED_TRACE(death.name);
        // Folder and recorder are new for each way of dying, so the files and ends of one round
        // cannot satisfy the checks of the next.
        test::TempDir here;
        Recorder deaths;
        engine = make_worker_engine(library.api(), test::program_dir().string() + "/");
        engine->set_listener(&deaths);
        const std::string first = test::fixture("clip_4s.mp4").string();
        // Optional so that only the aborting round sets the variables; they are unset again when
        // the round's scope closes.
        std::optional<Seam> at;
        std::optional<Seam> only;
        std::atomic<bool> done{false};
        if (death.killed) {
            deaths.on_progress = [&, this](int task, int64_t) {
                const int pid = engine->worker_pid(0);
                // The order of the conditions matters. A pid of 0 would make kill signal the
                // test's own process group, so it is ruled out first, and exchange comes last so
                // the one permitted kill is not used up before there is a process to receive it.
                if (task == 0 && pid > 0 && !done.exchange(true)) {
                    ::kill(pid, SIGKILL);
                }
            };
        } else {
            at.emplace("MOVARA_WORKER_ABORT_AT_PICTURE", "5");
            // Names the first clip as the one to abort on. The second task's worker inherits the
            // same environment but has another input, and is expected to convert.
            only.emplace("MOVARA_WORKER_ABORT_INPUT", first);
        }
        media::OutputOptions out;
        out.video_codec = "mpeg4";
        out.audio_codec = "mp2";
        ASSERT_EQ(engine->AddTask(first, {}), 0);
        ASSERT_TRUE(engine->SetOutputFile(0, (here / "dies.avi").string(), out));
        ASSERT_EQ(engine->AddTask(test::fixture("clip_640x360.mp4").string(), {}), 1);
        ASSERT_TRUE(engine->SetOutputFile(1, (here / "next.avi").string(), out));
        ASSERT_TRUE(engine->StartTask());
        ASSERT_TRUE(deaths.wait_all_ended());
        // The hook captures this round's locals by reference, so it is dropped before they go.
        deaths.on_progress = nullptr;

        const auto ends = deaths.ends();
        ASSERT_EQ(ends.size(), 2u);
        // Ends are in order of arrival, so this also checks that the dead worker's task was
        // reported before the next one ended.
        EXPECT_EQ(ends[0].task_index, 0);
        EXPECT_TRUE(ends[0].exception);
        EXPECT_FALSE(ends[0].finished);
        EXPECT_NE(ends[0].error_code, 0);
        // The text must hold three things: the fixed sentence, the input's path and the signal,
        // which is 9 for SIGKILL and 6 for the SIGABRT that abort raises.
        EXPECT_NE(ends[0].error_text.find(kWorkerStoppedText), std::string::npos)
            << ends[0].error_text;
        EXPECT_NE(ends[0].error_text.find(first), std::string::npos) << ends[0].error_text;
        EXPECT_NE(ends[0].error_text.find(death.how), std::string::npos) << ends[0].error_text;
        EXPECT_FALSE(fs::exists(here / "dies.avi")) << "the half file was left";
        EXPECT_EQ(ends[1].task_index, 1);
        EXPECT_TRUE(ends[1].finished) << ends[1].error_text;
        EXPECT_EQ(decode_errors(here / "next.avi"), "");
        ASSERT_EQ(deaths.all().size(), 1u);
        EXPECT_TRUE(deaths.all()[0].finished) << "a failed task does not stop the run";
        // The engine is a fixture member and would outlive this round, while its listener is the
        // local `deaths`; it has to go first.
        engine.reset();
    }
}

TEST_F(WorkerEngineTest, SixTasksThreeAtATime) {
    const std::array<const char*, 6> clips = {"clip_4s.mp4", "clip_640x360.mp4", "clip_ntsc.avi",
                                              "clip_4s.mp4", "clip_640x360.mp4", "clip_ntsc.avi"};
    for (std::size_t i = 0; i < clips.size(); ++i) {
        // The index must equal the loop counter, because the checks below match output file names
        // to task indexes by number.
        ASSERT_EQ(queue(clips[i], "out" + std::to_string(i) + ".avi"), static_cast<int>(i));
    }
    engine->set_simultaneous(3);

    // At the first progress of the third task all three run: the test pauses there.
    std::atomic<bool> paused{false};
    recorder.on_progress = [&, this](int task, int64_t) {
        // Progress arrives many times and from the engine's thread; exchange lets only the first
        // call for task 2 pause the run.
        if (task == 2 && !paused.exchange(true)) {
            engine->pause();
        }
    };
    ASSERT_TRUE(engine->StartTask());
    // Waits at most 3000 x 10 ms, thirty seconds, so a third task that never starts fails the test
    // instead of hanging it.
    for (int i = 0; i < 3000 && !paused; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(paused) << "the third task never reported";
    ASSERT_TRUE(engine->wait_paused(30s)) << "the pause never took hold of every worker";
    EXPECT_TRUE(engine->paused());
    // Raised only after wait_paused has succeeded, since progress that arrives while the pause is
    // still taking hold is allowed.
    recorder.paused_now = true;
    const auto ended_before = recorder.ends().size();
    std::map<std::string, std::uintmax_t> sizes;
    for (int i = 0; i < 6; ++i) {
        std::error_code ec;
        // Tasks still waiting have no file yet. The error_code form then returns
        // static_cast<uintmax_t>(-1) instead of throwing, so two readings of a missing file are
        // equal, and a file that appears during the pause shows up as a change.
        sizes[std::to_string(i)] = fs::file_size(dir / ("out" + std::to_string(i) + ".avi"), ec);
    }
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(recorder.progress_while_paused(), 0) << "a worker went on while paused";
    EXPECT_EQ(recorder.ends().size(), ended_before) << "a task ended while paused";
    for (int i = 0; i < 6; ++i) {
        std::error_code ec;
        EXPECT_EQ(fs::file_size(dir / ("out" + std::to_string(i) + ".avi"), ec),
                  sizes[std::to_string(i)])
            << "output " << i << " grew while paused";
    }
    // Lowered before resume, or the first progress afterwards would count as progress during the
    // pause.
    recorder.paused_now = false;
    engine->resume();
    ASSERT_TRUE(recorder.wait_all_ended());

    const auto ends = recorder.ends();
    ASSERT_EQ(ends.size(), 6u);
    std::set<int> tasks;
    for (const auto& end : ends) {
        EXPECT_TRUE(end.finished) << end.task_index << ": " << end.error_text;
        tasks.insert(end.task_index);
    }
    // Together with the count of six above, six different indexes leave no room for a task that
    // ended twice.
    EXPECT_EQ(tasks, (std::set<int>{0, 1, 2, 3, 4, 5})) << "every task ends once";
    ASSERT_EQ(recorder.all().size(), 1u);
    EXPECT_TRUE(recorder.all()[0].finished);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(decode_errors(dir / ("out" + std::to_string(i) + ".avi")), "") << i;
    }
    // Counts the folder's entries, so a temporary or partial file left beside the outputs fails
    // the test.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 6)
        << "one file per task and nothing else";
}

TEST_F(WorkerEngineTest, StopEndsEveryWorkerAndStartsNoFurtherOne) {
    for (int i = 0; i < 6; ++i) {
        queue("clip_4s.mp4", "out" + std::to_string(i) + ".avi");
    }
    engine->set_simultaneous(3);
    // At the first progress of the third task the run is paused, so that the running
    // workers are certainly in the middle of their files when the stop comes.
    std::atomic<bool> paused{false};
    recorder.on_progress = [&, this](int task, int64_t) {
        if (task == 2 && !paused.exchange(true)) {
            engine->pause();
        }
    };
    ASSERT_TRUE(engine->StartTask());
    for (int i = 0; i < 3000 && !paused; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(paused) << "the third task never reported";
    ASSERT_TRUE(engine->wait_paused(30s));
    // Taken while the workers are held, so any end beyond this count must have come from the stop.
    const std::size_t ended_before_stop = recorder.ends().size();
    engine->stop(true);
    // Checked without polling, unlike in run_to_end: after stop(true) returns, the engine must
    // already be idle.
    EXPECT_FALSE(engine->working());

    // Tasks start in queue order, so the started ones are the first k; on a slow
    // machine one may have finished and the next started before the stop came.
    const auto ends = recorder.ends();
    std::set<int> ended;
    int stopped = 0;
    for (const auto& end : ends) {
        // insert reports false in `second` for an index that is already there, which catches a
        // task ending twice.
        EXPECT_TRUE(ended.insert(end.task_index).second) << "task " << end.task_index << " twice";
        EXPECT_FALSE(end.exception) << end.error_text;
        stopped += !end.finished ? 1 : 0;
        const fs::path file = dir / ("out" + std::to_string(end.task_index) + ".avi");
        if (end.finished) {
            EXPECT_EQ(decode_errors(file), "") << end.task_index;
        } else {
            // Kept and closed: a file that opens, though it may hold next to nothing.
            EXPECT_NE(streams_of(file), "") << end.task_index;
        }
    }
    const int k = static_cast<int>(ended.size());
    ASSERT_GE(k, 3);
    // The set is sorted, so rbegin is the largest index; k different indexes from 0 up whose
    // largest is k - 1 can only be 0 to k - 1. If task 0 had finished before the pause and 1, 2
    // and 3 were held, k is 4, the largest is 3 and `stopped` is 4 - 1 = 3. The ASSERT above keeps
    // the set from being empty here.
    EXPECT_EQ(*ended.rbegin(), k - 1) << "the ended tasks are the first ones";
    EXPECT_EQ(stopped, static_cast<int>(ends.size() - ended_before_stop))
        << "every worker held at the stop ends stopped";
    EXPECT_GE(stopped, 1);
    ASSERT_EQ(recorder.all().size(), 1u);
    EXPECT_FALSE(recorder.all()[0].finished) << "a stopped run does not finish";
    // Gives a late end from another thread time to arrive before the counts are compared.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(recorder.ends().size(), ends.size()) << "a task ended after the stop returned";
    for (int i = k; i < 6; ++i) {
        EXPECT_FALSE(fs::exists(dir / ("out" + std::to_string(i) + ".avi")))
            << "task " << i << " started after the stop";
    }
}

// A stop that reaches the workers before their engines took the task.
TEST_F(WorkerEngineTest, AStopRightAfterTheStartIsAStopNotAFailure) {
    for (int i = 0; i < 3; ++i) {
        queue("clip_4s.mp4", "out" + std::to_string(i) + ".avi");
    }
    engine->set_simultaneous(3);
    ASSERT_TRUE(engine->StartTask());
    // The first worker has been started and is still loading the media layer.
    for (int i = 0; i < 1000 && engine->worker_pid(0) == 0; ++i) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_NE(engine->worker_pid(0), 0);
    engine->stop(true);
    ASSERT_EQ(recorder.all().size(), 1u);
    EXPECT_FALSE(recorder.all()[0].finished);
    const auto ends = recorder.ends();
    // Only the first worker is known to have started, so at least one end is required rather than
    // three.
    ASSERT_FALSE(ends.empty());
    for (const auto& end : ends) {
        EXPECT_FALSE(end.exception) << end.task_index << ": " << end.error_text;
        EXPECT_FALSE(end.finished) << end.task_index;
    }
}

TEST_F(WorkerEngineTest, RefusalsReadAsTheInProcessEngines) {
    // The reference: an engine from the same library that works in this process. Each call below
    // goes to both, and their texts are compared.
    auto in_process = library.api().create_engine();
    struct Refusal {
        const char* name;
        std::function<bool(media::Engine&)> call;
    };
    const std::string clip = test::fixture("clip_640x360.mp4").string();
    const auto output = [&](media::OutputOptions out) {
        // `out` is captured by value because the parameter is gone once the outer lambda returns;
        // the clip and the folder outlive the table and are taken by reference.
        return [&, out](media::Engine& e) {
            // Clearing first makes the added task number 0 however many calls came before on the
            // same engine.
            e.ClearTasks();
            e.AddTask(clip, {});
            return e.SetOutputFile(0, (dir / "x.avi").string(), out);
        };
    };
    media::OutputOptions unknown_encoder;
    unknown_encoder.video_codec = "no-such-encoder";
    media::OutputOptions bad_size;
    bad_size.frame_size = "wide";
    media::OutputOptions unknown_format;
    unknown_format.format = "no-such-format";
    // The order matters: the first three entries leave one task queued, so 3 and 7 are indexes
    // that do not exist in either engine. The last entry empties the queue itself.
    const Refusal refusals[] = {
        {"unknown encoder", output(unknown_encoder)},
        {"frame size", output(bad_size)},
        {"format", output(unknown_format)},
        {"no task", [](media::Engine& e) { return e.SetOutputFile(3, "x.avi", {}); }},
        {"remove no task", [](media::Engine& e) { return e.RemoveTask(7); }},
        {"start nothing",
         [](media::Engine& e) {
             e.ClearTasks();
             return e.StartTask();
         }},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        EXPECT_FALSE(refusal.call(*in_process));
        EXPECT_FALSE(refusal.call(*engine));
        // Without this, two engines that both refused silently would compare as equal.
        EXPECT_FALSE(in_process->last_error().empty());
        EXPECT_EQ(engine->last_error(), in_process->last_error());
    }
}

TEST_F(WorkerEngineTest, AMissingWorkerIsRefusedAtStart) {
    // Built directly so that the worker's path can point into the fresh temporary folder, where no
    // such program exists. Adding a task and setting its output still succeed; the absence must
    // show only at StartTask.
    WorkerEngine lost((dir / "movara-convert").string(), library.api().create_engine());
    lost.set_listener(&recorder);
    ASSERT_EQ(lost.AddTask(test::fixture("clip_640x360.mp4").string(), {}), 0);
    ASSERT_TRUE(lost.SetOutputFile(0, (dir / "x.avi").string(), {}));
    EXPECT_FALSE(lost.StartTask());
    EXPECT_NE(lost.last_error().find("is missing"), std::string::npos) << lost.last_error();
    EXPECT_FALSE(lost.working());
    // A refused start is told by the return value and last_error, not by ends for the queued
    // tasks.
    EXPECT_TRUE(recorder.ends().empty());
}

} // namespace
} // namespace movara
