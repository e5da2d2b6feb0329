#pragma once
// The flags by which the controlling thread steers the worker: stop, pause and the
// preview switch. Set from the controlling thread, read on the worker thread. The
// worker reports back when it is held by a pause and when it has ended, so the
// controlling thread can wait for the pause to take hold instead of guessing.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace movara::media {

class TaskControl {
public:
    void reset() {
        std::lock_guard lock(mutex_);
        stop_ = false;
        paused_ = false;
        held_ = false;
        ended_ = false;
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
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !paused_ || stop_; });
            held_ = false;
        }
        return !stop_;
    }

    // Worker thread: it has ended and will not reach a checkpoint again.
    void worker_ended() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    // Controlling thread: waits until a pause holds the worker (from then on it does
    // nothing until resumed or stopped) or the worker has ended. False when not
    // paused, on stop, or when `timeout` passed first.
    bool wait_held(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [this] { return held_ || ended_ || !paused_ || stop_; });
        return paused_ && !stop_ && (held_ || ended_);
    }

    std::atomic<bool> preview{false};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> paused_{false};
    bool held_ = false;  // the worker waits in checkpoint(); under mutex_
    bool ended_ = false; // the worker has ended; under mutex_
};

} // namespace movara::media
