#pragma once
// The tasks of a run that converts several at once: which ones the engine has
// started (in queue order, as many at a time as it was told, the next one as each
// ends), how far each has come, which have ended, and the one the progress window
// shows. Logic only; GUI thread.

#include <cstdint>
#include <optional>
#include <vector>

namespace movara {

class RunningTasks {
public:
    // A new start of the engine with `task_count` tasks, `simultaneous` at a time.
    void reset(int task_count, int simultaneous);

    // Task `task` reported; `percent` is what it has done, when its length is known.
    // A report is proof that the engine has started it.
    void progress(int task, std::optional<int> percent);
    // Task `task` has ended, however it ended; the engine starts the next one.
    void ended(int task);

    int count() const { return static_cast<int>(tasks_.size()); }
    int ended_count() const { return ended_; }
    bool running(int task) const;
    bool ended_at(int task) const;
    // The tasks under way, in queue order.
    std::vector<int> running() const;
    std::optional<int> percent(int task) const;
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
        std::optional<int> percent;
    };
    int started() const;

    std::vector<Task> tasks_;
    int simultaneous_ = 1;
    int ended_ = 0;
    int reported_ = 0; // one past the highest task that has reported
    int chosen_ = -1;
    bool anyPercent_ = false;
};

} // namespace movara
