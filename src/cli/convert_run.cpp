#include "cli/convert_run.h"

#include "cli/convert_job.h"
#include "cli/progress_text.h"
#include "conversion/engine_events.h"
#include "jobs/new_job.h"
#include "media/engine.h"
#include "media/media_api.h"
#include "media/prober.h"
#include "profiles/apply_profile.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <variant>

namespace movara::cli {

namespace {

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
        const SourceFacts facts = source_facts(*prober_, file);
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
        EngineEvents events;
        // A fresh engine per file: nothing of one file's run can reach the next.
        auto engine = api_.create_engine();
        engine->set_listener(&events);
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
        // What the engine reported so far; the screen follows each report, and at least
        // ten times a second looks whether the user interrupted.
        int64_t current_us = 0;
        int64_t total_us = 0;
        bool all_ended = false;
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
        constexpr int kRedrawMs = 100;
        for (;;) {
            events.wait(kRedrawMs);
            events.drain(take);
            if (all_ended) {
                break;
            }
            if (interrupted_) {
                engine->stop(true);
                FileOutcome outcome;
                outcome.interrupted = true;
                outcome.output = output.file_name;
                return outcome;
            }
            show_progress(name, lines, current_us, total_us);
        }
        const bool cut_short = looks_cut_short(current_us, total_us);
        if (end && end->finished && !cut_short) {
            // The last report can fall a frame short of the length: a whole file is 100 %.
            show_progress(name, lines, total_us, total_us);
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
            outcome.warning = cut_short_text(current_us, total_us);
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
