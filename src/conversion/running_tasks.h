#pragma once
// The tasks of a run that converts several at once: which ones the engine has
// started (in queue order, as many at a time as it was told, the next one as each
// ends), how far each has come, which have ended, and the one the progress window
// shows. Logic only; GUI thread.

#include <cstdint>
#include <optional>
#include <vector>

namespace movara {

// How a task ended, as its row tells it until another file takes its place.
enum class TaskEnd { Converted, Failed, Stopped };

class RunningTasks {
public:
    // A new start of the engine with `task_count` tasks, `simultaneous` at a time.
    void reset(int task_count, int simultaneous);

    // Task `task` reported; `percent` is what it has done, when its length is known.
    // A report is proof that the engine has started it.
    void progress(int task, std::optional<int> percent);
    // Task `task` has ended, as `how` says; the engine starts the next one.
    void ended(int task, TaskEnd how = TaskEnd::Converted);

    int count() const { return static_cast<int>(tasks_.size()); }
    // How many run at once, never more than there are tasks.
    int simultaneous() const { return simultaneous_ < count() ? simultaneous_ : count(); }
    int ended_count() const { return ended_; }
    bool running(int task) const;
    bool ended_at(int task) const;
    // The tasks under way, in queue order.
    std::vector<int> running() const;
    std::optional<int> percent(int task) const;
    // Up to `n` of the ended tasks, the one that ended last first.
    std::vector<int> last_ended(int n) const;
    // How an ended task ended; nothing while it has not.
    std::optional<TaskEnd> end_of(int task) const;
    // Some task has reported how far it has come.
    bool any_percent() const { return anyPercent_; }
    // Every ended task counted whole, every running one as far as it has come.
    int64_t percent_sum() const;

    // The task the window shows: the one chosen while it runs, else the first under
    // way; -1 when none is.
    int shown() const;
    // The user chose `task`; refused (false) unless it runs.
    bool select(int task);

private:
    struct Task {
        bool ended = false;
        TaskEnd how = TaskEnd::Converted;
        std::optional<int> percent;
    };
    int started() const;

    std::vector<Task> tasks_;
    std::vector<int> endOrder_; // the ended tasks as they ended
    int simultaneous_ = 1;
    int ended_ = 0;
    int reported_ = 0; // one past the highest task that has reported
    int chosen_ = -1;
    bool anyPercent_ = false;
};

} // namespace movara
