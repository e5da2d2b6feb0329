#include "cli/convert_run.h"

#include "cli/convert_job.h"
#include "cli/progress_text.h"
#include "media/engine.h"
#include "media/media_api.h"
#include "media/prober.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace movara::cli {

namespace {

// Collects what the engine's worker reports, for the main thread to show and wait on.
class TaskWatch : public media::EngineListener {
public:
    // Runs on the worker thread.
    void progress(int, int64_t current_us, int64_t total_us) override {
        current_us_ = current_us;
        total_us_ = total_us;
    }

    // Runs on the worker thread.
    void end(const media::TTerminateInfo& info) override {
        std::lock_guard lock(mutex_);
        if (info.task_index < 0) {
            all_ended_ = true;
        } else {
            task_end_ = info;
        }
        changed_.notify_all();
    }

    // Waits up to `timeout` for the run to end; true when it has.
    bool wait_for_end(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return all_ended_; });
    }

    std::optional<media::TTerminateInfo> task_end() {
        std::lock_guard lock(mutex_);
        return task_end_;
    }

    int64_t current_us() const { return current_us_; }
    int64_t total_us() const { return total_us_; }

private:
    std::atomic<int64_t> current_us_{0};
    std::atomic<int64_t> total_us_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool all_ended_ = false;
    std::optional<media::TTerminateInfo> task_end_;
};

struct FileOutcome {
    bool ok = false;
    bool interrupted = false;
    std::string output;  // the written file
    std::string reason;  // why it failed
    std::string warning; // what the user should know about a file that converted
};

class Runner {
public:
    Runner(media::MediaApi& api, const RunRequest& request, const Console& console,
           const std::atomic<bool>& interrupted)
        : api_(api), request_(request), console_(console), interrupted_(interrupted) {}

    int run() {
        prober_ = api_.create_prober();
        int failed = 0;
        int32_t next_job_id = 0;
        for (const std::string& file : request_.files) {
            const FileOutcome outcome = convert_one(file, next_job_id++);
            if (outcome.interrupted) {
                clear_bar();
                std::fprintf(console_.err, "movara-convert: %s: interrupted%s\n", file.c_str(),
                             outcome.output.empty()
                                 ? ""
                                 : ("; kept what was written in " + outcome.output).c_str());
                return kExitInterrupted;
            }
            clear_bar();
            if (outcome.ok) {
                if (!outcome.warning.empty()) {
                    std::fprintf(console_.err, "movara-convert: %s: warning: %s\n", file.c_str(),
                                 outcome.warning.c_str());
                }
                std::fprintf(console_.out, "%s\n", outcome.output.c_str());
                std::fflush(console_.out);
            } else {
                ++failed;
                std::fprintf(console_.err, "movara-convert: %s: %s\n", file.c_str(),
                             outcome.reason.c_str());
            }
            std::fflush(console_.err);
        }
        if (failed > 0) {
            std::fprintf(console_.err, "movara-convert: %d of %zu files failed\n", failed,
                         request_.files.size());
            return kExitSomeFailed;
        }
        return kExitOk;
    }

private:
    FileOutcome fail(std::string reason) {
        FileOutcome outcome;
        outcome.reason = std::move(reason);
        return outcome;
    }

    FileOutcome convert_one(const std::string& file, int32_t job_id) {
        if (auto problem = source_file_problem(file)) {
            return fail(*problem);
        }
        if (!prober_->open(file)) {
            std::string why = prober_->last_error();
            prober_->close();
            return fail("not a media file the converter can read (" +
                        (why.empty() ? std::string("unknown error") : why) + ")");
        }
        SourceFacts facts;
        facts.path = file;
        facts.duration_us = prober_->duration_us();
        facts.has_audio = prober_->audio_stream_count() > 0;
        facts.has_video = prober_->video_stream_count() > 0;
        const auto video = prober_->default_video();
        facts.width = video.width;
        facts.height = video.height;
        facts.sample_aspect =
            static_cast<double>(video.sample_aspect_num) / video.sample_aspect_den;
        prober_->close();
        if (!facts.has_audio && !facts.has_video) {
            return fail("holds neither sound nor pictures");
        }

        const TFormat& profile = (*request_.table)[static_cast<size_t>(request_.profile)];
        TTree job = job_from_source(facts, job_id);
        if (!give_profile(profile, request_.profile, job)) {
            return fail("has no video, and profile " + std::to_string(request_.profile) + " (" +
                        profile.Name + ") makes video; choose an audio profile");
        }

        const media::InputOptions input = build_input_options(job, request_.settings);
        const auto output = build_output_options(job, request_.settings);
        if (!output) {
            return fail("the profile cannot be applied");
        }
        std::error_code ec;
        const auto folder = std::filesystem::path(output->file_name).parent_path();
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            return fail("cannot create the output folder " + folder.string() + ": " + ec.message());
        }
        return run_task(file, input, *output);
    }

    FileOutcome run_task(const std::string& file, const media::InputOptions& input,
                         const media::OutputOptions& output) {
        // Declared first so that it outlives the engine's worker.
        TaskWatch watch;
        // A fresh engine per file: nothing of one file's run can reach the next.
        auto engine = api_.create_engine();
        engine->set_listener(&watch);
        const int task = engine->AddTask(file, input);
        if (task < 0) {
            return fail(engine->last_error());
        }
        if (!engine->SetOutputFile(task, output.file_name, output)) {
            return fail("the profile's settings were refused: " + engine->last_error());
        }
        if (!engine->StartTask()) {
            return fail("the conversion could not start: " + engine->last_error());
        }

        const std::string name = std::filesystem::path(file).filename().string();
        ProgressLines lines(name);
        // The screen is redrawn ten times a second; the engine reports about as often.
        constexpr auto kRedraw = std::chrono::milliseconds(100);
        while (!watch.wait_for_end(kRedraw)) {
            if (interrupted_) {
                engine->stop(true);
                FileOutcome outcome;
                outcome.interrupted = true;
                outcome.output = output.file_name;
                return outcome;
            }
            show_progress(name, lines, watch.current_us(), watch.total_us());
        }
        const auto end = watch.task_end();
        const bool cut_short = looks_cut_short(watch.current_us(), watch.total_us());
        if (end && end->finished && !cut_short) {
            // The last report can fall a frame short of the length: a whole file is 100 %.
            show_progress(name, lines, watch.total_us(), watch.total_us());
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
        outcome.output = output.file_name;
        if (cut_short) {
            outcome.warning = cut_short_text(watch.current_us(), watch.total_us());
        }
        return outcome;
    }

    void show_progress(const std::string& name, ProgressLines& lines, int64_t current_us,
                       int64_t total_us) {
        if (console_.bar) {
            std::fprintf(console_.err, "\r%s",
                         progress_bar(name, current_us, total_us, console_.columns).c_str());
            bar_shown_ = true;
        } else if (auto line = lines.update(current_us, total_us)) {
            std::fprintf(console_.err, "%s\n", line->c_str());
        }
        std::fflush(console_.err);
    }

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
    std::unique_ptr<media::Prober> prober_;
    bool bar_shown_ = false;
};

} // namespace

int convert_files(media::MediaApi& api, const RunRequest& request, const Console& console,
                  const std::atomic<bool>& interrupted) {
    return Runner(api, request, console, interrupted).run();
}

} // namespace movara::cli
