// add-folder-bench: Add Folder of 3,000 generated files as the window does it, probing
// off the GUI thread, against running the ffprobe command over the same files one
// after another, in the same run.
//   add-folder-bench PROGRAM_DIR WORK_DIR
// Prints the time to the last job, the longest time the GUI thread was held by one
// call (the Add Folder call itself or one delivery of probed files), and the ratio to
// the ffprobe loop. Targets: ratio <= 0.3, no block longer than 50 ms. Not a test: it
// never fails a build.

#include "base/app_state.h"
#include "jobs/add_files.h"
#include "jobs/job_list_ports.h"
#include "jobs/job_tree.h"
#include "jobs/selection_rules.h"
#include "media/media_api.h"
#include "platform/media_library.h"
#include "profiles/job_settings.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 3000;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int run_quietly(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return 127;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// 3,000 short clips: one made with the ffmpeg command, copied under other names.
bool make_files(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path first = folder / "clip_0000.mp4";
    if (!fs::exists(first)) {
        const fs::path part = folder / "clip.part.mp4";
        if (run_quietly({"ffmpeg",
                         "-nostdin",
                         "-y",
                         "-f",
                         "lavfi",
                         "-i",
                         "testsrc2=size=320x240:rate=25:duration=1",
                         "-f",
                         "lavfi",
                         "-i",
                         "sine=frequency=440:sample_rate=44100:duration=1",
                         "-c:v",
                         "libx264",
                         "-preset",
                         "ultrafast",
                         "-pix_fmt",
                         "yuv420p",
                         "-c:a",
                         "aac",
                         "-shortest",
                         part.string()}) != 0) {
            return false;
        }
        fs::rename(part, first);
    }
    for (int i = 1; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "clip_%04d.mp4", i);
        if (!fs::exists(folder / name)) {
            fs::copy_file(first, folder / name);
        }
    }
    return true;
}

// The GUI thread's queue: calls posted from the prober threads, run here in turn.
class GuiQueue {
public:
    void post(std::function<void()> call) {
        {
            const std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
        }
        arrived_.notify_one();
    }
    std::function<void()> next() {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [this] { return !calls_.empty(); });
        auto call = std::move(calls_.front());
        calls_.pop_front();
        return call;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> calls_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: add-folder-bench PROGRAM_DIR WORK_DIR\n");
        return 2;
    }
    const fs::path program_dir = argv[1];
    const fs::path folder = fs::path(argv[2]) / "files";
    movara::MediaLibrary media;
    if (!media.load((program_dir / "LibAV").string())) {
        std::fprintf(stderr, "%s\n", media.error().c_str());
        return 2;
    }
    if (!make_files(folder)) {
        std::fprintf(stderr, "the ffmpeg command could not make the files\n");
        return 2;
    }

    movara::AppState state;
    movara::TFormat video;
    video.Name = "MP4 Video";
    video.OutputExt = ".mp4";
    video.SizeList = "320*240";
    video.Width = 320;
    video.Height = 240;
    state.profiles.ProfileTable = {video};
    movara::JobTree tree;
    movara::JobSettings settings{state.profiles, state.jobs, tree};
    movara::JobListHost host;
    movara::IdlePreview preview;
    auto prober = media.api().create_prober();
    movara::JobAdder adder(state.jobs, state.profiles, tree, settings, *prober, host);
    movara::SelectionRules rules(state.jobs, tree, settings, *prober, preview, host);
    adder.selection_changed = [&](movara::JobNode* n) { rules.Tree1Change(n); };
    GuiQueue gui;
    adder.post = [&](std::function<void()> call) { gui.post(std::move(call)); };
    adder.make_prober = [&] { return media.api().create_prober(); };

    double longest_block = 0;
    const auto start = Clock::now();
    auto block = Clock::now();
    adder.AddFolder(folder.string());
    longest_block = std::max(longest_block, seconds_since(block));
    while (adder.busy()) {
        auto call = gui.next();
        block = Clock::now();
        call();
        longest_block = std::max(longest_block, seconds_since(block));
    }
    const double to_last = seconds_since(start);
    if (tree.root_count() != kFiles) {
        std::fprintf(stderr, "added %d jobs, expected %d\n", tree.root_count(), kFiles);
        return 1;
    }

    const auto probe_start = Clock::now();
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (run_quietly({"ffprobe", "-v", "error", "-show_format", "-show_streams",
                         entry.path().string()}) != 0) {
            std::fprintf(stderr, "ffprobe failed on %s\n", entry.path().c_str());
            return 1;
        }
    }
    const double probe = seconds_since(probe_start);

    std::printf("Add Folder of %d files, probed off the GUI thread\n", kFiles);
    std::printf("%-48s %10.1f ms\n", "time to the last job", to_last * 1000);
    std::printf("%-48s %10.1f ms   target <= 50 ms: %s\n", "longest GUI-thread block",
                longest_block * 1000, longest_block <= 0.05 ? "met" : "NOT met");
    std::printf("%-48s %10.1f ms\n", "ffprobe loop over the same files", probe * 1000);
    std::printf("%-48s %10.3f      target <= 0.3: %s\n", "ratio add / ffprobe", to_last / probe,
                to_last / probe <= 0.3 ? "met" : "NOT met");
    return 0;
}
