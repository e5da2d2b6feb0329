#pragma once
// The flags by which the controlling thread steers the worker: stop, pause and the
// preview switch. Set from the controlling thread, read on the task's threads. They
// report back when they wait, so that the controlling thread can wait for a pause to
// take hold instead of guessing: a task is held once every one of its threads either
// waits at a checkpoint or waits on a queue for another (BoundedQueue tells), since
// nothing can then move until the pause ends. The worker itself counts as one thread;
// every further thread of a task is counted from thread_started() to thread_ended().

#include "media/engine/bounded_queue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace movara::media {

class TaskControl final : public QuietObserver {
public:
    void reset() {
        std::lock_guard lock(mutex_);
        stop_ = false;
        paused_ = false;
        ended_ = false;
        threads_ = 1;
        quiet_ = 0;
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

    // Runs on any thread of the task, between two frames' or packets' work: waits
    // while paused. False when the task is to stop.
    bool checkpoint() {
        if (paused_) {
            std::unique_lock lock(mutex_);
            ++quiet_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !paused_ || stop_; });
            --quiet_;
        }
        return !stop_;
    }

    // The worker, before it starts a further thread of the task, and that thread as
    // its very last step.
    void thread_started() {
        std::lock_guard lock(mutex_);
        ++threads_;
    }
    void thread_ended() {
        std::lock_guard lock(mutex_);
        --threads_;
        changed_.notify_all();
    }

    // QuietObserver: threads of the task wait on a queue.
    void quiet_begin(int threads) override {
        std::lock_guard lock(mutex_);
        quiet_ += threads;
        changed_.notify_all();
    }
    void quiet_end(int threads) override {
        std::lock_guard lock(mutex_);
        quiet_ -= threads;
    }

    // Worker thread: it has ended and will not reach a checkpoint again.
    void worker_ended() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    // Controlling thread: waits until a pause holds every thread of the task (from
    // then on none does anything until resumed or stopped) or the worker has ended.
    // False when not paused, on stop, or when `timeout` passed first.
    bool wait_held(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        auto held = [this] { return quiet_ >= threads_ || ended_; };
        changed_.wait_for(lock, timeout, [&] { return held() || !paused_ || stop_; });
        return paused_ && !stop_ && held();
    }

    std::atomic<bool> preview{false};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> paused_{false};
    bool ended_ = false; // the worker has ended; under mutex_
    int threads_ = 1;    // threads of the running task; under mutex_
    int quiet_ = 0;      // of them, those waiting at a checkpoint or on a queue; under mutex_
};

} // namespace movara::media
