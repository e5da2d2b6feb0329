/*
 * Runs queued tasks one after another on a single worker thread, while the controlling thread may
 * still queue and fill the tasks behind the running one. AddTask makes an entry with its first
 * input, the other calls complete it, and StartTask launches work(), which copies each entry under
 * mutex_ and gives it to a TaskRunner. taken_ divides the started tasks from those that can still
 * change, and control_ carries pause and stop across. The queue survives a run, so another
 * StartTask begins again at task 0.
 */
#include "media/engine/engine_impl.h"

#include "media/engine/frame_stage.h"
#include "media/engine/task_runner.h"
#include "media/engine/thread_priority.h"
#include "media/ff/ff_setup.h"

namespace movara::media {

EngineImpl::EngineImpl() {
    ff::set_up();
}

// The worker uses this object's members, and destroying a std::thread that is still joinable ends
// the program, so the stop waits for the thread before the members go.
EngineImpl::~EngineImpl() {
    stop(true);
}

// The constant false lets a caller record the error and return in one statement.
bool EngineImpl::fail(const std::string& error) {
    last_error_ = error;
    return false;
}

std::string EngineImpl::last_error() const {
    return last_error_;
}

bool EngineImpl::set_listener(EngineListener* listener) {
    if (working_) {
        return fail("Cannot change the listener while working.");
    }
    listener_ = listener;
    return true;
}

// taken_ counts only while working: with taken_ at 1, tasks 0 and 1 are refused and task 2 may
// still change. After a run all existing tasks can be changed again, whatever taken_ holds.
bool EngineImpl::can_change(int task_index, const char* operation) {
    if (task_index < 0 || task_index >= static_cast<int>(tasks_.size())) {
        last_error_ = std::string(operation) + ": there is no task " + std::to_string(task_index);
        return false;
    }
    if (working_ && task_index <= taken_) {
        last_error_ = std::string(operation) + ": task " + std::to_string(task_index) +
                      " has already been started";
        return false;
    }
    return true;
}

int EngineImpl::AddTask(const std::string& input_file, const InputOptions& options) {
    QueuedTask task;
    InputPlan input;
    std::string error;
    // The plan is made before the lock is taken, so the worker is not held up by it, and a bad
    // input leaves the queue as it was.
    if (!make_input_plan(input_file, options, input, error)) {
        fail(error);
        return -1;
    }
    task.inputs.push_back(std::move(input));
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    return static_cast<int>(tasks_.size()) - 1;
}

bool EngineImpl::AddInputFile(int task_index, const std::string& input_file,
                              const InputOptions& options) {
    InputPlan input;
    std::string error;
    if (!make_input_plan(input_file, options, input, error)) {
        return fail(error);
    }
    std::lock_guard lock(mutex_);
    if (!can_change(task_index, "AddInputFile")) {
        return false;
    }
    tasks_[static_cast<size_t>(task_index)].inputs.push_back(std::move(input));
    return true;
}

bool EngineImpl::SetOutputFile(int task_index, const std::string& output_file,
                               const OutputOptions& options) {
    {
        // A first check under a short lock, so that an unknown or started task is refused before
        // the plan is made. A second output replaces the first unless either of the two joins.
        std::lock_guard lock(mutex_);
        if (!can_change(task_index, "SetOutputFile")) {
            return false;
        }
        const auto& existing = tasks_[static_cast<size_t>(task_index)].output;
        if (existing && (existing->options.join || options.join)) {
            return fail("Cannot join more than one output file.");
        }
    }
    OutputPlan plan;
    std::string error;
    if (!make_output_plan(output_file, options, plan, error)) {
        return fail(error);
    }
    std::lock_guard lock(mutex_);
    // The lock was released while the plan was made and the worker may have taken the task since,
    // so the check is repeated under the lock that also covers the assignment.
    if (!can_change(task_index, "SetOutputFile")) {
        return false;
    }
    tasks_[static_cast<size_t>(task_index)].output = std::move(plan);
    return true;
}

bool EngineImpl::RemoveTask(int task_index) {
    if (working_) {
        return fail("Cannot RemoveTask while working.");
    }
    std::lock_guard lock(mutex_);
    if (task_index < 0 || task_index >= static_cast<int>(tasks_.size())) {
        return fail("RemoveTask: there is no task " + std::to_string(task_index));
    }
    // Later tasks move down by one: after task 1 of four is removed, the former task 2 answers to
    // index 1.
    tasks_.erase(tasks_.begin() + task_index);
    return true;
}

bool EngineImpl::ClearTasks() {
    if (working_) {
        return fail("Cannot ClearTasks while working.");
    }
    std::lock_guard lock(mutex_);
    tasks_.clear();
    return true;
}

int EngineImpl::task_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(tasks_.size());
}

std::optional<OutputOptions> EngineImpl::output_options(int task_index) const {
    std::lock_guard lock(mutex_);
    if (task_index < 0 || task_index >= static_cast<int>(tasks_.size()) ||
        !tasks_[static_cast<size_t>(task_index)].output) {
        return std::nullopt;
    }
    return tasks_[static_cast<size_t>(task_index)].output->options;
}

bool EngineImpl::StartTask() {
    if (working_) {
        return fail("Already working.");
    }
    {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) {
            return fail("There is no task to start.");
        }
        taken_ = -1;
    }
    // A worker that has run to its end is still joinable, and assigning a new thread over it would
    // end the program. The join also lets the old worker make its last call on control_ before the
    // reset.
    join_worker();
    control_.reset();
    // Set before the thread exists: set afterwards, it could overwrite the false a quick worker
    // has already stored, and the engine would seem busy for good.
    working_ = true;
    try {
        worker_ = std::thread(&EngineImpl::work, this);
    } catch (const std::system_error& e) {
        working_ = false;
        return fail(std::string("Cannot start the worker thread: ") + e.what());
    }
    return true;
}

void EngineImpl::pause() {
    if (working_) {
        control_.set_paused(true);
    }
}

void EngineImpl::resume() {
    control_.set_paused(false);
}

// Without wait this only leaves the request, and the worker ends later by itself.
void EngineImpl::stop(bool wait) {
    control_.request_stop();
    if (wait) {
        join_worker();
    }
}

void EngineImpl::join_worker() {
    // From a listener call the worker would wait for itself (or, on a thread of the
    // task, for a thread that waits for this one); it ends on its own.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id() &&
        !FrameStage::on_stage_thread()) {
        worker_.join();
    }
}

void EngineImpl::notify_end(const TTerminateInfo& info) {
    if (listener_ == nullptr) {
        return;
    }
    // Nothing may leave the worker thread by exception; a failing listener loses its
    // notification, not the program.
    try {
        listener_->end(info);
    } catch (...) {
    }
}

void EngineImpl::work() {
    bool stopped = false;
    try {
        ThreadPriorityControl priority;
        ThreadPriority applied = ThreadPriority::Normal;
        // The size is read anew for each index, so tasks added during the run are still reached;
        // the loop ends at the first index past the end.
        for (int index = 0;; ++index) {
            QueuedTask task;
            {
                std::lock_guard lock(mutex_);
                if (index >= static_cast<int>(tasks_.size())) {
                    break;
                }
                // Marking and copying share one lock, so a change either gets into the copy or is
                // refused by can_change(). The runner works on the copy, which a growing tasks_
                // cannot move.
                taken_ = index;
                task = tasks_[static_cast<size_t>(index)];
            }
            // A stop seen here gives this task no end notification of its own; the closing one
            // reports the stop.
            if (control_.stop_requested()) {
                stopped = true;
                break;
            }
            // A priority set during a task takes effect at the next one, and the call is made only
            // when the value differs from the one last applied.
            if (ThreadPriority wanted = priority_; wanted != applied) {
                priority.apply(wanted);
                applied = wanted;
            }
            TTerminateInfo info;
            // A task without an output is reported as failed, and the queue goes on to the next.
            if (!task.output) {
                info.task_index = index;
                info.exception = true;
                info.error_text = "Task " + std::to_string(index) + " has no output file";
            } else {
                TaskRunner runner(index, task, control_, listener_);
                info = runner.run();
            }
            notify_end(info);
            // Neither finished nor failed means stopped, which ends the whole queue. A failed task
            // has exception set and does not keep the later ones from running.
            if (!info.finished && !info.exception) {
                stopped = true;
                break;
            }
        }
    } catch (...) {
        stopped = true; // out of memory between tasks: the queue cannot go on
    }
    TTerminateInfo all;
    // Index -1 marks the notification for the whole queue. finished is true even when single tasks
    // failed, since only a stop or an exception out of the loop clears it.
    all.task_index = -1;
    all.finished = !stopped;
    notify_end(all);
    // Cleared after the last notification, so a listener called from there still finds the engine
    // working and cannot start, remove or clear tasks.
    working_ = false;
    control_.worker_ended();
}

} // namespace movara::media
