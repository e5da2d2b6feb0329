/*
 * Converts the request's files on a group of worker threads while the calling thread prints
 * progress and results. A worker takes the next file index, probes the source, builds a job from
 * its facts, the profile and the command line's choices, and runs that job on an engine made for
 * this one file. Progress goes into the worker's slot and the result into a queue, both under one
 * mutex; the calling thread collects them, prints them and derives the exit status. automatic_jobs
 * goes through the same probing and profile steps without converting, to work out how many files
 * to run at once.
 */
#include "cli/convert_run.h"

#include "base/sound_tracks.h"
#include "cli/convert_job.h"
#include "cli/json_line.h"
#include "cli/progress_text.h"
#include "conversion/engine_events.h"
#include "conversion/merge_run.h"
#include "conversion/run_queue.h"
#include "conversion/simultaneous.h"
#include "jobs/new_job.h"
#include "media/engine.h"
#include "media/media_api.h"
#include "media/prober.h"
#include "profiles/apply_profile.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <variant>

namespace movara::cli {

namespace {

using Clock = std::chrono::steady_clock;

// How often the console is redrawn and the workers look whether the user interrupted.
constexpr auto kRedraw = std::chrono::milliseconds(100);
// The same interval as kRedraw, as the plain number EngineEvents::wait takes; change the two
// together.
constexpr int kRedrawMs = 100;

// Exactly one of three results: ok, interrupted, or neither, which means failed. ok and
// interrupted are never both set, and reason is filled for failures.
struct FileOutcome {
    bool ok = false;
    bool interrupted = false;
    std::string output;  // the written file (what was kept of it, when interrupted)
    std::string reason;  // why it failed
    std::string warning; // what the user should know about a file that converted
    double seconds = 0;
    std::vector<TrackReport> tracks; // of the written file, as the prober reads it
};

// A file being converted, as the console shows it.
struct Running {
    // Index into RunRequest::files, which also serves as the key of names_ and lines_.
    std::size_t file = 0;
    bool converting = false; // the engine took it: before that there is nothing to show
    int64_t current_us = 0;
    int64_t total_us = 0;
};

// Carries a file from its worker to the calling thread. The final progress travels with it because
// the slot is emptied in the same step and could no longer be read.
struct Finished {
    std::size_t file = 0;
    FileOutcome outcome;
    Running last; // the progress at the end
};

// Lives for a single run(): next_file_, given_ and the other counters are never reset. It keeps
// references to the request, the console and the interrupt flag, so these must outlive it.
class Runner {
public:
    Runner(media::MediaApi& api, const RunRequest& request, const Console& console,
           const std::atomic<bool>& interrupted)
        : api_(api), request_(request), console_(console), interrupted_(interrupted),
          names_(distinct_names(request.files)) {}

    int run() {
        const std::size_t total = request_.files.size();
        // At least one worker and never more than there are files: jobs 4 with 2 files gives 2
        // workers, jobs 0 gives 1. With no files there are no workers, and the loop below ends
        // after its first pass.
        const std::size_t workers =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(request_.jobs, 1)), total);
        // Slots and the worker count are set before the first thread starts, so no lock is needed
        // here. slots_ keeps its size from then on, as each worker indexes its own entry.
        slots_.assign(workers, std::nullopt);
        workers_left_ = workers;
        std::vector<std::thread> threads;
        for (std::size_t slot = 0; slot < workers; ++slot) {
            threads.emplace_back(&Runner::work, this, slot);
        }

        int failed = 0;
        std::size_t done = 0;
        bool interrupted = false;
        for (bool all_ended = false; !all_ended;) {
            std::deque<Finished> finished;
            std::vector<Running> running;
            {
                std::unique_lock lock(mutex_);
                // Waits without a condition: a missed or spurious wake-up does no harm, because
                // each pass reads the whole state again and the wait lasts at most one redraw
                // interval.
                changed_.wait_for(lock, kRedraw);
                // Takes the whole queue in one step, so that the printing below happens without
                // the lock and a slow terminal does not hold up the workers.
                finished.swap(finished_);
                for (const auto& slot : slots_) {
                    if (slot && slot->converting) {
                        running.push_back(*slot);
                    }
                }
                // A worker queues its last result before it lowers workers_left_. Once the count
                // reads 0 under this lock, the swap above has therefore collected every result and
                // no file goes unreported.
                all_ended = workers_left_ == 0 && finished_.empty();
            }
            for (Finished& end : finished) {
                // The slot may have been emptied since the last redraw, so the final progress is
                // shown from the copy in the result, before the file's own report line and before
                // its progress state is erased.
                show_plain_progress(end.last);
                lines_.erase(end.file);
                ++done;
                clear_bar();
                report(end.file, end.outcome);
                // An interrupted file does not count as failed; it leads to the interrupted exit
                // status instead.
                failed += !end.outcome.ok && !end.outcome.interrupted ? 1 : 0;
                interrupted = interrupted || end.outcome.interrupted;
            }
            if (!all_ended) {
                show_progress(running, done, total);
            }
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        clear_bar();

        // Looks at the flag as well as the outcomes: the user may interrupt when no conversion
        // notices it, for instance between two files. Interruption is tested before failures, so
        // its status wins when both happened.
        if (interrupted || interrupted_) {
            // Files no worker ever took. With 5 files and 2 workers, both interrupted in their
            // first file, done is 2 and the message names 3 files.
            const std::size_t not_started = total - done;
            std::fprintf(console_.err, "movara-convert: interrupted%s\n",
                         not_started == 0
                             ? ""
                             : ("; " + std::to_string(not_started) +
                                (not_started == 1 ? " file was" : " files were") + " not converted")
                                   .c_str());
            return kExitInterrupted;
        }
        if (failed > 0) {
            std::fprintf(console_.err, "movara-convert: %d of %zu files failed\n", failed, total);
            return kExitSomeFailed;
        }
        return kExitOk;
    }

private:
    // ---- worker threads

    // Takes the next file until there is none left or the user interrupted.
    void work(std::size_t slot) {
        // One prober per worker, used again for each of its files and closed after each use, so
        // that it is never shared between threads.
        const auto prober = api_.create_prober();
        for (;;) {
            std::size_t file = 0;
            {
                std::lock_guard lock(mutex_);
                // The test and the increment share one lock, so two workers cannot take the same
                // file. After an interruption no further file is started.
                if (interrupted_ || next_file_ >= request_.files.size()) {
                    break;
                }
                file = next_file_++;
                // converting is still false, so the console does not show this file until run_task
                // reports progress for it.
                slots_[slot] = Running{file};
            }
            changed_.notify_all();
            const auto started = Clock::now();
            FileOutcome outcome = convert_one(*prober, file, slot);
            outcome.seconds = std::chrono::duration<double>(Clock::now() - started).count();
            {
                std::lock_guard lock(mutex_);
                // Queueing the result and emptying the slot happen under one lock: the calling
                // thread sees the file either as running or as finished, never as both or neither.
                // The slot is copied before it is reset.
                finished_.push_back({file, std::move(outcome), *slots_[slot]});
                slots_[slot].reset();
            }
            changed_.notify_all();
        }
        {
            std::lock_guard lock(mutex_);
            --workers_left_;
        }
        changed_.notify_all();
    }

    static FileOutcome fail(std::string reason) {
        FileOutcome outcome;
        outcome.reason = std::move(reason);
        return outcome;
    }

    // The slot must hold a file. That is true between the two locked steps in work(), and run_task
    // is called only there.
    void set_progress(std::size_t slot, int64_t current_us, int64_t total_us) {
        {
            std::lock_guard lock(mutex_);
            slots_[slot]->converting = true;
            slots_[slot]->current_us = current_us;
            slots_[slot]->total_us = total_us;
        }
        changed_.notify_all();
    }

    // Checks go from cheap to costly: the path, then the probe, then the profile. A source that
    // cannot be converted is refused before an output folder or file is created for it. The mutex
    // must not be held here, since claimed and set_progress lock it.
    FileOutcome convert_one(media::Prober& prober, std::size_t index, std::size_t slot) {
        const std::string& file = request_.files[index];
        if (auto problem = source_file_problem(file)) {
            return fail(*problem);
        }
        if (!prober.open(file)) {
            // The message is copied before close(), so it does not depend on what closing does to
            // the prober.
            std::string why = prober.last_error();
            prober.close();
            return fail("not a media file the converter can read (" +
                        (why.empty() ? std::string("unknown error") : why) + ")");
        }
        const SourceFacts facts = source_facts(prober, file);
        // Everything needed later is in facts. The prober is free again, and written_tracks uses
        // it below for the output.
        prober.close();
        if (!facts.has_audio && !facts.has_video) {
            return fail("holds neither sound nor pictures");
        }

        const TFormat& profile = (*request_.table)[static_cast<size_t>(request_.profile)];
        TTree job = job_from_source(facts, static_cast<int32_t>(index));
        if (!give_profile(profile, request_.profile, job)) {
            return fail("has no video, and profile " + std::to_string(request_.profile) + " (" +
                        profile.Name + ") makes video; choose an audio profile");
        }
        // The command line's choices are applied after give_profile, so that they override what
        // the profile put into the job. A FrameRate of 0 is how the job asks for the source's
        // rate.
        if (request_.source_rate) {
            job.FrameRate = 0;
        }
        // Both fields are set, so the profile's subtitle choice is replaced completely: "burn:2"
        // gives kSubtitlesNone with BurnSubtitles 2, "copy" gives kSubtitlesKeep with 0.
        if (request_.subtitles) {
            job.Subtitles = request_.subtitles->keep ? kSubtitlesKeep : kSubtitlesNone;
            job.BurnSubtitles = request_.subtitles->burn;
        }
        if (request_.sound_tracks) {
            job.SoundTracks = *request_.sound_tracks;
        }
        // A profile whose width and height add up to 0 is taken as one that makes sound only,
        // which leaves nothing to write for a source without sound.
        if (!facts.has_audio && profile.Width + profile.Height == 0) {
            return fail("has no sound, and profile " + std::to_string(request_.profile) + " (" +
                        profile.Name + ") makes sound only; choose a video profile");
        }

        std::error_code ec;
        const std::string& folder = request_.settings.output_dir;
        if (!folder.empty()) {
            // An existing folder is not an error here, so several workers may do this for the same
            // folder. With no folder set, ec stays clear and the check below passes.
            std::filesystem::create_directories(folder, ec);
        }
        if (ec) {
            return fail("cannot create the output folder " + folder + ": " + ec.message());
        }
        // Declared first so that it outlives the engine's worker.
        EngineEvents events;
        // A fresh engine per file: nothing of one file's run can reach the next.
        const auto engine = request_.make_engine ? request_.make_engine() : api_.create_engine();
        // The listener is in place before the task is queued and started, so events have somewhere
        // to go from the beginning.
        engine->set_listener(&events);
        // The callback answers whether a name is taken. Answering "free" also reserves the name,
        // so from here on an empty output file can exist even if the conversion never starts.
        const TaskOutcome queued =
            queue_task(*engine, TaskPlan::of(job), request_.settings,
                       [this](const std::string& path) { return claimed(path); });
        FileOutcome outcome =
            queued.ok() ? run_task(*engine, events, queued.task.output, slot) : refused(queued);
        if (!outcome.ok) {
            // The name was held with an empty file; nothing of this file is kept.
            remove_if_empty(queued.task.output);
            // If the interrupted conversion had written nothing, its placeholder has just been
            // removed. Clearing the name keeps the report from claiming that something was kept.
            if (outcome.interrupted && !std::filesystem::exists(queued.task.output, ec)) {
                outcome.output.clear();
            }
        }
        // The user asked for all sound tracks but the job cannot hold them: a source with 3 tracks
        // gets "the other 2 were left out". A warning about a shortened file takes precedence, as
        // there is room for one.
        if (outcome.ok && job.SoundTracks == SoundTrackChoice::All &&
            facts.sound_tracks.size() > 1 && !writes_every_sound_track(job) &&
            outcome.warning.empty()) {
            outcome.warning = "profile " + std::to_string(request_.profile) + " (" + profile.Name +
                              ") writes one sound track; the other " +
                              std::to_string(facts.sound_tracks.size() - 1) + " were left out";
        }
        // Also done for an interrupted file whose partial output was kept, not just for converted
        // ones.
        if (!outcome.output.empty()) {
            outcome.tracks = written_tracks(prober, outcome.output);
        }
        return outcome;
    }

    // What the written file holds, for --json; nothing when it cannot be read.
    static std::vector<TrackReport> written_tracks(media::Prober& prober, const std::string& file) {
        std::vector<TrackReport> tracks;
        if (prober.open(file)) {
            for (const media::TrackInfo& t : prober.tracks()) {
                tracks.push_back({t.kind, t.codec_name, t.language, t.is_default, t.forced});
            }
        }
        prober.close();
        return tracks;
    }

    // Whether an output name is taken; a free one is held for this worker at once, by
    // an empty file on disk, before any other worker or movara-convert can choose it.
    bool claimed(const std::string& path) {
        std::lock_guard lock(mutex_);
        // given_ is needed besides the file on disk: when a failed conversion's placeholder is
        // removed, its name stays here and is not handed out again in this run. Only Exists counts
        // as taken; another answer lets the name through.
        if (given_.count(path) != 0 || reserve_part_file(path) == Reservation::Exists) {
            return true;
        }
        given_.insert(path);
        return false;
    }

    // Call this only when queueing failed, since queued.refused is read without a check.
    static FileOutcome refused(const TaskOutcome& queued) {
        switch (*queued.refused) {
        case TaskRefusal::Input:
            return fail(queued.error);
        case TaskRefusal::NoOutput:
            return fail("the profile cannot be applied");
        case TaskRefusal::Output:
            break;
        }
        return fail("the profile's settings were refused: " + queued.error);
    }

    // A file with bytes in it stays, which is how an interrupted conversion keeps its partial
    // output. When the size cannot be read, nothing is removed.
    static void remove_if_empty(const std::string& path) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec) &&
            std::filesystem::file_size(path, ec) == 0 && !ec) {
            std::filesystem::remove(path, ec);
        }
    }

    // Converts the task queued on `engine` into `output`.
    FileOutcome run_task(media::Engine& engine, EngineEvents& events, const std::string& output,
                         std::size_t slot) {
        if (!engine.StartTask()) {
            return fail("the conversion could not start: " + engine.last_error());
        }

        // What the engine reported so far; at least ten times a second the worker looks
        // whether the user interrupted.
        int64_t current_us = 0;
        int64_t total_us = 0;
        bool all_ended = false;
        // The task's own result, apart from all_ended: an event with a task index of 0 or more
        // carries the result, one with a negative index says that the engine's whole run is over.
        // The loop waits for the latter.
        std::optional<media::TTerminateInfo> end;
        const auto take = [&](EngineEvent& event) {
            if (const auto* p = std::get_if<ProgressEvent>(&event)) {
                current_us = p->current_us;
                total_us = p->total_us;
            } else if (std::holds_alternative<PreviewEvent>(event)) {
                events.preview_drawn(); // nothing shows pictures here
            } else if (const auto* e = std::get_if<media::TTerminateInfo>(&event)) {
                if (e->task_index < 0) {
                    all_ended = true;
                } else {
                    end = *e;
                }
            }
        };
        for (;;) {
            events.wait(kRedrawMs);
            events.drain(take);
            // Tested before the interrupt flag, so a conversion that ended in this same pass keeps
            // its real result instead of being reported as interrupted.
            if (all_ended) {
                break;
            }
            if (interrupted_) {
                engine.stop(true);
                FileOutcome outcome;
                outcome.interrupted = true;
                outcome.output = output;
                return outcome;
            }
            // Runs on every pass, even before the first progress event, so the file appears on the
            // console with 0 of 0 soon after the engine has started.
            set_progress(slot, current_us, total_us);
        }
        // Judged from the engine's own last figures, before the progress is rounded up to the full
        // length. A shortened file keeps its true position on the console and in the warning.
        const bool cut_short = looks_cut_short(current_us, total_us);
        if (end && end->finished && !cut_short) {
            // The last report can fall a frame short of the length: a whole file is 100 %.
            set_progress(slot, total_us, total_us);
        }
        if (!end) {
            return fail("the conversion ended without a result");
        }
        if (!end->finished) {
            return fail(end->error_text.empty() ? std::string("the conversion failed")
                                                : end->error_text);
        }
        FileOutcome outcome;
        outcome.ok = true;
        outcome.output = output;
        if (cut_short) {
            outcome.warning = cut_short_text(current_us, total_us);
        }
        return outcome;
    }

    // ---- the calling thread: the console

    void report(std::size_t index, const FileOutcome& outcome) {
        const std::string& file = request_.files[index];
        if (outcome.interrupted) {
            std::fprintf(console_.err, "movara-convert: %s: interrupted%s\n", file.c_str(),
                         outcome.output.empty()
                             ? ""
                             : ("; kept what was written in " + outcome.output).c_str());
        } else if (outcome.ok) {
            if (!outcome.warning.empty()) {
                std::fprintf(console_.err, "movara-convert: %s: warning: %s\n", file.c_str(),
                             outcome.warning.c_str());
            }
            // Without --json, stdout carries nothing but output paths, so a script can read them;
            // warnings and failures go to stderr.
            if (!request_.json) {
                std::fprintf(console_.out, "%s\n", outcome.output.c_str());
            }
        } else {
            std::fprintf(console_.err, "movara-convert: %s: %s\n", file.c_str(),
                         outcome.reason.c_str());
        }
        // Failed and interrupted files get a JSON line too, so each reported file has one.
        if (request_.json) {
            std::fprintf(console_.out, "%s\n", report_json(file_report(index, outcome)).c_str());
        }
        // Flushed after each file, so that a program reading through a pipe gets the line now and
        // not when the buffer fills.
        std::fflush(console_.out);
        std::fflush(console_.err);
    }

    FileReport file_report(std::size_t index, const FileOutcome& outcome) const {
        FileReport report;
        report.input = request_.files[index];
        report.profile = (*request_.table)[static_cast<size_t>(request_.profile)].Name;
        report.seconds = outcome.seconds;
        report.tracks = outcome.tracks;
        if (!outcome.output.empty()) {
            report.output = outcome.output;
        }
        if (outcome.interrupted) {
            report.result = "interrupted";
            report.reason = "interrupted";
        } else if (outcome.ok) {
            report.result = "converted";
            if (!outcome.warning.empty()) {
                // For a converted file the reason field holds the warning, if there is one.
                report.reason = outcome.warning;
            }
        } else {
            report.result = "failed";
            report.reason = outcome.reason;
        }
        return report;
    }

    // A plain line at every tenth of a file's way, for logs; several files' lines
    // interleave, each naming its file.
    void show_plain_progress(const Running& file) {
        if (console_.bar || !file.converting) {
            return;
        }
        // The state is created at a file's first progress and reused after that, since it has to
        // remember what was already printed. run() erases it when the file ends. Only the calling
        // thread touches lines_, so no lock is taken.
        ProgressLines& lines = lines_.try_emplace(file.file, names_[file.file]).first->second;
        if (auto line = lines.update(file.current_us, file.total_us)) {
            std::fprintf(console_.err, "%s\n", line->c_str());
            std::fflush(console_.err);
        }
    }

    void show_progress(const std::vector<Running>& running, std::size_t done, std::size_t total) {
        if (!console_.bar) {
            for (const Running& file : running) {
                show_plain_progress(file);
            }
            return;
        }
        if (running.empty()) {
            return;
        }
        std::string line;
        // Decided by the requested jobs, not by how many files are running now, so the layout does
        // not change when a parallel run is down to its last file.
        if (request_.jobs == 1) {
            const Running& file = running.front();
            line =
                progress_bar(names_[file.file], file.current_us, file.total_us, console_.columns);
        } else {
            std::vector<RunningFile> files;
            for (const Running& file : running) {
                files.push_back({names_[file.file], file.current_us, file.total_us});
            }
            line = several_progress_line(files, done, total, console_.columns);
        }
        // Goes back to the start of the line, writes over it and erases the rest, so a shorter
        // text leaves no tail of the longer one. Without a newline the next redraw lands on the
        // same line.
        std::fprintf(console_.err, "\r%s\033[K", line.c_str());
        std::fflush(console_.err);
        bar_shown_ = true;
    }

    // Has to run before any ordinary line is printed, or that line would be appended to the bar.
    // It does nothing when no bar is on the screen, so plain logs get no control codes.
    void clear_bar() {
        if (bar_shown_) {
            std::fprintf(console_.err, "\r\033[K");
            std::fflush(console_.err);
            bar_shown_ = false;
        }
    }

    media::MediaApi& api_;
    const RunRequest& request_;
    const Console& console_;
    const std::atomic<bool>& interrupted_;
    const std::vector<std::string> names_; // each file's name as the progress shows it

    // Shared by the workers and the calling thread.
    std::mutex mutex_;
    // Signalled by the workers; only the calling thread waits on it.
    std::condition_variable changed_;
    std::size_t next_file_ = 0;
    std::set<std::string> given_; // output names given out in this run
    // One entry per worker, empty while that worker has no file.
    std::vector<std::optional<Running>> slots_;
    std::deque<Finished> finished_;
    std::size_t workers_left_ = 0;

    // The calling thread's own.
    std::map<std::size_t, ProgressLines> lines_;
    bool bar_shown_ = false;
};

} // namespace

int automatic_jobs(media::Prober& prober, const RunRequest& request, const MachineFacts& machine) {
    const TFormat& profile = (*request.table)[static_cast<size_t>(request.profile)];
    std::vector<TaskDemand> demands;
    for (std::size_t i = 0; i < request.files.size(); ++i) {
        const std::string& file = request.files[i];
        // A file with a problem is skipped without a message; convert_one finds the same problem
        // later and reports it.
        if (source_file_problem(file) || !prober.open(file)) {
            prober.close();
            continue;
        }
        const SourceFacts facts = source_facts(prober, file);
        prober.close();
        TTree job = job_from_source(facts, static_cast<int32_t>(i));
        if (!give_profile(profile, request.profile, job)) {
            continue;
        }
        // Only the encoders and the picture size count here: no name is looked for.
        const auto options =
            build_output_options(job, request.settings, [](const std::string&) { return false; });
        // A job for which no options can be built adds no demand and so does not influence the
        // number.
        if (options) {
            demands.push_back(task_demand(*options, facts.width, facts.height, machine.cores));
        }
    }
    return automatic_simultaneous(machine, demands);
}

// Blocks until all workers have been joined, so the references passed in are no longer used once
// it returns.
int convert_files(media::MediaApi& api, const RunRequest& request, const Console& console,
                  const std::atomic<bool>& interrupted) {
    return Runner(api, request, console, interrupted).run();
}

} // namespace movara::cli
