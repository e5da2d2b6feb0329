/*
 * Turns the checked jobs of the tree into engine tasks and remembers which job, output name and
 * effects belong to each. build queues one task for a plain job and one per member for a merge
 * job, noting the part files in MergeTemp; join later reads that list and queues one task per
 * merge job from its parts. Both go through queue_task, and both start by clearing the engine's
 * tasks. The lists in RunState link the two steps, so join must run before remove_part_files
 * empties them.
 */
#include "conversion/run_queue.h"

#include "base/app_state.h"
#include "base/number_text.h"
#include "conversion/merge_run.h"
#include "jobs/job_tree.h"
#include "media/engine.h"

#include <filesystem>
#include <system_error>

namespace movara {

// Creates one task from a plan: the first input makes the task, the others are added in order,
// then the output is set. After a refusal on the way, the half-made task is removed from the
// engine again.
TaskOutcome queue_task(media::Engine& engine, const TaskPlan& plan, const BuilderSettings& settings,
                       const FileExistsFn& taken) {
    TaskOutcome outcome;
    const auto refuse = [&](TaskRefusal why, int task) {
        outcome.refused = why;
        if (why != TaskRefusal::NoOutput) {
            // Read before RemoveTask, since a further engine call might replace the message.
            // NoOutput comes from the option builder, not the engine, so it has no message to
            // fetch.
            outcome.error = engine.last_error();
        }
        if (task >= 0) {
            engine.RemoveTask(task);
        }
        return outcome;
    };
    if (plan.inputs.empty() || plan.output == nullptr) {
        return refuse(TaskRefusal::Input, -1);
    }
    const TTree& first = *plan.inputs.front();
    const int task = engine.AddTask(first.SourceFile, build_input_options(first, settings));
    if (task < 0) {
        return refuse(TaskRefusal::Input, -1);
    }
    for (std::size_t i = 1; i < plan.inputs.size(); ++i) {
        const TTree& input = *plan.inputs[i];
        if (!engine.AddInputFile(task, input.SourceFile, build_input_options(input, settings))) {
            return refuse(TaskRefusal::Input, task);
        }
    }
    // May also rewrite the encoder names in *plan.output, so the record passed in must be one that
    // may change.
    auto output = build_output_options(*plan.output, settings, taken);
    if (!output) {
        return refuse(TaskRefusal::NoOutput, task);
    }
    output->silence_without_audio = plan.silence_without_audio;
    // Recorded before the engine is asked, so that a caller can still find and delete a reserved
    // file when SetOutputFile refuses.
    outcome.task.output = output->file_name;
    std::error_code ec; // a folder that cannot be made is reported by SetOutputFile
    std::filesystem::create_directories(std::filesystem::path(output->file_name).parent_path(), ec);
    if (!engine.SetOutputFile(task, output->file_name, *output)) {
        return refuse(TaskRefusal::Output, task);
    }
    outcome.task.index = task;
    // Without a frame hook the effects stay empty, and effects_of then returns null for the task.
    if (output->frame_hook) {
        outcome.task.effects = effect_settings_of(*plan.output);
    }
    return outcome;
}

RunQueue::RunQueue(RunState& run, const AppPaths& paths, JobTree& tree)
    : run_(run), paths_(paths), tree_(tree) {}

// merge_dir is left empty here; build fills it in when it meets the first merge job.
BuilderSettings RunQueue::settings(ClipMode clip_mode) const {
    BuilderSettings settings;
    settings.output_dir = run_.OutputDir;
    settings.clip_mode = clip_mode;
    settings.join = run_.JoinOutputs;
    settings.join_phase = run_.JoinPhase;
    return settings;
}

// Files the task's data under its engine index. The resize also cuts off entries beyond that
// index, so tasks must be kept in rising order; indexes skipped in between get empty effects.
void RunQueue::keep(const QueuedTask& task, const std::string& job_id) {
    given_.insert(task.output);
    taskEffects_.resize(static_cast<std::size_t>(task.index) + 1);
    taskEffects_[static_cast<std::size_t>(task.index)] = task.effects;
    if (!run_.JoinPhase) {
        run_.TaskJobIds.push_back(job_id);
    }
}

// Starts a run afresh: nothing is reset if the engine is busy, otherwise all lists of the previous
// run are emptied before the rows are walked from top to bottom. Checked jobs without a profile
// are noted by name; jobs that are unchecked or not convertible are passed over.
RunQueue::Built RunQueue::build(media::Engine& engine, ClipMode clip_mode) {
    if (!engine.ClearTasks()) {
        return Built::EngineBusy;
    }
    run_.TaskJobIds.clear();
    taskEffects_.clear();
    run_.MergeTemp.clear();
    run_.Merge_ID_LIST.clear();
    given_.clear();
    queuedJobs_.clear();
    withoutProfile_.clear();

    BuilderSettings settings = this->settings(clip_mode);
    // The free name must also step over names this run has already given out:
    // two jobs of one source and one extension would otherwise share a file.
    const FileExistsFn taken = [this](const std::string& path) {
        return given_.count(path) != 0 || file_exists_on_disk(path);
    };
    for (int row = 0; row < tree_.root_count(); ++row) {
        JobNode* node = tree_.root(row);
        TTree& job = node->record;
        if (node->checked() && job.ProfileName == kNoProfileText) {
            withoutProfile_.push_back(job.DisplayName);
        }
        if (!node->checked() || !is_convertible(job)) {
            continue;
        }
        if (job.IsMerge) {
            if (settings.merge_dir.empty()) {
                settings.merge_dir = merge_temp_folder(paths_.program_dir);
            }
            if (!queue_parts(engine, *node, settings)) {
                return Built::Refused;
            }
        } else {
            const TaskOutcome queued = queue_task(engine, TaskPlan::of(job), settings, taken);
            if (!queued.ok()) {
                return Built::Refused;
            }
            keep(queued.task, std::to_string(job.JobId));
        }
        // One entry per job, also for a merge job that queued several tasks.
        queuedJobs_.push_back(job.JobId);
    }
    return Built::Queued;
}

// Queues the members of one merge job as separate tasks that share its id. Two members leave
// MergeTemp with part, part, kMergeGroupEnd and add one id to Merge_ID_LIST.
bool RunQueue::queue_parts(media::Engine& engine, JobNode& node, const BuilderSettings& settings) {
    TTree& job = node.record;
    const std::string id = std::to_string(job.JobId);
    run_.Merge_ID_LIST.push_back(id);
    // A part's name is held on disk as soon as it is chosen, so that no other run can
    // choose it before the engine writes the part.
    const FileExistsFn part_taken = [this](const std::string& path) {
        return given_.count(path) != 0 || reserve_part_file(path) == Reservation::Exists;
    };
    // The join copies the first part's streams: when any member has sound, every part
    // must have it, silence for a member without.
    bool any_sound = false;
    for (int i = 0; i < node.child_count(); ++i) {
        any_sound = any_sound || node.child(i)->record.HasAudio;
    }
    for (int i = 0; i < node.child_count(); ++i) {
        if (node.child(i)->kind() != NodeKind::Member) {
            continue;
        }
        const TTree& member = node.child(i)->record;
        // Every member is converted on its own, with the merge job's settings.
        job.SourceWidth = member.SourceWidth;
        job.SourceHeight = member.SourceHeight;
        job.SourceSampleAspect = member.SourceSampleAspect;
        const TaskOutcome queued =
            queue_task(engine, TaskPlan{{&member}, &job, any_sound}, settings, part_taken);
        // Inputs are taken before the output name is chosen, so no file has been reserved yet and
        // there is nothing to delete.
        if (queued.refused == TaskRefusal::Input) {
            continue; // a member the engine cannot take is left out
        }
        if (!queued.ok()) {
            if (!queued.task.output.empty()) {
                std::error_code ec;
                std::filesystem::remove(queued.task.output, ec); // the held name
            }
            return false;
        }
        keep(queued.task, id);
        run_.MergeTemp.push_back(queued.task.output);
    }
    // Added even if no part was queued, so that the nth marker still matches the nth id in
    // Merge_ID_LIST.
    run_.MergeTemp.push_back(kMergeGroupEnd);
    return true;
}

// Reads MergeTemp group by group and queues one joining task at each end marker. given_ is kept
// from build, so a joined file cannot take a name already handed out. taskEffects_ stays empty, so
// effects_of returns null for join tasks.
RunQueue::Built RunQueue::join(media::Engine& engine, ClipMode clip_mode) {
    if (!engine.ClearTasks()) {
        return Built::EngineBusy;
    }
    taskEffects_.clear();
    BuilderSettings settings = this->settings(clip_mode);
    const FileExistsFn taken = [this](const std::string& path) {
        return given_.count(path) != 0 || file_exists_on_disk(path);
    };
    std::vector<TTree> parts; // of the group being read
    std::size_t group = 0;
    for (const std::string& line : run_.MergeTemp) {
        if (line != kMergeGroupEnd) {
            TTree& part = parts.emplace_back();
            part.SourceFile = line;
            part.OutputBase = line;
            continue;
        }
        // settings was copied from run_ before the loop, so the flags have to be set in both
        // places. Without a group neither is touched.
        run_.JoinPhase = true;
        run_.JoinOutputs = true;
        settings.join = true;
        settings.join_phase = true;
        JobNode* merge = nullptr;
        if (group < run_.Merge_ID_LIST.size()) {
            const auto id = parse_integer(run_.Merge_ID_LIST[group]);
            merge = id ? tree_.FindJobById(static_cast<int32_t>(*id)) : nullptr;
        }
        if (merge == nullptr) {
            return Built::Refused;
        }
        // A local record, so the encoder names normalised during queueing are written here and not
        // into the tree.
        TTree record = join_record_of(merge->record);
        TaskPlan plan;
        // Pointers are taken only now that the group is complete: parts may move its elements as
        // it grows. They stay valid through queue_task and end with parts.clear().
        for (const TTree& part : parts) {
            plan.inputs.push_back(&part);
        }
        plan.output = &record;
        const TaskOutcome queued = queue_task(engine, plan, settings, taken);
        if (!queued.ok()) {
            return Built::Refused;
        }
        given_.insert(queued.task.output);
        parts.clear();
        ++group;
    }
    // Join task g belongs to merge job g.
    run_.TaskJobIds = run_.Merge_ID_LIST;
    run_.Merge_ID_LIST.clear();
    return Built::Queued;
}

// Deletes the part files listed in MergeTemp, so it belongs after the join has finished reading
// them.
void RunQueue::remove_part_files() {
    for (const std::string& part : run_.MergeTemp) {
        if (part != kMergeGroupEnd) {
            std::error_code ec;
            std::filesystem::remove(part, ec); // a file that cannot be deleted is left
        }
    }
    run_.MergeTemp.clear();
    run_.Merge_ID_LIST.clear();
}

// Gives access to the stored copy itself, not to another copy. The pointer is valid only until
// keep, build or join next changes taskEffects_.
media::FrameEffectSettings* RunQueue::effects_of(int task_index) {
    if (task_index < 0 || task_index >= static_cast<int>(taskEffects_.size())) {
        return nullptr;
    }
    auto& effects = taskEffects_[static_cast<std::size_t>(task_index)];
    return effects ? &*effects : nullptr;
}

} // namespace movara
