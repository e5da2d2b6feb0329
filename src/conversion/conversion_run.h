#pragma once
// A conversion run: starting it on the queue RunQueue builds, the progress window's
// controls as plain values, its start/pause/resume/finish button, the one-second
// tick, the engine's progress and end notifications, the merge jobs' join step,
// closing the window from each state and the tray's commands. The window and the
// tray only show view() and pass the user's commands on. The engine converts one
// task at a time, or several at once when it can and the preference asks for it
// (conversion_run_several.cpp). GUI thread only; engine notifications reach it
// through EngineEvents.

#include "conversion/engine_events.h"
#include "conversion/merge_run.h"
#include "conversion/run_queue.h"
#include "conversion/running_tasks.h"
#include "conversion/worker_protocol.h"
#include "platform/machine.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace movara {

namespace media {
class Engine;
class Prober;
} // namespace media

struct AppPaths;
struct RunState;
class JobNode;
class JobTree;
class Preferences;

inline constexpr const char* kQueueErrorMessage =
    "                    Error ID=01                    ";
inline constexpr const char* kTaskFailedMessage =
    "Current file can not be conversion! Please modify its profile settings.\r"
    "Tip: If your video does not contain sound, so the video can not be conversion.";
inline constexpr const char* kStopQuestion =
    "Are you sure to stop converting?\rUnfinished-conversion file in some formats cannot be "
    "played properly.";
// The film texture the effects need, in the program folder.
inline constexpr const char* kFilmTextureFile = "data/oldfilm.dat";

// The "Converting" animation's endings, one a tick.
inline constexpr const char* kConvertingDots[] = {".", "..", "...", ""};

// Where the run stands. Button_SP says what pressing it does next.
enum class RunPhase {
    NotStarted, // "Start"
    Running,    // "Pause"
    Paused,     // "Resume"
    Finished,   // "Finish"
};

constexpr std::string_view run_phase_caption(RunPhase phase) {
    switch (phase) {
    case RunPhase::NotStarted:
        return "Start";
    case RunPhase::Running:
        return "Pause";
    case RunPhase::Paused:
        return "Resume";
    case RunPhase::Finished:
        return "Finish";
    }
    return "";
}

// One file under way in a run that converts several at once.
struct TaskRow {
    int task = -1;    // the engine's index
    std::string name; // the output file's name, without its folder
    int percent = 0;  // 0..100
    // "n %", or the "Converting" dots before its first progress.
    std::string text;
    bool operator==(const TaskRow&) const = default;
};

// What the progress window and the tray icon show.
struct ProgressView {
    int Gauge = 0; // 0..100
    std::string GaugeText;
    int Main_Gauge = 0; // 0..100
    std::string Main_GaugeText;
    std::string Label1 = "Current Clip [1/1]:";
    std::string Label5 = "00:00:00";
    std::string Label7 = "00:00:00";
    RunPhase phase = RunPhase::NotStarted;
    bool Button_cancelEnabled = true;
    bool Button2Enabled = true;
    bool PREVIEW_CHECKEnabled = true;
    bool Timer1 = false;
    // Timer_merge (500 ms): on while the join step waits for the engine to become idle.
    bool Timer_merge = false;
    // Raised every time Image_preview is to be painted black.
    int previewBlackings = 0;
    int trayIcon = 0; // picture 0..10
    std::string trayHint;
    // The tray's Pause1 last paused the run (it then offers "Resume"); it keeps that
    // after the run has finished.
    bool Pause1Paused = false;
    bool Pause1Enabled = true;

    // How many files the run converts at once. With 1 the window is as it always was;
    // with more it also lists the files under way (`rows`, in queue order), the one
    // chosen among them (`shownTask`) is what Image_preview, Label1 and Gauge follow,
    // and `filesText` tells how many of the run's files are done.
    int simultaneous = 1;
    std::vector<TaskRow> rows;
    int shownTask = -1;
    std::string filesText;

    std::string_view Button_SP() const { return run_phase_caption(phase); }
    std::string_view Pause1Caption() const {
        return run_phase_caption(Pause1Paused ? RunPhase::Paused : RunPhase::Running);
    }
};

// How a run's jobs ended: converted (state "Done"), or not (failed, or stopped).
// A merge job counts once.
// The message of a Start that leaves checked jobs out for want of a profile.
std::string without_profile_message(const std::vector<std::string>& jobs);

struct RunTally {
    int converted = 0;
    int failed = 0;
};

// What the run asks of the windows around it.
class RunPort {
public:
    virtual ~RunPort() = default;
    // A warning box with an OK button, captioned with the program's title.
    virtual void warning(const std::string& text) = 0;
    // The OK / Cancel question; true for OK.
    virtual bool confirm(const std::string& text) = 0;
    virtual void set_main_window_enabled(bool enabled) = 0;
    virtual void set_run_button_enabled(bool enabled) = 0;
    // The job list's texts changed.
    virtual void repaint_tree() = 0;
    // Plays a sound file without waiting for it to end.
    virtual void play_sound(const std::string& file) = 0;
    // Closes the progress window; it then calls CloseQuery() and Closed().
    virtual void close_progress_window() = 0;
    // Closes the main window, which ends the program.
    virtual void close_main_window() = 0;
    // A job's output file is complete: a converted job's, or a merge job's joined file
    // (never a merge job's part). The run has named it in its queue.
    virtual void converted(const std::string& output) { (void)output; }
    // The run has finished with these jobs converted and failed; after_done follows.
    virtual void finished(const RunTally& tally) { (void)tally; }
    // The run has finished: the after-done action of that index.
    virtual void after_done(int index) = 0;
    // view() changed.
    virtual void view_changed() = 0;
};

enum class StartOutcome {
    EngineBusy,   // the engine is still working: nothing happened
    QueueRefused, // the engine refused a task or an output: the user was told
    MissingFiles, // the film texture is missing: the user was told
    NothingToDo,  // no job was queued
    ShowWindow,   // show the progress window modally now
};

class ConversionRun {
public:
    // Where the run finds its engine, asked at each use. The window's source creates
    // the engine at its first call, which the first Start makes: a program that never
    // starts a conversion never has one.
    using EngineSource = std::function<media::Engine&()>;

    ConversionRun(RunState& run, const AppPaths& paths, JobTree& tree, EngineSource engine,
                  media::Prober& prober, const Preferences& preferences, RunPort& port);
    ConversionRun(RunState& run, const AppPaths& paths, JobTree& tree, media::Engine& engine,
                  media::Prober& prober, const Preferences& preferences, RunPort& port);

    // Starting a run: the queue, the progress window's start values, the film
    // texture check and the thread priority.
    StartOutcome Start();

    // The progress window became active: the run starts (Button_SP's action).
    void Activate();
    // Button_SP pressed: what it does follows the phase.
    void Button_SPClick();
    // Timer1, every second while on.
    void Timer1Timer();
    // PREVIEW_CHECK switched.
    void PreviewCheck(bool on);
    // Timer_merge, every 500 ms while on: the join step. While the engine refuses
    // ClearTasks (it has not become idle yet) the tick does nothing and the timer
    // stays on; otherwise the join tasks are queued and started.
    void Timer_mergeTimer();

    // Engine notifications, on the owner's thread.
    void Progress(int task_index, int64_t current_us, int64_t total_us);
    void End(const media::TTerminateInfo& info);
    // Whether a preview picture is to be drawn; with several files at once, only the
    // shown one's.
    bool AcceptsPreview() const;
    bool AcceptsPreview(int task_index) const;
    // The progress window's row of task `task_index` was chosen: the preview, Label1
    // and Gauge follow that file while it converts.
    void SelectTask(int task_index);
    // Hands one drained event to the handler above; a preview picture goes to
    // `draw` when it is to be drawn.
    void Handle(EngineEvent& event, const std::function<void(const media::RgbPicture&)>& draw = {});

    // The progress window is about to close: true when it may. Asks before stopping
    // a running or paused conversion.
    bool CloseQuery();
    // The progress window has closed.
    void Closed();
    // The modal progress window has returned to the start handler.
    void AfterWindowClosed();

    // The tray.
    void Background(bool tray_available);
    void RestoreFromTray();
    bool InTray() const { return inTray_; }
    void Pause1Click();
    void Exit2Click();

    const ProgressView& view() const { return view_; }
    int64_t elapsed_us() const { return elapsed_us_; }
    // How many tasks the run converts at once, chosen at each start of the engine
    // from the preference (Automatic: from the machine and the queued tasks).
    int simultaneous() const { return simultaneous_; }

    // Tells the engine how many tasks to run at once; called before each start of
    // the engine. An engine that converts one task at a time has none: the run then
    // converts one at a time whatever the preference says.
    std::function<void(int count)> set_simultaneous;
    // The machine the Automatic choice is made for (tests give their own).
    std::function<MachineFacts()> machine = this_machine;

    // Runs on the engine's worker thread: the frame hook. Applies the effects of the
    // task's job, as they were when the queue was built, to the picture in place;
    // touches nothing but that picture and the shared old-film state.
    void FrameHook(int task_index, const media::RgbPictureView& picture);
    // What the frame hook of task `task_index` applies when a worker process converts
    // it: the effects of its job, the old film's lines as they are now, a seed drawn
    // from the run's random numbers and the film texture; nothing without effects.
    // Asked on the engine's run thread as the task starts, under FrameHook's rules.
    std::optional<worker::WorkerEffects> WorkerEffectsOf(int task_index);

private:
    StartOutcome StartQueue();
    ClipMode clip_mode() const;
    // What the start button's "Pause" and "Resume" and the tray's Pause1 do.
    void Pause();
    void Resume();
    void MergeError();
    void FinishView();
    void Finish();
    RunTally Tally() const;
    void SetStateOfTask(int task_index, bool merge_aware);
    // A task has ended: when its job is done, the port is told of its output.
    void TellConverted(int task_index);
    std::string OutputOf(int task_index) const;
    // Several at once: the choice at each start, and what the window shows of them.
    int ChooseSimultaneous() const;
    bool StartEngine();
    JobNode* JobOfTask(int task_index) const;
    // The run shows several files at once: chosen at Start, kept until the window closes.
    bool Several() const { return view_.simultaneous > 1; }
    void ProgressOfSeveral(int task_index, std::optional<int> percent);
    void EndOfSeveral(const media::TTerminateInfo& info);
    void ShowChosenTask();
    void ShowTotals();
    void ShowRows();
    void AnimateSeveral();
    bool OtherPartRuns(int task_index) const;
    void Changed();
    media::Engine& engine() const { return engine_(); }

    RunState& run_;
    const AppPaths& paths_;
    JobTree& tree_;
    EngineSource engine_;
    media::Prober& prober_;
    const Preferences& prefs_;
    RunPort& port_;

    ProgressView view_;
    int64_t elapsed_us_ = 0;
    std::optional<int64_t> remaining_ = 0;
    int dots_ = 1;
    bool previewOn_ = true;
    bool inTray_ = false;
    RunQueue queue_;
    int simultaneous_ = 1;
    RunningTasks tasks_;
    std::vector<std::string> outputs_; // of each task, at the engine's start
    int failedTasks_ = 0;
    std::string dotsText_ = "Converting";
};

} // namespace movara
