/*
 * Drives one conversion from the start button to the closed progress window, keeping what the
 * window shows in view_ and telling the port when it changes. Start queues the tasks and resets
 * the view; Activate then starts the engine through the button handler. The engine's events come
 * in through Handle and move the bars and the job states. When the engine reports the end of its
 * whole queue, the run finishes or, with merge jobs, arms Timer_merge for a second engine start
 * that joins the parts. CloseQuery, Closed and AfterWindowClosed follow in that order. Progress
 * and End ignore events while the shared RunActive is false.
 */
#include "conversion/conversion_run.h"

#include "base/app_state.h"
#include "base/number_text.h"
#include "base/preferences.h"
#include "conversion/merge_run.h"
#include "conversion/run_arithmetic.h"
#include "conversion/simultaneous.h"
#include "jobs/job_tree.h"
#include "media/engine.h"
#include "media/frame_reader.h"
#include "media/prober.h"

#include <algorithm>
#include <utility>

namespace movara {

// Everything but the engine source is kept by reference, so the run state, paths, tree, prober,
// preferences and port must outlive the run.
ConversionRun::ConversionRun(RunState& run, const AppPaths& paths, JobTree& tree,
                             EngineSource engine, media::Prober& prober,
                             const Preferences& preferences, RunPort& port)
    : run_(run), paths_(paths), tree_(tree), engine_(std::move(engine)), prober_(prober),
      prefs_(preferences), port_(port), queue_(run, paths, tree) {}

// For an engine that already exists: the source returns the same one at each call. It holds a
// reference, so the engine must outlive the run too.
ConversionRun::ConversionRun(RunState& run, const AppPaths& paths, JobTree& tree,
                             media::Engine& engine, media::Prober& prober,
                             const Preferences& preferences, RunPort& port)
    : ConversionRun(
          run, paths, tree, [&engine]() -> media::Engine& { return engine; }, prober, preferences,
          port) {}

void ConversionRun::Changed() {
    port_.view_changed();
}

// Empty when the engine has no output options for the index.
std::string ConversionRun::OutputOf(int task_index) const {
    const auto options = engine().output_options(task_index);
    return options ? options->file_name : std::string();
}

ClipMode ConversionRun::clip_mode() const {
    return prefs_.clip_accuracy() ? ClipMode::Accuracy : ClipMode::Speed;
}

// Names at most ten jobs and counts the rest: twelve jobs give ten names followed by " and 2
// more". A single job switches the wording to the singular. The list must not be empty, or the
// text would speak of 0 jobs.
std::string without_profile_message(const std::vector<std::string>& jobs) {
    std::string names;
    for (std::size_t i = 0; i < jobs.size() && i < 10; ++i) {
        names += (i == 0 ? "" : ", ") + jobs[i];
    }
    if (jobs.size() > 10) {
        names += " and " + std::to_string(jobs.size() - 10) + " more";
    }
    const std::string count = jobs.size() == 1 ? std::string("1 checked job has")
                                               : std::to_string(jobs.size()) + " checked jobs have";
    return count + " no profile (---), so " + (jobs.size() == 1 ? "it is" : "they are") +
           " not converted: " + names + ". Choose a profile for " +
           (jobs.size() == 1 ? "it" : "them") +
           " (a file with sound only takes a sound profile) and press Start again.";
}

StartOutcome ConversionRun::Start() {
    const StartOutcome outcome = StartQueue();
    if (outcome != StartOutcome::ShowWindow) {
        // No window will close on these: the names held for parts go now.
        queue_.remove_part_files();
    }
    return outcome;
}

StartOutcome ConversionRun::StartQueue() {
    // The queue comes first: when the engine is busy or refuses, the method returns before the
    // view and the run button are touched.
    switch (queue_.build(engine(), clip_mode())) {
    case RunQueue::Built::Queued:
        break;
    case RunQueue::Built::EngineBusy:
        return StartOutcome::EngineBusy;
    case RunQueue::Built::Refused:
        port_.warning(kQueueErrorMessage);
        return StartOutcome::QueueRefused;
    }
    port_.set_run_button_enabled(false);
    view_.Gauge = 0;
    view_.GaugeText.clear();
    view_.Main_Gauge = 0;
    view_.Main_GaugeText.clear();
    view_.phase = RunPhase::NotStarted;
    inTray_ = false;

    prober_.close();
    const std::string film = paths_.program_dir + kFilmTextureFile;
    media::FrameReader* clip = run_.OldFilm.film;
    // The film clip goes on from where the last run left it (the effects editor
    // rewinds it); it is opened only when nothing is open in it.
    const bool clip_open = clip != nullptr && clip->video_stream_count() > 0;
    // Opening the texture in the prober is the check that it is there, made even when the clip is
    // already open. Having no clip at all is not a failure.
    if (!prober_.open(film) || (clip != nullptr && !clip_open && !clip->open(film))) {
        port_.warning("Can not find required files, please reinstall!");
        return StartOutcome::MissingFiles;
    }
    // Told before the check for an empty queue, so a user whose checked jobs all lack a profile
    // learns why nothing starts.
    if (!queue_.without_profile().empty()) {
        port_.warning(without_profile_message(queue_.without_profile()));
    }
    if (engine().task_count() == 0) {
        Changed();
        return StartOutcome::NothingToDo;
    }
    // Kept twice: Several() reads the view's number, which stays for the whole run, while
    // simultaneous_ is chosen again for the join step.
    simultaneous_ = ChooseSimultaneous();
    view_.simultaneous = simultaneous_;
    view_.rows.clear();
    view_.shownTask = -1;
    view_.filesText.clear();
    view_.trayIcon = 0;
    view_.trayHint = "Converting...";
    // The clamp keeps a preference outside the enum usable: -1 becomes 0, and a value above
    // Highest becomes Highest.
    engine().set_thread_priority(static_cast<media::ThreadPriority>(
        std::clamp(prefs_.priority(), 0, static_cast<int>(media::ThreadPriority::Highest))));
    run_.RunStartedOnce = true;
    Changed();
    return StartOutcome::ShowWindow;
}

void ConversionRun::Activate() {
    dots_ = 1;
    port_.set_main_window_enabled(false);
    view_.Label1 = ShortenFileText(1, engine().task_count(), OutputOf(0));
    elapsed_us_ = 0;
    view_.Label5 = "00:00:00";
    view_.Label7 = "00:00:00";
    ++view_.previewBlackings;
    // Relies on StartQueue having set the phase to NotStarted; in another phase the same call
    // would pause, resume or close the window.
    Button_SPClick();
    view_.Button_cancelEnabled = true;
    if (previewOn_) {
        engine().set_preview(true);
    }
    Changed();
}

void ConversionRun::Button_SPClick() {
    switch (view_.phase) {
    case RunPhase::NotStarted: {
        view_.phase = RunPhase::Running;
        // Set before the engine starts, because Progress and End drop their events while it is
        // false.
        run_.RunActive = true;
        const bool started = StartEngine();
        view_.Button2Enabled = true;
        // The clock ticks only when the engine really started.
        view_.Timer1 = started;
        view_.Pause1Enabled = true;
        view_.Pause1Paused = false;
        break;
    }
    case RunPhase::Running:
        Pause();
        break;
    case RunPhase::Paused:
        Resume();
        break;
    case RunPhase::Finished:
        view_.Timer1 = false;
        // The view is published before the window is asked to close, hence the return past the
        // common Changed() below.
        Changed();
        port_.close_progress_window();
        return;
    }
    Changed();
}

void ConversionRun::Timer1Timer() {
    // Elapsed time is counted in ticks, not read from a clock. Pausing switches Timer1 off, so
    // paused time is left out.
    elapsed_us_ += 1000000;
    view_.Label5 = format_hms(elapsed_us_);
    const int v = view_.Main_Gauge;
    const int m = 100;
    // At 100 nothing is left to estimate, so the last value stays. A missing or negative estimate
    // is shown as question marks.
    if (m - v > 0) {
        remaining_ = remaining_us(v, m, elapsed_us_);
    }
    view_.Label7 = !remaining_ || *remaining_ < 0 ? "??:??:??" : format_hms(*remaining_);
    if (Several()) {
        AnimateSeveral();
        Changed();
        return;
    }

    // Until the task's first progress the bars say it is working.
    if (view_.GaugeText.empty() || view_.GaugeText.find('C') != std::string::npos) {
        // A percentage such as "12 %" holds no 'C', so the animation ends by itself once Progress
        // has written one.
        const std::string text = std::string("Converting") + kConvertingDots[dots_ - 1];
        view_.GaugeText = text;
        view_.Main_GaugeText = text;
        // Runs 1, 2, 3, 4 and back to 1, which keeps the index dots_ - 1 within the four endings.
        dots_ = dots_ % 4 + 1;
        // With no percentage known yet, the bar only shows movement: it climbs to 98 and starts
        // again at 1.
        view_.Gauge = view_.Gauge >= 98 ? 1 : view_.Gauge + 1;
    }
    Changed();
}

void ConversionRun::PreviewCheck(bool on) {
    // Remembered as well as passed on: Activate applies it to the next run, and AcceptsPreview
    // checks it for each picture.
    previewOn_ = on;
    engine().set_preview(on);
    Changed();
}

void ConversionRun::Timer_mergeTimer() {
    if (!view_.Timer_merge) {
        return;
    }
    if (!run_.RunActive || run_.JoinPhase) {
        view_.Timer_merge = false; // the run was stopped or closed meanwhile
        Changed();
        return;
    }
    const RunQueue::Built joined = queue_.join(engine(), clip_mode());
    if (joined == RunQueue::Built::EngineBusy) {
        return; // still working: tried again on the next tick
    }
    view_.Timer_merge = false;
    if (joined == RunQueue::Built::Refused) {
        MergeError();
        return;
    }
    // The joins run without a preview; Closed enables the check box again for the next run.
    engine().set_preview(false);
    view_.PREVIEW_CHECKEnabled = false;
    // The joins are copies, lighter than the parts: chosen again. The window keeps
    // the look it has for this run.
    simultaneous_ = ChooseSimultaneous();
    StartEngine();
    Changed();
}

// At least 1 and, with several tasks, never more than there are. Without set_simultaneous the
// engine takes one at a time, so the preference is not even read.
int ConversionRun::ChooseSimultaneous() const {
    const int count = engine().task_count();
    if (!set_simultaneous || count <= 1) {
        return 1;
    }
    int chosen = prefs_.simultaneous();
    // Zero or less means Automatic: the number is worked out from the machine and the demand of
    // each queued task that has output options.
    if (chosen <= 0) {
        const MachineFacts facts = machine ? machine() : this_machine();
        std::vector<TaskDemand> demands;
        for (int task = 0; task < count; ++task) {
            const auto options = engine().output_options(task);
            if (!options) {
                continue;
            }
            const JobNode* job = JobOfTask(task);
            // A task whose job is not found counts with a source size of 0 by 0.
            demands.push_back(task_demand(*options, job ? job->record.SourceWidth : 0,
                                          job ? job->record.SourceHeight : 0, facts.cores));
        }
        chosen = automatic_simultaneous(facts, demands);
    }
    // A preference of 8 with 3 tasks gives 3. The count is at least 2 here, so the bounds are in
    // order.
    return std::clamp(chosen, 1, count);
}

// Used for the first start and for the join step, so names, rows and counters are rebuilt from the
// engine's present tasks. All of it is ready before StartTask, so the first event finds the data
// of its task.
bool ConversionRun::StartEngine() {
    if (set_simultaneous) {
        set_simultaneous(simultaneous_);
    }
    const int count = engine().task_count();
    outputs_.clear();
    for (int task = 0; task < count; ++task) {
        outputs_.push_back(OutputOf(task));
    }
    tasks_.reset(count, simultaneous_);
    failedTasks_ = 0;
    dotsText_ = "Converting";
    if (Several()) {
        view_.shownTask = tasks_.shown();
        ShowRows();
        ShowTotals();
    }
    return engine().StartTask();
}

// Ends the run without going through Finish: the port gets no tally and no after-done action
// follows.
void ConversionRun::MergeError() {
    port_.warning(kMergeErrorMessage);
    FinishView();
    run_.Merge_ID_LIST.clear();
    port_.close_progress_window(); // which deletes the part files
}

// TaskJobIds holds the job ids as text, in task order. The result is null for an index outside it
// (-1 included), for text that is not a number and for an id the tree does not find.
JobNode* ConversionRun::JobOfTask(int task_index) const {
    if (task_index < 0 || task_index >= static_cast<int>(run_.TaskJobIds.size())) {
        return nullptr;
    }
    const auto id = parse_integer(run_.TaskJobIds[static_cast<std::size_t>(task_index)]);
    return id ? tree_.FindJobById(static_cast<int32_t>(*id)) : nullptr;
}

// Call it after SetStateOfTask has set the end state. A merge job's part leaves its job at
// Waiting, so nothing is told until the joined file is done.
void ConversionRun::TellConverted(int task_index) {
    if (const JobNode* node = JobOfTask(task_index);
        node != nullptr && node->record.State == JobState::Done) {
        port_.converted(OutputOf(task_index));
    }
}

// Without merge_aware the task is under way and its job becomes Converting. With it the task has
// ended: a merge job's part gives Waiting, while the join task, or a job without merging, gives
// Done.
void ConversionRun::SetStateOfTask(int task_index, bool merge_aware) {
    JobNode* node = JobOfTask(task_index);
    if (node == nullptr) {
        return;
    }
    if (!merge_aware) {
        node->record.State = JobState::Converting;
    } else {
        node->record.State =
            node->record.IsMerge && !run_.JoinPhase ? JobState::Waiting : JobState::Done;
    }
    tree_.changed(node);
    port_.repaint_tree();
}

void ConversionRun::Progress(int task_index, int64_t current_us, int64_t total_us) {
    if (!run_.RunActive) {
        return;
    }
    if (Several()) {
        SetStateOfTask(task_index, false);
        ProgressOfSeveral(task_index, task_percent(current_us, total_us));
        return;
    }
    const int count = engine().task_count();
    const std::string text = ShortenFileText(task_index + 1, count, OutputOf(task_index));
    // Set before the percentage is checked, so the job shows as Converting even while its progress
    // cannot be worked out.
    SetStateOfTask(task_index, false);
    const auto percent = task_percent(current_us, total_us);
    if (!percent || *percent < 0 || count <= 0) {
        return;
    }
    // A last report may run a frame past the length; the bar ends at 100.
    const int shown = std::min(*percent, 100);
    view_.Gauge = shown;
    view_.GaugeText = std::to_string(shown) + " %";
    view_.Label1 = text;
    const int overall = std::clamp(overall_percent(shown, task_index, count), 0, 100);
    view_.Main_Gauge = overall;
    view_.Main_GaugeText = std::to_string(overall) + " %";
    // Eleven pictures cover 0 to 100: 57 shows picture 5, and only a full 100 shows picture 10.
    view_.trayIcon = overall / 10;
    view_.trayHint = text + "\rElapsed time:" + view_.Label5 + "\rRemaining time:" + view_.Label7 +
                     "\r" + std::to_string(overall) + " % Processed";
    Changed();
}

void ConversionRun::FinishView() {
    view_.Gauge = 100;
    view_.GaugeText = "100 %";
    view_.Main_Gauge = 100;
    view_.Main_GaugeText = "100 %";
    ++view_.previewBlackings;
    view_.phase = RunPhase::Finished;
    view_.Button_cancelEnabled = false;
    view_.Timer1 = false;
    view_.Label7 = "00:00:00";
    // From here on, late progress and end events are ignored.
    run_.RunActive = false;
    view_.trayIcon = 10;
    view_.trayHint = "100 % Processed";
    view_.Pause1Enabled = false;
    view_.Button2Enabled = false;
    Changed();
    port_.repaint_tree();
}

void ConversionRun::Finish() {
    FinishView();
    port_.finished(Tally());
    // Last, because the action may close the program; the view and the tally are out by then.
    port_.after_done(prefs_.after_done());
}

// Counts jobs, not tasks, by their state in the tree. A job no longer found there counts as
// failed.
RunTally ConversionRun::Tally() const {
    RunTally tally;
    for (const int32_t id : queue_.queued_jobs()) {
        const JobNode* node = tree_.FindJobById(id);
        if (node != nullptr && node->record.State == JobState::Done) {
            ++tally.converted;
        } else {
            ++tally.failed;
        }
    }
    return tally;
}

void ConversionRun::End(const media::TTerminateInfo& info) {
    if (!run_.RunActive) {
        return;
    }
    // An index of -1 reports the end of the whole queue; other values report a single task.
    if (info.task_index == -1) {
        if (!run_.MergeTemp.empty() && !run_.JoinPhase) {
            // The merge jobs' join step follows before the run finishes, once the
            // engine has become idle.
            view_.Timer_merge = true;
            Changed();
            return;
        }
        Finish();
    } else if (Several()) {
        EndOfSeveral(info);
    } else if (info.finished) {
        view_.Gauge = 100;
        view_.GaugeText = "100 %";
        ++view_.previewBlackings;
        // The state is set first, because TellConverted reads it to decide whether the output is
        // complete.
        SetStateOfTask(info.task_index, true);
        Changed();
        TellConverted(info.task_index);
        if (prefs_.play_sound()) {
            port_.play_sound(prefs_.sound_file());
        }
    }
    if (info.exception) {
        port_.warning(kTaskFailedMessage);
    }
}

bool ConversionRun::AcceptsPreview() const {
    return run_.RunActive && previewOn_;
}

// With several files at once, pictures of tasks other than the shown one are turned away.
bool ConversionRun::AcceptsPreview(int task_index) const {
    return AcceptsPreview() && (!Several() || task_index == tasks_.shown());
}

void ConversionRun::Handle(EngineEvent& event,
                           const std::function<void(const media::RgbPicture&)>& draw) {
    if (auto* p = std::get_if<ProgressEvent>(&event)) {
        Progress(p->task_index, p->current_us, p->total_us);
    } else if (auto* picture = std::get_if<PreviewEvent>(&event)) {
        // Without a draw function the picture is simply dropped.
        if (AcceptsPreview(picture->task_index) && draw) {
            draw(picture->picture);
        }
    } else if (auto* end = std::get_if<media::TTerminateInfo>(&event)) {
        End(*end);
    }
}

bool ConversionRun::CloseQuery() {
    view_.Button2Enabled = false;
    // From the tray no question is asked here: Exit2Click has already asked and stopped the engine
    // before it closes the window.
    if (inTray_) {
        view_.Timer1 = false;
        Changed();
        return true;
    }
    if (view_.phase == RunPhase::Running || view_.phase == RunPhase::Paused) {
        Changed();
        if (!port_.confirm(kStopQuestion)) {
            return false;
        }
        // A stopped run finishes without a join step.
        run_.JoinPhase = true;
        engine().stop(true);
    }
    view_.Timer1 = false;
    view_.Timer_merge = false;
    Changed();
    return true;
}

// Turns events off first, then removes the part files and clears JoinPhase, so the next run starts
// with its parts and not as a join.
void ConversionRun::Closed() {
    run_.RunActive = false;
    port_.set_main_window_enabled(true);
    view_.Timer_merge = false;
    queue_.remove_part_files();
    run_.JoinPhase = false;
    view_.PREVIEW_CHECKEnabled = true;
    Changed();
}

void ConversionRun::AfterWindowClosed() {
    // Closing from the tray ends the program, so the job states are not reset.
    if (inTray_) {
        port_.close_main_window();
        return;
    }
    for (int row = 0; row < tree_.root_count(); ++row) {
        TTree& job = tree_.root(row)->record;
        // Jobs the run left under way or waiting for their join become Ready again; the other
        // states, Done among them, stay.
        if (job.State == JobState::Converting || job.State == JobState::Waiting) {
            job.State = JobState::Ready;
        }
    }
    tree_.repaint();
    port_.repaint_tree();
}

void ConversionRun::Background(bool tray_available) {
    // Without a tray the program is only minimised: nothing would bring it back
    // from an icon that does not exist.
    inTray_ = tray_available;
    Changed();
}

void ConversionRun::RestoreFromTray() {
    inTray_ = false;
    Changed();
}

// Shared by the start button and the tray. Phase, timer and tray flag change together so both
// commands agree; callers publish the view with Changed().
void ConversionRun::Pause() {
    engine().pause();
    view_.phase = RunPhase::Paused;
    view_.Timer1 = false;
    view_.Pause1Paused = true;
}

void ConversionRun::Resume() {
    engine().resume();
    view_.phase = RunPhase::Running;
    view_.Timer1 = true;
    view_.Pause1Paused = false;
}

// Goes by the tray's own flag, not by the phase; Pause and Resume keep the two in step during a
// run.
void ConversionRun::Pause1Click() {
    if (!view_.Pause1Paused) {
        Pause();
    } else {
        Resume();
    }
    Changed();
}

void ConversionRun::Exit2Click() {
    if (!run_.RunActive) {
        port_.close_main_window();
        return;
    }
    // The engine rests while the question is open. It is paused directly, not through Pause(), so
    // the view does not change.
    engine().pause();
    if (!port_.confirm(kStopQuestion)) {
        engine().resume();
        return;
    }
    view_.Timer1 = false;
    engine().stop(false);
    Changed();
    port_.close_progress_window();
}

void ConversionRun::FrameHook(int task_index, const media::RgbPictureView& picture) {
    // A task without effects keeps its picture as it is.
    if (media::FrameEffectSettings* effects = queue_.effects_of(task_index)) {
        media::ApplyFrameEffects(picture, *effects, run_.OldFilm);
    }
}

std::optional<worker::WorkerEffects> ConversionRun::WorkerEffectsOf(int task_index) {
    const media::FrameEffectSettings* effects = queue_.effects_of(task_index);
    if (effects == nullptr) {
        return std::nullopt;
    }
    worker::WorkerEffects out;
    // Settings and line data are copied as they are at this moment, so later changes to the shared
    // old-film state do not reach the result.
    out.settings = *effects;
    out.scratch_lines = run_.OldFilm.ScratchLines;
    out.scratch_width = run_.OldFilm.ScratchWidth;
    // Two draws make one 64-bit seed, one in each half; widening before the shift keeps the upper
    // one. Each call moves the shared random numbers on.
    out.seed = uint64_t{run_.OldFilm.random.next()} << 32 | run_.OldFilm.random.next();
    out.film_file = paths_.program_dir + kFilmTextureFile;
    return out;
}

} // namespace movara
