// Running the queue: the order of the notifications, pause, resume and stop, the
// queue's refusals while working, preview pictures and the worker's priority.

#include "media/engine_harness.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <future>
#include <sched.h>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace movara::media {
namespace {

using namespace std::chrono_literals;

// A task that takes about a second however fast the machine is: the frame hook
// waits a little on every picture.
OutputOptions slow_avi() {
    OutputOptions out;
    out.video_codec = "mpeg4";
    out.audio_codec = "libmp3lame";
    out.frame_size = "320x180";
    out.pad_top = 30;
    out.pad_bottom = 30;
    out.frame_hook = true;
    return out;
}

void slow_down(test::RecordingListener& listener) {
    listener.on_hook = [](int, const RgbPictureView&) { std::this_thread::sleep_for(20ms); };
}

// How many notifications that come at most once per `interval` fit into `span`: one
// at its start and one after every full interval.
int most_in(std::chrono::steady_clock::duration span, std::chrono::milliseconds interval) {
    return static_cast<int>(span / interval) + 1;
}

int nice_of_this_thread() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

class EngineControl : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = test::make_engine();
        engine_->set_listener(&listener_);
    }
    int queue(const std::string& fixture, const std::string& output, const OutputOptions& out) {
        int task = engine_->AddTask(test::fixture(fixture).string(), {});
        EXPECT_GE(task, 0) << engine_->last_error();
        EXPECT_TRUE(engine_->SetOutputFile(task, (dir_ / output).string(), out))
            << engine_->last_error();
        return task;
    }

    test::TempDir dir_;
    test::RecordingListener listener_;
    std::unique_ptr<Engine> engine_;
};

TEST_F(EngineControl, ProgressRisesAndEndsComeInQueueOrderWithTheFinalOne) {
    OutputOptions mp3;
    mp3.video_disabled = true;
    mp3.audio_codec = "libmp3lame";
    queue("clip_640x360.mp4", "a.avi", slow_avi());
    queue("tone.mp3", "b.mp3", mp3);
    slow_down(listener_);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine_->StartTask());
    EXPECT_TRUE(engine_->working());
    ASSERT_TRUE(listener_.wait_all_ended());
    const auto ran = std::chrono::steady_clock::now() - started;
    engine_->stop(true);
    EXPECT_FALSE(engine_->working());

    // Every progress of a task comes before its end, the tasks in queue order, and
    // the end of all tasks last.
    auto seq = listener_.sequence();
    std::vector<std::pair<char, int>> ends;
    int last_task = 0;
    for (size_t i = 0; i < seq.size(); ++i) {
        if (seq[i].first == 'e') {
            ends.push_back(seq[i]);
        } else {
            EXPECT_GE(seq[i].second, last_task);
            EXPECT_TRUE(std::none_of(ends.begin(), ends.end(),
                                     [&](const auto& e) { return e.second == seq[i].second; }))
                << "progress of task " << seq[i].second << " after its end";
        }
        last_task = std::max(last_task, seq[i].second);
    }
    EXPECT_EQ(ends, (std::vector<std::pair<char, int>>{{'e', 0}, {'e', 1}, {'e', -1}}));
    auto infos = listener_.ends();
    ASSERT_EQ(infos.size(), 3u);
    for (const auto& info : infos) {
        EXPECT_TRUE(info.finished) << info.task_index << ": " << info.error_text;
        EXPECT_FALSE(info.exception);
    }

    // Current time never goes back within a task, reaches the end, and the total is
    // what the input lasts.
    auto calls = listener_.progress_calls();
    int64_t previous = -1;
    int task0_calls = 0;
    for (const auto& call : calls) {
        if (call.task == 0) {
            ++task0_calls;
            EXPECT_GE(call.current_us, previous);
            previous = call.current_us;
            EXPECT_NEAR(static_cast<double>(call.total_us), 2e6, 1e5);
        }
    }
    EXPECT_GE(previous, 1900000);
    // At most ten a second, plus the final one, over however long the run took on
    // this machine; and more than the final one over a task of at least a second.
    EXPECT_GE(task0_calls, 2);
    EXPECT_LE(task0_calls, most_in(ran, 100ms) + 1);
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [](const auto& c) { return c.task == 1 && c.current_us >= 1900000; }));
}

TEST_F(EngineControl, PauseHoldsTheWorkerAndResumeFinishes) {
    queue("clip_640x360.mp4", "a.avi", slow_avi());
    slow_down(listener_);
    ASSERT_TRUE(engine_->StartTask());
    ASSERT_TRUE(listener_.wait_progress(0));
    engine_->pause();
    EXPECT_TRUE(engine_->paused());
    ASSERT_TRUE(engine_->wait_paused(30s)) << "the pause never took hold";
    // Held: nothing more happens however long one looks. A short look is enough to
    // catch a worker that carries on; a long one only makes a slow machine slower.
    int before = listener_.notification_count();
    int hooks = listener_.hook_count();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(listener_.notification_count(), before);
    EXPECT_EQ(listener_.hook_count(), hooks);
    EXPECT_TRUE(listener_.ends().empty());
    EXPECT_TRUE(engine_->working());
    EXPECT_LT(hooks, 50) << "the task ended before the pause";

    engine_->resume();
    EXPECT_FALSE(engine_->paused());
    ASSERT_TRUE(listener_.wait_all_ended());
    EXPECT_TRUE(listener_.ends().front().finished);
    EXPECT_EQ(listener_.hook_count(), 50);
}

TEST_F(EngineControl, StopKeepsAPlayableOutputAndNothingFollows) {
    queue("clip_640x360.mp4", "a.avi", slow_avi());
    queue("clip_640x360.mp4", "b.avi", slow_avi());
    slow_down(listener_);
    // Stopped from the first progress past 0.4 s, on the worker itself: how far the
    // task gets does not depend on when this thread wakes up.
    listener_.on_progress_at = [this](int64_t current_us) {
        if (current_us >= 400000) {
            engine_->stop(false);
        }
    };
    ASSERT_TRUE(engine_->StartTask());
    ASSERT_TRUE(listener_.wait_progress(400000));
    engine_->stop(true);
    EXPECT_FALSE(engine_->working());
    int after_stop = listener_.notification_count();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(listener_.notification_count(), after_stop);

    auto ends = listener_.ends();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].task_index, 0);
    EXPECT_FALSE(ends[0].finished);
    EXPECT_FALSE(ends[0].exception);
    EXPECT_EQ(ends[1].task_index, -1);
    EXPECT_FALSE(ends[1].finished);

    auto probed = test::ffprobe(dir_ / "a.avi");
    ASSERT_TRUE(probed.ok) << "the stopped output is not readable";
    EXPECT_GT(probed.duration, 0.3);
    EXPECT_LT(probed.duration, 1.9);
    EXPECT_GT(test::ffprobe_luma(dir_ / "a.avi").size(), 5u);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "b.avi"));
}

TEST_F(EngineControl, StopWhilePausedReturns) {
    queue("clip_640x360.mp4", "a.avi", slow_avi());
    slow_down(listener_);
    ASSERT_TRUE(engine_->StartTask());
    ASSERT_TRUE(listener_.wait_progress(0));
    engine_->pause();
    auto stopped = std::async(std::launch::async, [this] { engine_->stop(true); });
    ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(engine_->working());
    ASSERT_EQ(listener_.ends().size(), 2u);
}

TEST_F(EngineControl, QueueRefusesChangesToStartedTasksWhileWorking) {
    queue("clip_640x360.mp4", "a.avi", slow_avi());
    slow_down(listener_);
    ASSERT_TRUE(engine_->StartTask());
    ASSERT_TRUE(listener_.wait_progress(0));
    engine_->pause();

    EXPECT_FALSE(engine_->ClearTasks());
    EXPECT_EQ(engine_->last_error(), "Cannot ClearTasks while working.");
    EXPECT_FALSE(engine_->RemoveTask(0));
    EXPECT_FALSE(engine_->StartTask());
    EXPECT_FALSE(engine_->SetOutputFile(0, (dir_ / "other.avi").string(), slow_avi()));
    EXPECT_FALSE(engine_->set_listener(nullptr));
    // A task queued behind the running one still runs.
    OutputOptions mp3;
    mp3.video_disabled = true;
    mp3.audio_codec = "libmp3lame";
    int late = queue("tone.mp3", "late.mp3", mp3);
    EXPECT_EQ(late, 1);

    engine_->resume();
    ASSERT_TRUE(listener_.wait_all_ended());
    engine_->stop(true);
    auto ends = listener_.ends();
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_TRUE(ends[1].finished) << ends[1].error_text;
    EXPECT_TRUE(std::filesystem::exists(dir_ / "late.mp3"));

    EXPECT_TRUE(engine_->ClearTasks());
    EXPECT_EQ(engine_->task_count(), 0);
}

struct PreviewCase {
    std::string name;
    bool on;
};

void PrintTo(const PreviewCase& c, std::ostream* os) {
    *os << c.name;
}

class EnginePreview : public EngineControl, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(EnginePreview, SendsWrittenPicturesOnlyWhenOn) {
    queue("clip_640x360.mp4", "a.avi", slow_avi());
    slow_down(listener_);
    engine_->set_preview(GetParam().on);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine_->StartTask());
    ASSERT_TRUE(listener_.wait_all_ended());
    const auto ran = std::chrono::steady_clock::now() - started;
    if (!GetParam().on) {
        EXPECT_EQ(listener_.preview_count(), 0);
        return;
    }
    // At most four a second over however long the run took on this machine, and
    // more than one over a task of at least a second.
    EXPECT_GE(listener_.preview_count(), 2);
    EXPECT_LE(listener_.preview_count(), most_in(ran, 250ms));
    RgbPicture last = listener_.last_preview();
    ASSERT_EQ(last.width, 320); // the written picture, bands included
    ASSERT_EQ(last.height, 240);
    EXPECT_LE(last.row(5)[3 * 160], 16); // inside the top band
    EXPECT_GT(last.row(120)[3 * 160] + last.row(120)[3 * 160 + 1] + last.row(120)[3 * 160 + 2], 0);
}

INSTANTIATE_TEST_SUITE_P(Preview, EnginePreview,
                         ::testing::Values(PreviewCase{"On", true}, PreviewCase{"Off", false}),
                         [](const auto& row) { return row.param.name; });

struct PriorityCase {
    std::string name;
    ThreadPriority priority;
    int nice_offset;
    bool idle_class;
};

void PrintTo(const PriorityCase& c, std::ostream* os) {
    *os << c.name;
}

class EnginePriority : public EngineControl, public ::testing::WithParamInterface<PriorityCase> {};

TEST_P(EnginePriority, AppliesToTheWorkerThread) {
    const PriorityCase& c = GetParam();
    OutputOptions mp3;
    mp3.video_disabled = true;
    mp3.audio_codec = "libmp3lame";
    queue("tone.mp3", "a.mp3", mp3);
    std::atomic<int> worker_nice{1000};
    std::atomic<int> worker_policy{-1};
    listener_.on_progress = [&] {
        worker_nice = nice_of_this_thread();
        worker_policy = sched_getscheduler(0);
    };
    int own_nice = nice_of_this_thread();
    engine_->set_thread_priority(c.priority);
    ASSERT_TRUE(engine_->StartTask());
    ASSERT_TRUE(listener_.wait_all_ended());
    engine_->stop(true);
    EXPECT_EQ(worker_nice, std::min(19, own_nice + c.nice_offset));
    EXPECT_EQ(worker_policy == SCHED_IDLE, c.idle_class);
    EXPECT_EQ(nice_of_this_thread(), own_nice) << "the caller's thread must not change";
}

// The picture thread of a task (where the frame hook runs) has the worker's priority.
TEST_P(EnginePriority, AppliesToThePictureThread) {
    const PriorityCase& c = GetParam();
    OutputOptions out;
    out.video_codec = "mpeg4";
    out.audio_codec = "libmp3lame";
    out.frame_size = "160x90";
    out.frame_hook = true;
    queue("clip_640x360.mp4", "a.avi", out);
    std::atomic<int> hook_nice{1000};
    std::atomic<int> hook_policy{-1};
    std::atomic<bool> on_worker{false};
    std::atomic<std::thread::id> worker_id{};
    listener_.on_progress = [&] { worker_id = std::this_thread::get_id(); };
    listener_.on_hook = [&](int, const RgbPictureView&) {
        hook_nice = nice_of_this_thread();
        hook_policy = sched_getscheduler(0);
        on_worker = on_worker || std::this_thread::get_id() == worker_id.load();
    };
    int own_nice = nice_of_this_thread();
    engine_->set_thread_priority(c.priority);
    ASSERT_TRUE(engine_->StartTask());
    ASSERT_TRUE(listener_.wait_all_ended());
    engine_->stop(true);
    EXPECT_TRUE(listener_.ends().front().finished) << listener_.ends().front().error_text;
    EXPECT_FALSE(on_worker) << "pictures are encoded on the worker";
    EXPECT_EQ(hook_nice, std::min(19, own_nice + c.nice_offset));
    EXPECT_EQ(hook_policy == SCHED_IDLE, c.idle_class);
}

INSTANTIATE_TEST_SUITE_P(Priority, EnginePriority,
                         ::testing::Values(PriorityCase{"Normal", ThreadPriority::Normal, 0, false},
                                           PriorityCase{"Lower", ThreadPriority::Lower, 5, false},
                                           PriorityCase{"Lowest", ThreadPriority::Lowest, 10,
                                                        false},
                                           PriorityCase{"Idle", ThreadPriority::Idle, 10, true}),
                         [](const auto& row) { return row.param.name; });

// What the program's hook throws fails that task only; nothing leaves the worker.
TEST_F(EngineControl, AThrowingHookFailsItsTaskOnly) {
    queue("clip_640x360.mp4", "a.avi", slow_avi());
    OutputOptions mp3;
    mp3.video_disabled = true;
    mp3.audio_codec = "libmp3lame";
    queue("tone.mp3", "b.mp3", mp3);
    listener_.on_hook = [](int, const RgbPictureView&) {
        throw std::runtime_error("effect broke");
    };
    ASSERT_TRUE(engine_->StartTask());
    ASSERT_TRUE(listener_.wait_all_ended());
    auto ends = listener_.ends();
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_TRUE(ends[0].exception);
    EXPECT_NE(ends[0].error_text.find("effect broke"), std::string::npos) << ends[0].error_text;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "a.avi"));
    EXPECT_TRUE(ends[1].finished) << ends[1].error_text;
}

TEST(EngineLifetime, DestroyingAWorkingEngineStopsItsWorker) {
    test::TempDir dir;
    test::RecordingListener listener;
    slow_down(listener);
    auto engine = test::make_engine();
    engine->set_listener(&listener);
    int task = engine->AddTask(test::fixture("clip_640x360.mp4").string(), {});
    ASSERT_TRUE(engine->SetOutputFile(task, (dir / "a.avi").string(), slow_avi()));
    ASSERT_TRUE(engine->StartTask());
    ASSERT_TRUE(listener.wait_progress(0));
    engine.reset();
    int after = listener.notification_count();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(listener.notification_count(), after);
    ASSERT_FALSE(listener.ends().empty());
    EXPECT_EQ(listener.ends().back().task_index, -1);
}

} // namespace
} // namespace movara::media
