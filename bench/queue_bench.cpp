// queue-bench: one conversion run of a batch the way the window runs it, without the
// windows, for bench/run-queue-bench.
//   queue-bench PROGRAM_DIR WORK_DIR PROFILE SIMULTANEOUS CLIP...
// Makes a program folder of its own in WORK_DIR (the built program's media layer,
// catalogue and film texture; Setup.ini with WORK_DIR/out as the output folder,
// PROFILE as the default profile and SIMULTANEOUS, "auto" or a number, as the
// "Simultaneous conversions" preference), starts the program as the window does
// (the creation sequence), adds CLIP... with Add Files so that each becomes a job with
// the default profile, then presses Start and lets the run go to its end, handling the
// engine's notifications on this thread as the window's event loop does (the second
// tick, preview pictures taken as drawn), and closes the progress window.
// Prints one line: "wall_s cpu_s rss_before_kb rss_after_kb converted failed
// most_at_once chosen". The wall and CPU time (user + system of this process and of
// the processes it started) cover the press of Start to the end of the run; the
// resident memory is read just before Start and after the progress window closed;
// most_at_once is the most tasks under way at the same time (from a task's first
// progress to its end); chosen is how many at once the run chose at Start. Exit
// status 0 when every job converted, 1 when some did not, 2 when the run could not
// start.

#include "app/startup.h"
#include "base/app_paths.h"
#include "base/app_state.h"
#include "base/preferences.h"
#include "bench_clips.h"
#include "conversion/conversion_run.h"
#include "conversion/engine_events.h"
#include "conversion/worker_engine.h"
#include "jobs/add_files.h"
#include "jobs/job_list_ports.h"
#include "jobs/job_tree.h"
#include "jobs/selection_rules.h"
#include "media/engine.h"
#include "media/media_api.h"
#include "media/prober.h"
#include "platform/media_library.h"
#include "profiles/job_settings.h"
#include "support/idle_preview.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;

// This process's resident memory now, in kilobytes (VmRSS of /proc/self/status).
long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

// CPU time so far of this process's children that are still running (a worker kept
// for the next task), with the children they waited for, from /proc.
double live_children_cpu_seconds() {
    const std::string self = std::to_string(getpid());
    double ticks = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) {
            continue;
        }
        // The fields after the name, which may hold spaces and ")": state, ppid, ...,
        // utime, stime, cutime, cstime as the 12th to 15th.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        std::vector<std::string> fields;
        std::string field;
        while (fields.size() < 15 && rest >> field) {
            fields.push_back(field);
        }
        if (fields.size() < 15 || fields[1] != self) {
            continue;
        }
        for (std::size_t k = 11; k < 15; ++k) {
            ticks += std::stod(fields[k]);
        }
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU time so far of this process and of every process it started: those it has waited
// for and those still running.
double cpu_seconds() {
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) +
           seconds(children.ru_stime) + live_children_cpu_seconds();
}

// The progress window and the windows around it: nothing is shown, no question is
// asked (a stop is never asked for), and the window closes once the run has finished.
class ClosingPort final : public movara::RunPort {
public:
    std::vector<std::string> warnings;
    bool finished_run = false;
    movara::RunTally tally;

    void warning(const std::string& text) override { warnings.push_back(text); }
    bool confirm(const std::string& /*text*/) override { return true; }
    void set_main_window_enabled(bool /*enabled*/) override {}
    void set_run_button_enabled(bool /*enabled*/) override {}
    void repaint_tree() override {}
    void play_sound(const std::string& /*file*/) override {}
    void close_progress_window() override {}
    void close_main_window() override {}
    void finished(const movara::RunTally& t) override { tally = t; }
    void after_done(int /*index*/) override { finished_run = true; }
    void view_changed() override {}
};

// The program folder of this run: what the window needs of the built one, and
// Setup.ini with the run's settings.
movara::AppPaths make_program_folder(const fs::path& program_dir, const fs::path& here,
                                     const std::string& profile, const std::string& simultaneous) {
    fs::create_directories(here / "data");
    fs::remove(here / "LibAV");
    fs::create_directory_symlink(fs::absolute(program_dir) / "LibAV", here / "LibAV");
    fs::copy_file(program_dir / "format.dat", here / "format.dat",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(program_dir / "data" / "oldfilm.dat", here / "data" / "oldfilm.dat",
                  fs::copy_options::overwrite_existing);
    // The worker program beside the window, as in the program folder.
    fs::remove(here / "movara-convert");
    fs::create_symlink(fs::absolute(program_dir) / "movara-convert", here / "movara-convert");
    fs::create_directories(here / "out");
    std::ofstream(here / "Setup.ini")
        << "[Setup]\nOutputDir=" << (here / "out").string() << "\n[ProFiles]\nDefault=" << profile
        << "\n[Conversion]\nSimultaneous=" << (simultaneous == "auto" ? "0" : simultaneous) << "\n";
    return movara::AppPaths::for_program_dir(here.string());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: queue-bench PROGRAM_DIR WORK_DIR PROFILE SIMULTANEOUS CLIP...\n");
        return 2;
    }
    const fs::path program_dir = argv[1];
    const fs::path work = argv[2];
    std::vector<std::string> clips(argv + 5, argv + argc);

    movara::AppState state;
    state.paths = make_program_folder(program_dir, work, argv[3], argv[4]);
    movara::MediaLibrary media;
    const movara::StartupOutcome started = movara::run_creation_sequence(state, media);
    if (!started.ok) {
        std::fprintf(stderr, "the program did not start: %s\n", started.message.c_str());
        return 2;
    }
    const movara::Preferences preferences(state.paths);

    // The job list as the main window has it, filled by Add Files.
    movara::JobTree tree;
    movara::JobSettings settings{state.profiles, state.jobs, tree};
    movara::JobListView host;
    movara::test::IdlePreview preview;
    const std::unique_ptr<movara::media::Prober> prober = media.api().create_prober();
    movara::JobAdder adder(state.jobs, state.profiles, tree, settings, *prober, host);
    movara::SelectionRules rules(state.jobs, tree, settings, *prober, preview, host);
    adder.selection_changed = [&rules](movara::JobNode* n, const movara::ProbedFile* probed) {
        rules.Tree1Change(n, probed);
    };
    adder.AddFiles(clips);
    if (tree.root_count() != static_cast<int>(clips.size())) {
        std::fprintf(stderr, "added %d jobs of %zu files\n", tree.root_count(), clips.size());
        return 2;
    }

    // The run as the run controller makes it: at the first Start, the engine that
    // converts each task in a worker process, told how many at once by the run.
    ClosingPort port;
    movara::EngineEvents events;
    std::unique_ptr<movara::WorkerEngine> engine;
    std::unique_ptr<movara::ConversionRun> run;
    run = std::make_unique<movara::ConversionRun>(
        state.run, state.paths, tree,
        [&]() -> movara::media::Engine& {
            if (engine == nullptr) {
                engine = movara::make_worker_engine(media.api(), state.paths.program_dir);
                engine->set_effects_source([&](int task) { return run->WorkerEffectsOf(task); });
                run->set_simultaneous = [&](int n) { engine->set_simultaneous(n); };
                engine->set_listener(&events);
            }
            return *engine;
        },
        *prober, preferences, port);
    // An engine in this process would run the effects through the frame hook.
    events.set_frame_hook([&](int task, const movara::media::RgbPictureView& picture) {
        run->FrameHook(task, picture);
    });

    const long rss_before = resident_kb();
    const double cpu_before = cpu_seconds();
    const auto start = bench::Clock::now();
    if (run->Start() != movara::StartOutcome::ShowWindow) {
        std::fprintf(stderr, "the run did not start%s%s\n", port.warnings.empty() ? "" : ": ",
                     port.warnings.empty() ? "" : port.warnings.front().c_str());
        return 2;
    }
    const int chosen = run->simultaneous();
    events.clear();
    run->Activate();
    auto next_tick = bench::Clock::now() + std::chrono::seconds(1);
    // The tasks that have reported progress and not ended yet, and the most of them at
    // once: what shows that a run converts several files at the same time.
    std::set<int> under_way;
    std::size_t most_at_once = 0;
    while (!port.finished_run) {
        events.wait(50);
        events.drain([&](movara::EngineEvent& event) {
            if (const auto* progress = std::get_if<movara::ProgressEvent>(&event)) {
                under_way.insert(progress->task_index);
                most_at_once = std::max(most_at_once, under_way.size());
            } else if (const auto* end = std::get_if<movara::media::TTerminateInfo>(&event)) {
                under_way.erase(end->task_index);
            }
            // As the window drains: a picture drawn, or one the run does not show, frees
            // the way for the next.
            run->Handle(event, [&](const movara::media::RgbPicture&) { events.preview_drawn(); });
            const auto* picture = std::get_if<movara::PreviewEvent>(&event);
            if (picture != nullptr && !run->AcceptsPreview(picture->task_index)) {
                events.preview_drawn();
            }
        });
        if (run->view().Timer1 && bench::Clock::now() >= next_tick) {
            next_tick += std::chrono::seconds(1);
            run->Timer1Timer();
        }
    }
    const double wall = bench::seconds_since(start);
    const double cpu = cpu_seconds() - cpu_before;
    if (run->CloseQuery()) {
        run->Closed();
        run->AfterWindowClosed();
    }
    const long rss_after = resident_kb();
    for (const std::string& warning : port.warnings) {
        std::fprintf(stderr, "the run warned: %s\n", warning.c_str());
    }
    std::printf("%.3f %.3f %ld %ld %d %d %zu %d\n", wall, cpu, rss_before, rss_after,
                port.tally.converted, port.tally.failed, most_at_once, chosen);
    return port.tally.failed == 0 && port.tally.converted == static_cast<int>(clips.size()) ? 0 : 1;
}
