#pragma once
// How jobs become the engine's tasks, for every front end. queue_task queues one task:
// a job, a merge job's member, or the parts of a merge job joined into its output.
// RunQueue builds the window's whole queue from the job list (merge jobs as their
// parts) and, once the parts are written, the join step. Logic only: a refusal is
// returned and the caller tells the user. Called on the thread that controls the
// engine; RunQueue::effects_of also on the engine's worker while it converts.

#include "conversion/option_builder.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace movara {

namespace media {
class Engine;
}

struct AppPaths;
struct RunState;
class JobNode;
class JobTree;

// What one task reads and writes.
struct TaskPlan {
    // The records whose SourceFile the task reads, one after another, each with the
    // input options built from it.
    std::vector<const TTree*> inputs;
    // The record the output options and the output name are built from; the builder
    // normalises its encoder names.
    TTree* output = nullptr;
    // Sound as long as the pictures, silence where an input has none (the parts of a
    // merge job some of whose members have sound).
    bool silence_without_audio = false;

    // A job that reads its own source and writes its own output.
    static TaskPlan of(TTree& job) { return {{&job}, &job, false}; }
};

// One queued task.
struct QueuedTask {
    int index = -1;     // the engine's index of the task
    std::string output; // the file it writes
    // What its frame hook applies, copied from the output's record as it was when
    // queued; nothing when the output has no frame hook.
    std::optional<media::FrameEffectSettings> effects;
};

enum class TaskRefusal {
    Input,    // the engine refused an input (AddTask or AddInputFile)
    NoOutput, // the output's record has nothing the builder can convert to
    Output,   // the engine refused the output (SetOutputFile)
};

struct TaskOutcome {
    QueuedTask task; // on a refused output, `output` still names the name chosen
    std::optional<TaskRefusal> refused;
    std::string error; // the engine's reason, when the engine refused

    bool ok() const { return !refused; }
};

// Queues `plan`: AddTask with the first input, AddInputFile with each further one,
// then the output under the first free name (`taken` answers for each candidate in
// turn and may hold the one it finds free), in a folder created when missing. A task
// refused after AddTask is removed from the queue again; a name held by `taken` is
// the caller's to free.
TaskOutcome queue_task(media::Engine& engine, const TaskPlan& plan, const BuilderSettings& settings,
                       const FileExistsFn& taken);

// The window's queue of one run. Writes the run's lists in RunState (TaskJobIds,
// MergeTemp, Merge_ID_LIST, JoinPhase, JoinOutputs) the way the run reads them.
class RunQueue {
public:
    RunQueue(RunState& run, const AppPaths& paths, JobTree& tree);

    enum class Built {
        Queued,     // the queue is ready to start
        EngineBusy, // ClearTasks was refused: the engine still works; nothing changed
        Refused,    // the engine or the builder refused a task; see the callers' messages
    };

    // Clears the engine's queue and the run's lists, then queues every checked,
    // convertible top-level job in tree order: a merge job as one part task per
    // member into the merge folder, any other job as one task. Stops at the first
    // refusal; the tasks queued before it stay until the next ClearTasks.
    Built build(media::Engine& engine, ClipMode clip_mode);

    // The join step, once the parts are written: clears the engine's queue and queues
    // one task per merge job that reads its parts in order and copies them into its
    // output. Refused when a merge job is gone or the engine refuses its join.
    Built join(media::Engine& engine, ClipMode clip_mode);

    // Deletes the part files of MergeTemp (one that cannot be deleted is left) and
    // empties MergeTemp and Merge_ID_LIST.
    void remove_part_files();

    // The JobId of every job the run queued, merge jobs once each.
    const std::vector<int32_t>& queued_jobs() const { return queuedJobs_; }
    // The checked jobs the last build left out because they have no profile ("---"),
    // by their shown names.
    const std::vector<std::string>& without_profile() const { return withoutProfile_; }
    // Output names given out while this run's queue was built.
    const std::set<std::string>& given_names() const { return given_; }

    // The effects task `task_index`'s frame hook applies, which the frame hook may
    // adjust in place; null for none. Engine's worker thread: the list is written only
    // while the engine does not work.
    media::FrameEffectSettings* effects_of(int task_index);

private:
    BuilderSettings settings(ClipMode clip_mode) const;
    bool queue_parts(media::Engine& engine, JobNode& node, const BuilderSettings& settings);
    // Writes down a task that was queued for the job `job_id`.
    void keep(const QueuedTask& task, const std::string& job_id);

    RunState& run_;
    const AppPaths& paths_;
    JobTree& tree_;
    std::set<std::string> given_;
    std::vector<int32_t> queuedJobs_;
    std::vector<std::string> withoutProfile_;
    std::vector<std::optional<media::FrameEffectSettings>> taskEffects_;
};

} // namespace movara
