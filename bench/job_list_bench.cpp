// job-list-bench: how long the job list takes for what a user does with many files.
//   job-list-bench PROGRAM_DIR WORK_DIR
// 1. Add Folder with 300 generated clips, against running the ffprobe command on the
//    same 300 files one after another, in the same run (target: adding <= 0.5 x).
// 2. One enabling pass over 1000 jobs (target: under 5 ms), and selecting, checking
//    and removing in that list.
// Each figure is the median of several rounds. Not a test: it never fails a build.

#include "bench_clips.h"

#include "base/app_state.h"
#include "jobs/add_files.h"
#include "jobs/job_list_ports.h"
#include "jobs/job_tree.h"
#include "jobs/selection_rules.h"
#include "media/media_api.h"
#include "media/prober.h"
#include "platform/media_library.h"
#include "profiles/apply_profile.h"
#include "profiles/job_settings.h"
#include "support/idle_preview.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::run_quietly;
using bench::seconds_since;

// Sets how many clips are made and how many jobs the tree must hold after Add Folder, so both
// follow from this one number. The report label "300 clips" is fixed text and has to be changed
// with it.
constexpr int kClips = 300;
constexpr int kJobs = 1000;

// Takes its own copy, so sorting leaves the caller's rounds in their order. The list must not be
// empty. Three values give index 1, 11 give 5 and 51 give 25, the true middle each time; an even
// count would give the upper of the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A table of one profile at the clips' own 320x240. Each number agrees with an entry of its text
// list, such as 768000 with "768 kbps"; keep the two in step when changing either.
movara::TProfileTable bench_profiles() {
    movara::TFormat video;
    video.Name = "MP4 Video";
    video.OutputExt = ".mp4";
    video.SizeList = "320*240, 640*480";
    video.VideoBitrateList = "768 kbps";
    video.FrameRateList = "25 fps";
    video.AudioBitrateList = "128 kbps";
    video.SampleRateList = "44100 Hz";
    video.ChannelList = "2 Channels Stereo";
    video.Width = 320;
    video.Height = 240;
    video.VideoBitrate = 768000;
    video.FrameRate = 25;
    video.SampleRate = 44100;
    video.AudioBitrate = 128000;
    video.Channels = 2;
    return {video};
}

// A job list with everything the window has, minus the window.
struct JobList {
    // Declaration order matters: settings is built from state and tree, and adder and rules from
    // the members above them. Destruction runs the other way, so adder and rules go before the
    // prober, host and tree they were given.
    movara::AppState state;
    movara::JobTree tree;
    movara::JobSettings settings{state.profiles, state.jobs, tree};
    movara::JobListView host;
    movara::test::IdlePreview preview;
    std::unique_ptr<movara::media::Prober> prober;
    std::unique_ptr<movara::JobAdder> adder;
    std::unique_ptr<movara::SelectionRules> rules;

    // The media library must have been loaded already, because the prober is created before the
    // body runs.
    explicit JobList(movara::MediaLibrary& media) : prober(media.api().create_prober()) {
        state.profiles.ProfileTable = bench_profiles();
        adder = std::make_unique<movara::JobAdder>(state.jobs, state.profiles, tree, settings,
                                                   *prober, host);
        rules = std::make_unique<movara::SelectionRules>(state.jobs, tree, settings, *prober,
                                                         preview, host);
        // The callback captures this, so a JobList has to stay at the address where it was built.
        // It sends the adder's selection changes on to the rules, so their cost is part of the
        // adding time.
        adder->selection_changed = [this](movara::JobNode* n, const movara::ProbedFile* probed) {
            rules->Tree1Change(n, probed);
        };
    }

    // Jobs as adding makes them, without files: each with a "Clip" detail node.
    void fill(int jobs) {
        // Needs the profile table filled, since entry 0 is copied into each job. 1000 jobs give
        // 2000 nodes: a root and its child for each.
        for (int i = 0; i < jobs; ++i) {
            movara::JobNode* job = tree.add();
            job->record.SourceFile = "/media/clip_" + std::to_string(i) + ".mp4";
            job->record.DisplayName = "clip_" + std::to_string(i) + ".mp4";
            job->record.JobId = state.jobs.NextJobId++;
            job->record.HasVideo = true;
            job->record.Duration = 60000000;
            movara::copy_profile_to_job(state.profiles.ProfileTable[0], 0, job->record);
            // Just the last job is Ready: with 1000 jobs that is i = 999, the root that the "last
            // job selected" case picks. The others are Done.
            job->record.State = i + 1 == jobs ? movara::JobState::Ready : movara::JobState::Done;
            tree.set_check_type(job, movara::CheckType::CheckBox);
            tree.set_check_state(job, movara::CheckState::Checked);
            movara::JobNode* clip = tree.add(job, movara::NodeKind::ClipBranch);
            clip->record.DisplayName = "Clip";
            tree.set_check_type(clip, movara::CheckType::CheckBox);
        }
    }
};

// Runs setup off the clock, then returns the seconds that work alone took; callers multiply by
// 1000 before reporting.
double time_once(const std::function<void()>& setup, const std::function<void()>& work) {
    setup();
    const auto start = Clock::now();
    work();
    return seconds_since(start);
}

void report(const char* what, double value_ms, const char* target) {
    std::printf("%-52s %10.3f ms   %s\n", what, value_ms, target);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: job-list-bench PROGRAM_DIR WORK_DIR\n");
        return 2;
    }
    const fs::path program_dir = argv[1];
    const fs::path clips = fs::path(argv[2]) / "clips";
    movara::MediaLibrary media;
    if (!media.load((program_dir / "LibAV").string())) {
        std::fprintf(stderr, "%s\n", media.error().c_str());
        return 2;
    }
    // Three digits cover the names clip_000 to clip_299.
    if (!bench::make_clip_copies(clips, kClips, 3)) {
        std::fprintf(stderr, "the ffmpeg command could not make the clips\n");
        return 2;
    }
    std::vector<std::string> files;
    // Listed once, before any timing, so the ffprobe rounds don't pay for reading the folder.
    for (const auto& entry : fs::directory_iterator(clips)) {
        files.push_back(entry.path().string());
    }

    // 1. Adding 300 clips against 300 ffprobe runs, alternating which goes first.
    const int rounds = 3;
    std::vector<double> add_s;
    std::vector<double> probe_s;
    for (int round = 0; round < rounds; ++round) {
        auto add = [&] {
            // A new list each round starts with no jobs, which the count below relies on, and
            // building it with its prober stays off the clock.
            JobList list(media);
            const auto start = Clock::now();
            list.adder->AddFolder(clips.string());
            add_s.push_back(seconds_since(start));
            // The count is taken as soon as AddFolder returns, so the adding must be complete by
            // then. A short count ends the run rather than giving a time for less work.
            if (list.tree.root_count() != kClips) {
                std::fprintf(stderr, "added %d jobs, expected %d\n", list.tree.root_count(),
                             kClips);
                std::exit(1);
            }
        };
        auto probe = [&] {
            const auto start = Clock::now();
            // run_quietly waits for each command to end, so the runs never overlap, and the time
            // includes starting 300 processes.
            for (const std::string& file : files) {
                if (run_quietly(
                        {"ffprobe", "-v", "error", "-show_format", "-show_streams", file}) != 0) {
                    std::fprintf(stderr, "ffprobe failed on %s\n", file.c_str());
                    std::exit(1);
                }
            }
            probe_s.push_back(seconds_since(start));
        };
        // Rounds 0 and 2 add first, round 1 probes first, so neither side always gains from files
        // the other has just read into the system's cache.
        if (round % 2 == 0) {
            add();
            probe();
        } else {
            probe();
            add();
        }
    }
    const double add = median(add_s);
    const double probe = median(probe_s);
    std::printf("Adding %d clips (median of %d rounds)\n", kClips, rounds);
    report("Add Folder, 300 clips", add * 1000, "");
    report("ffprobe on the same 300 files, one after another", probe * 1000, "");
    // Both medians are in seconds, so the ratio has no unit: 2 s of adding against 5 s of ffprobe
    // gives 0.4, which meets the target.
    std::printf("%-52s %10.3f      target <= 0.5: %s\n\n", "ratio add / ffprobe", add / probe,
                add / probe <= 0.5 ? "met" : "NOT met");

    // 2. A list of 1000 jobs.
    JobList list(media);
    list.fill(kJobs);
    const int repeats = 51;
    struct Case {
        const char* what;
        std::function<void()> setup;
    };
    // The three cases share one list, so each setup puts its own selection in place before every
    // timed pass and doesn't depend on what the case before left.
    const Case enabling_cases[] = {
        {"enabling pass, nothing selected", [&] { list.tree.clear_selection(); }},
        {"enabling pass, the last job selected",
         [&] {
             // Clearing first leaves one selected node, whatever was selected before.
             list.tree.clear_selection();
             list.tree.select(list.tree.root(kJobs - 1));
         }},
        {"enabling pass, every node selected", [&] { list.tree.select_all(); }},
    };
    std::printf("A list of %d jobs (median of %d)\n", kJobs, repeats);
    for (const Case& c : enabling_cases) {
        std::vector<double> times;
        for (int i = 0; i < repeats; ++i) {
            times.push_back(time_once(c.setup, [&] { list.rules->AfterTreePaint(); }));
        }
        const double ms = median(times) * 1000;
        report(c.what, ms, ms < 5 ? "target < 5 ms: met" : "target < 5 ms: NOT met");
    }
    std::vector<double> select_all;
    std::vector<double> check_all;
    std::vector<double> remove_half;
    // Remove changes the list, so each of the 11 rounds fills a new one. Within a round the steps
    // build on each other: Uncheck All runs on the list as Select All left it, with the jobs still
    // checked by fill.
    for (int i = 0; i < 11; ++i) {
        JobList fresh(media);
        fresh.fill(kJobs);
        select_all.push_back(time_once([] {}, [&] { fresh.rules->SelectAll(); }));
        check_all.push_back(time_once([] {}, [&] { fresh.rules->UncheckAll(); }));
        remove_half.push_back(time_once(
            [&] {
                // Drops the selection left by Select All, then picks roots 0, 2, up to 998: 500 of
                // the 1000 jobs. All of this is off the clock; only Remove is timed.
                fresh.tree.clear_selection();
                for (int r = 0; r < kJobs; r += 2) {
                    fresh.tree.select(fresh.tree.root(r));
                }
            },
            [&] { fresh.rules->Remove(); }));
    }
    report("Select All", median(select_all) * 1000, "");
    report("Uncheck All", median(check_all) * 1000, "");
    report("Remove every second job", median(remove_half) * 1000, "");
    return 0;
}
