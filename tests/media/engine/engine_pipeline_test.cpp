// The task's threads together: pause, resume and stop at many moments always end
// with the right notifications; a failure on the picture thread halfway through ends
// the task with its reason, removes the output and leaves no thread behind.

#include "media/engine_harness.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>

namespace movara::media {
namespace {

using namespace std::chrono_literals;

// Threads of this process, as the system lists them.
int thread_count() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++n;
    }
    return n;
}

struct StressTask {
    std::string fixture;
    std::string output;
    OutputOptions options;
    int pictures; // what the hook sees when the task runs to its end
};

std::vector<StressTask> stress_tasks() {
    OutputOptions avi;
    avi.video_codec = "mpeg4";
    avi.audio_codec = "libmp3lame";
    avi.frame_size = "320x180";
    avi.frame_hook = true;
    OutputOptions mp4; // an encoder that looks ahead and drains many packets at the end
    mp4.video_codec = "libx264";
    mp4.audio_codec = "aac";
    mp4.frame_size = "320x240";
    mp4.frame_hook = true;
    return {{"clip_640x360.mp4", "a.avi", avi, 50}, {"clip_4s.mp4", "b.mp4", mp4, 100}};
}

class EnginePipelineStress : public ::testing::TestWithParam<unsigned> {};

TEST_P(EnginePipelineStress, PauseResumeAndStopAtRandomMomentsEndRight) {
    std::mt19937 random(GetParam());
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    test::TempDir dir;
    test::RecordingListener listener;
    auto engine = test::make_engine();
    engine->set_listener(&listener);
    const auto tasks = stress_tasks();
    int all_pictures = 0;
    for (const auto& t : tasks) {
        int task = engine->AddTask(test::fixture(t.fixture).string(), {});
        ASSERT_GE(task, 0) << engine->last_error();
        ASSERT_TRUE(engine->SetOutputFile(task, (dir / t.output).string(), t.options))
            << engine->last_error();
        all_pictures += t.pictures;
    }
    engine->set_preview(pick(0, 1) == 1);
    const bool stop_at_the_end = pick(0, 2) > 0;

    ASSERT_TRUE(engine->StartTask());
    int moment = 0;
    const int rounds = pick(3, 8);
    for (int round = 0; round < rounds; ++round) {
        moment = pick(moment, all_pictures - 1);
        if (!listener.wait_hooks(moment)) {
            break; // all ended before that picture
        }
        engine->pause();
        if (pick(0, 3) > 0) {
            ASSERT_TRUE(engine->wait_paused(60s)) << "round " << round << ": never held";
            int held_at = listener.notification_count();
            std::this_thread::yield();
            EXPECT_EQ(listener.notification_count(), held_at) << "round " << round;
        }
        engine->resume();
    }
    if (stop_at_the_end) {
        listener.wait_hooks(pick(moment, all_pictures));
        engine->stop(true);
    }
    ASSERT_TRUE(listener.wait_all_ended(120s));
    engine->stop(true);
    EXPECT_FALSE(engine->working());

    // Tasks end in queue order, each finished or (the last only) stopped, then -1.
    auto ends = listener.ends();
    ASSERT_GE(ends.size(), 1u);
    ASSERT_EQ(ends.back().task_index, -1);
    bool stopped = false;
    int pictures_of_finished = 0;
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
        const auto& end = ends[i];
        EXPECT_EQ(end.task_index, static_cast<int>(i));
        EXPECT_FALSE(end.exception) << end.error_text;
        EXPECT_FALSE(stopped) << "a task ran after a stop";
        const auto& task = tasks[i];
        auto probed = test::ffprobe(dir / task.output);
        if (end.finished) {
            pictures_of_finished += task.pictures;
            ASSERT_TRUE(probed.ok) << task.output;
            EXPECT_NEAR(probed.duration, task.pictures / 25.0, 0.2) << task.output;
        } else {
            stopped = true;
            EXPECT_EQ(end.error_text, "Stopped");
            EXPECT_TRUE(probed.ok) << "the stopped " << task.output << " is not readable";
        }
    }
    // A stop between two tasks ends the queue without stopping a task.
    const bool queue_stopped = stopped || ends.size() < tasks.size() + 1;
    EXPECT_EQ(ends.back().finished, !queue_stopped);
    if (!queue_stopped) {
        EXPECT_EQ(listener.hook_count(), all_pictures);
    } else {
        EXPECT_TRUE(stop_at_the_end) << "stopped without a stop";
        EXPECT_GE(listener.hook_count(), pictures_of_finished);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, EnginePipelineStress, ::testing::Values(1u, 2u, 3u, 4u));

// The soft limit on the size of the files this process writes, for the time of one
// test; a write past it fails as on a full disk ("File too large").
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

struct HalfwayFailureCase {
    std::string name;
    bool full_disk;        // else the hook throws at picture 20
    std::string reason[2]; // parts of the error text
};

void PrintTo(const HalfwayFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class EnginePipelineFailure : public ::testing::TestWithParam<HalfwayFailureCase> {};

TEST_P(EnginePipelineFailure, HalfwayEndsTheTaskWithItsReasonAndEveryThread) {
    const HalfwayFailureCase& c = GetParam();
    test::TempDir dir;
    test::RecordingListener listener;
    OutputOptions out;
    out.video_codec = "mpeg4";
    out.video_bitrate = 4000000; // far past the size limit within the first second
    out.audio_codec = "libmp3lame";
    out.frame_hook = true;
    listener.on_hook = [&](int, const RgbPictureView&) {
        if (!c.full_disk && listener.hook_count() == 20) {
            throw std::runtime_error("effect broke");
        }
    };
    // A sanitizer starts a thread of its own with the first thread of the process.
    std::thread([] {}).join();
    const int threads_before = thread_count();
    TTerminateInfo info;
    {
        std::optional<FileSizeLimit> limit;
        if (c.full_disk) {
            limit.emplace(128 * 1024);
        }
        info =
            test::convert(test::fixture("clip_640x360.mp4"), {}, dir / "out.avi", out, &listener);
    }
    EXPECT_TRUE(info.exception);
    EXPECT_FALSE(info.finished);
    for (const auto& part : c.reason) {
        EXPECT_NE(info.error_text.find(part), std::string::npos) << info.error_text;
    }
    EXPECT_LT(info.error_code, 0);
    // Halfway: pictures went through before the failure, and not all of them.
    EXPECT_GE(listener.hook_count(), 2);
    EXPECT_LT(listener.hook_count(), 50);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.avi")) << "the failed output was kept";
    auto ends = listener.ends();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].task_index, -1);
    EXPECT_EQ(thread_count(), threads_before) << "a thread of the task is still running";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EnginePipelineFailure,
    ::testing::Values(HalfwayFailureCase{"FullDisk", true, {"Cannot write to", "File too large"}},
                      HalfwayFailureCase{
                          "HookThrows", false, {"Internal error converting", "effect broke"}}),
    [](const auto& row) { return row.param.name; });

} // namespace
} // namespace movara::media
