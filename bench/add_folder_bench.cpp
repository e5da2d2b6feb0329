// add-folder-bench: Add Folder of 3,000 generated files as the window does it, probing
// off the GUI thread, against running the ffprobe command over the same files one
// after another, in the same run.
//   add-folder-bench PROGRAM_DIR WORK_DIR
// Prints the time to the last job, the longest time the GUI thread was held by one
// call (the Add Folder call itself or one delivery of probed files), and the ratio to
// the ffprobe loop. Targets: ratio <= 0.3, no block longer than 50 ms. Not a test: it
// never fails a build.

#include "bench_clips.h"

#include "base/app_state.h"
#include "jobs/add_files.h"
#include "jobs/job_list_ports.h"
#include "jobs/job_tree.h"
#include "jobs/selection_rules.h"
#include "media/media_api.h"
#include "platform/media_library.h"
#include "profiles/job_settings.h"
#include "support/idle_preview.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::run_quietly;
using bench::seconds_since;

constexpr int kFiles = 3000;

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
    if (!bench::make_clip_copies(folder, kFiles, 4)) {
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
    movara::JobListView host;
    movara::test::IdlePreview preview;
    auto prober = media.api().create_prober();
    movara::JobAdder adder(state.jobs, state.profiles, tree, settings, *prober, host);
    movara::SelectionRules rules(state.jobs, tree, settings, *prober, preview, host);
    adder.selection_changed = [&](movara::JobNode* n, const movara::ProbedFile* probed) {
        rules.Tree1Change(n, probed);
    };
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
