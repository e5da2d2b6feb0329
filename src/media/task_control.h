#pragma once
// The flags by which the controlling thread steers the worker: stop, pause and the
// preview switch. Set from the controlling thread, read on the worker thread.

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace movara::media {

class TaskControl {
public:
    void reset() {
        std::lock_guard lock(mutex_);
        stop_ = false;
        paused_ = false;
    }
    void request_stop() {
        std::lock_guard lock(mutex_);
        stop_ = true;
        changed_.notify_all();
    }
    void set_paused(bool paused) {
        std::lock_guard lock(mutex_);
        paused_ = paused;
        changed_.notify_all();
    }
    bool paused() const { return paused_; }
    bool stop_requested() const { return stop_; }

    // Runs on the worker thread, between two frames' work: waits while paused.
    // False when the task is to stop.
    bool checkpoint() {
        if (paused_) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !paused_ || stop_; });
        }
        return !stop_;
    }

    std::atomic<bool> preview{false};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> paused_{false};
};

} // namespace movara::media
