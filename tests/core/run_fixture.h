#pragma once
// What the run tests share: a port that writes down what the run asked of the
// windows and answers its questions from a script, an engine stand-in for the
// state machine, and jobs made from generated clips the way the program makes them.

#include "base/app_state.h"
#include "base/preferences.h"
#include "cli/convert_job.h"
#include "conversion/conversion_run.h"
#include "jobs/job_tree.h"
#include "jobs/new_job.h"
#include "media/engine.h"
#include "media/prober.h"
#include "profiles/apply_profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace movara::test {

class RecordingPort : public RunPort {
public:
    std::vector<std::string> warnings;
    std::vector<std::string> questions;
    std::deque<bool> answers; // for confirm(); OK when none is left
    std::vector<bool> main_window_enabled;
    std::vector<bool> run_button_enabled;
    std::vector<std::string> sounds;
    std::vector<int> after_done_calls;
    std::vector<RunTally> tallies;    // every finished() call
    std::vector<std::string> outputs; // every converted() call
    int repaints = 0;
    int progress_closes = 0;
    int main_closes = 0;
    std::function<void()> on_close_progress;

    void warning(const std::string& text) override { warnings.push_back(text); }
    bool confirm(const std::string& text) override {
        questions.push_back(text);
        if (answers.empty()) {
            return true;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void set_main_window_enabled(bool enabled) override { main_window_enabled.push_back(enabled); }
    void set_run_button_enabled(bool enabled) override { run_button_enabled.push_back(enabled); }
    void repaint_tree() override { ++repaints; }
    void play_sound(const std::string& file) override { sounds.push_back(file); }
    void close_progress_window() override {
        ++progress_closes;
        if (on_close_progress) {
            on_close_progress();
        }
    }
    void close_main_window() override { ++main_closes; }
    void converted(const std::string& output) override { outputs.push_back(output); }
    void finished(const RunTally& tally) override { tallies.push_back(tally); }
    void after_done(int index) override { after_done_calls.push_back(index); }
    std::function<void()> render; // told at every change of the view
    void view_changed() override {
        if (render) {
            render();
        }
    }
};

// Writes down the calls the run makes; refuses what it is told to refuse.
class ScriptedEngine : public media::Engine {
public:
    bool refuse_clear = false;
    bool refuse_output = false;
    int refuse_add_from = -1; // AddTask fails from this call on
    // StartTask ends every queued task at once, finished, as the engine reports it.
    bool ends_at_start = false;
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, media::OutputOptions>> outputs;
    // The inputs of each task, as AddTask and AddInputFile gave them.
    std::vector<std::vector<std::pair<std::string, media::InputOptions>>> inputs;
    bool preview = false;
    media::ThreadPriority priority = media::ThreadPriority::Normal;
    bool is_working = false;
    bool is_paused = false;

    bool set_listener(media::EngineListener* listener) override {
        listener_ = listener;
        return true;
    }
    std::string last_error() const override { return {}; }
    int AddTask(const std::string& input_file, const media::InputOptions& options) override {
        calls.push_back("AddTask " + input_file);
        if (refuse_add_from >= 0 && adds_++ >= refuse_add_from) {
            return -1;
        }
        outputs.emplace_back();
        inputs.push_back({{input_file, options}});
        return static_cast<int>(outputs.size()) - 1;
    }
    bool AddInputFile(int task, const std::string& input_file,
                      const media::InputOptions& options) override {
        calls.push_back("AddInputFile " + std::to_string(task) + " " + input_file);
        if (task < 0 || task >= task_count()) {
            return false;
        }
        inputs[static_cast<size_t>(task)].emplace_back(input_file, options);
        return true;
    }
    bool SetOutputFile(int task, const std::string& file,
                       const media::OutputOptions& options) override {
        calls.push_back("SetOutputFile " + std::to_string(task));
        if (refuse_output) {
            return false;
        }
        outputs[static_cast<size_t>(task)] = {file, options};
        outputs[static_cast<size_t>(task)].second.file_name = file;
        return true;
    }
    bool RemoveTask(int task) override {
        calls.push_back("RemoveTask " + std::to_string(task));
        outputs.erase(outputs.begin() + task);
        inputs.erase(inputs.begin() + task);
        return true;
    }
    bool ClearTasks() override {
        calls.push_back("ClearTasks");
        if (refuse_clear) {
            return false;
        }
        outputs.clear();
        inputs.clear();
        return true;
    }
    int task_count() const override { return static_cast<int>(outputs.size()); }
    std::optional<media::OutputOptions> output_options(int task) const override {
        if (task < 0 || task >= task_count()) {
            return std::nullopt;
        }
        return outputs[static_cast<size_t>(task)].second;
    }
    bool StartTask() override {
        calls.push_back("StartTask");
        is_working = !outputs.empty();
        if (is_working && ends_at_start && listener_ != nullptr) {
            for (int task = 0; task < task_count(); ++task) {
                listener_->end({task, true, false, {}, 0});
            }
            listener_->end({-1, true, false, {}, 0});
            is_working = false;
        }
        return !outputs.empty();
    }
    bool working() const override { return is_working; }
    void pause() override {
        calls.push_back("pause");
        is_paused = true;
    }
    void resume() override {
        calls.push_back("resume");
        is_paused = false;
    }
    bool paused() const override { return is_paused; }
    bool wait_paused(std::chrono::milliseconds) override { return is_paused; }
    void stop(bool wait) override {
        calls.push_back(wait ? "stop wait" : "stop");
        is_working = false;
    }
    void set_preview(bool on) override { preview = on; }
    void set_thread_priority(media::ThreadPriority p) override { priority = p; }

protected:
    media::EngineListener* listener_ = nullptr;

private:
    int adds_ = 0;
};

// An engine that converts up to `simultaneous` tasks at once, as the worker processes
// do: StartTask starts the first ones in queue order, each end starts the next, and
// the last end is followed by the end of all (-1). The test says when a task reports
// and how it ends; a held (paused) or stopped engine reports nothing.
class ConcurrentEngine : public ScriptedEngine {
public:
    int simultaneous = 1;   // what the next StartTask uses
    int ran_at_once = 0;    // the most tasks that were under way together
    std::vector<int> began; // tasks in the order they were started

    void set_simultaneous(int n) { simultaneous = n; }

    bool StartTask() override {
        calls.push_back("StartTask");
        if (outputs.empty()) {
            return false;
        }
        running_.clear();
        began.clear();
        next_ = 0;
        stopped_ = false;
        is_working = true;
        running_at_start_ = std::max(simultaneous, 1);
        while (next_ < task_count() && static_cast<int>(running_.size()) < running_at_start_) {
            begin_next();
        }
        return true;
    }
    bool running(int task) const { return std::count(running_.begin(), running_.end(), task) > 0; }
    // Task `task` reports `percent` of a two-second length. False (nothing sent) unless
    // it runs and the engine is neither held nor stopped.
    bool report(int task, int percent) {
        if (!running(task) || is_paused || stopped_) {
            return false;
        }
        listener_->progress(task, 20000LL * percent, 2000000);
        return true;
    }
    // Task `task` ends: finished, or failed with the engine's reason.
    bool finish(int task, bool finished = true) {
        if (!running(task) || is_paused || stopped_) {
            return false;
        }
        running_.erase(std::find(running_.begin(), running_.end(), task));
        if (next_ < task_count()) {
            begin_next();
        }
        media::TTerminateInfo info;
        info.task_index = task;
        info.finished = finished;
        info.exception = !finished;
        info.error_text = finished ? "" : "Cannot decode '" + inputs[task].front().first + "'";
        listener_->end(info);
        if (running_.empty() && next_ >= task_count()) {
            is_working = false;
            listener_->end({-1, true, false, {}, 0});
        }
        return true;
    }
    void stop(bool wait) override {
        ScriptedEngine::stop(wait);
        stopped_ = true;
        running_.clear();
    }

private:
    void begin_next() {
        running_.push_back(next_);
        began.push_back(next_);
        ++next_;
        ran_at_once = std::max(ran_at_once, static_cast<int>(running_.size()));
    }

    std::vector<int> running_;
    int next_ = 0;
    int running_at_start_ = 1;
    bool stopped_ = false;
};

// Hands the engine's notifications straight to the run, on the test's own thread.
class RunListener final : public media::EngineListener {
public:
    explicit RunListener(ConversionRun& run) : run_(run) {}
    void progress(int task, int64_t current_us, int64_t total_us) override {
        run_.Progress(task, current_us, total_us);
    }
    void end(const media::TTerminateInfo& info) override { run_.End(info); }

private:
    ConversionRun& run_;
};

// A checked job with the small table's video profile for a source `facts` describes.
inline JobNode* add_job(AppState& state, JobTree& tree, const SourceFacts& facts,
                        NodeKind kind = NodeKind::Job) {
    JobNode* node = tree.add(nullptr, kind);
    node->record = job_from_source(facts, ++state.jobs.NextJobId);
    const TFormat& profile = state.profiles.ProfileTable.at(0);
    EXPECT_TRUE(give_profile(profile, 0, node->record));
    tree.set_check_type(node, CheckType::CheckBox);
    tree.set_check_state(node, CheckState::Checked);
    return node;
}

// The same for a real file, with the facts the prober reads from it, as the window
// and movara-convert take them.
inline JobNode* add_clip_job(AppState& state, JobTree& tree, media::Prober& prober,
                             const std::string& path) {
    EXPECT_TRUE(prober.open(path)) << path << ": " << prober.last_error();
    const SourceFacts facts = source_facts(prober, path);
    prober.close();
    return add_job(state, tree, facts);
}

// For runs on the scripted engine, which never reads the file: a name, and the facts
// of a two-second 640x360 clip with sound.
inline JobNode* add_scripted_job(AppState& state, JobTree& tree, const std::string& path,
                                 NodeKind kind = NodeKind::Job) {
    SourceFacts facts;
    facts.path = path;
    facts.duration_us = 2000000;
    facts.has_audio = true;
    facts.has_video = true;
    facts.width = 640;
    facts.height = 360;
    return add_job(state, tree, facts, kind);
}

} // namespace movara::test
