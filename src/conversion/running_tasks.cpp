/*
 * Works out which queued tasks are under way from the progress and end reports alone, since
 * nothing here asks the engine. Tasks are indices into one vector; started() estimates how far
 * into it the engine has come, and the queries for running and shown tasks combine that bound with
 * each task's ended flag. reset has to size the vector first, because reports for indices outside
 * it are ignored.
 */
#include "conversion/running_tasks.h"

#include <algorithm>

namespace movara {

void RunningTasks::reset(int task_count, int simultaneous) {
    tasks_.assign(static_cast<std::size_t>(std::max(task_count, 0)), Task{});
    simultaneous_ = std::max(simultaneous, 1);
    endOrder_.clear();
    ended_ = 0;
    reported_ = 0;
    chosen_ = -1;
    anyPercent_ = false;
}

int RunningTasks::started() const {
    // With 5 tasks, 2 at a time and 1 ended, tasks 0 to 2 count as started. A report from task 3
    // raises that to 4 at once, even if the end that made room for it has not been told yet.
    return std::min(count(), std::max(simultaneous_ + ended_, reported_));
}

void RunningTasks::progress(int task, std::optional<int> percent) {
    if (task < 0 || task >= count()) {
        return;
    }
    reported_ = std::max(reported_, task + 1);
    if (percent) {
        tasks_[static_cast<std::size_t>(task)].percent = std::clamp(*percent, 0, 100);
        anyPercent_ = true;
    }
}

void RunningTasks::ended(int task, TaskEnd how) {
    // A second end for the same task is dropped; otherwise ended_ would grow twice and started()
    // would run ahead of the engine.
    if (task < 0 || task >= count() || tasks_[static_cast<std::size_t>(task)].ended) {
        return;
    }
    tasks_[static_cast<std::size_t>(task)].ended = true;
    tasks_[static_cast<std::size_t>(task)].how = how;
    endOrder_.push_back(task);
    ++ended_;
    reported_ = std::max(reported_, task + 1);
    if (chosen_ == task) {
        chosen_ = -1;
    }
}

bool RunningTasks::running(int task) const {
    return task >= 0 && task < started() && !tasks_[static_cast<std::size_t>(task)].ended;
}

bool RunningTasks::ended_at(int task) const {
    return task >= 0 && task < count() && tasks_[static_cast<std::size_t>(task)].ended;
}

std::vector<int> RunningTasks::running() const {
    std::vector<int> under_way;
    for (int task = 0; task < started(); ++task) {
        if (!tasks_[static_cast<std::size_t>(task)].ended) {
            under_way.push_back(task);
        }
    }
    return under_way;
}

std::optional<int> RunningTasks::percent(int task) const {
    if (task < 0 || task >= count()) {
        return std::nullopt;
    }
    return tasks_[static_cast<std::size_t>(task)].percent;
}

std::vector<int> RunningTasks::last_ended(int n) const {
    const auto take =
        static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(endOrder_.size())));
    return {endOrder_.rbegin(), endOrder_.rbegin() + static_cast<std::ptrdiff_t>(take)};
}

std::optional<TaskEnd> RunningTasks::end_of(int task) const {
    if (!ended_at(task)) {
        return std::nullopt;
    }
    return tasks_[static_cast<std::size_t>(task)].how;
}

int64_t RunningTasks::percent_sum() const {
    int64_t sum = 0;
    for (const Task& t : tasks_) {
        // An ended task counts 100 however it ended, so a run whose tasks have all ended sums to
        // 100 times count().
        sum += t.ended ? 100 : t.percent.value_or(0);
    }
    return sum;
}

int RunningTasks::shown() const {
    if (running(chosen_)) {
        return chosen_;
    }
    for (int task = 0; task < started(); ++task) {
        if (!tasks_[static_cast<std::size_t>(task)].ended) {
            return task;
        }
    }
    return -1;
}

bool RunningTasks::select(int task) {
    if (!running(task)) {
        return false;
    }
    chosen_ = task;
    return true;
}

} // namespace movara
