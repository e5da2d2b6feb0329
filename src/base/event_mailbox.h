#pragma once
// A queue of notifications from worker threads to the thread that owns them: the
// workers only copy what they report into it and wake the owner; the owner drains it
// in order. One kind of event, a picture, is never more than one at a time: a newer
// picture takes the place of one still queued, and while one is handed out and not
// drawn yet, the newest waits beside the queue until it is. So a slow window never
// piles pictures up, and the last picture sent is always the last one drawn (after a
// seek while paused, the picture of the new place).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace movara {

template <typename Event> class EventMailbox {
public:
    explicit EventMailbox(std::function<void()> wake = {}) : wake_(std::move(wake)) {}

    // Any thread. `wake` runs on the thread that queued an event; it must only ask
    // the owner to call drain() soon (a queued call), never drain itself.
    void set_wake(std::function<void()> wake) {
        std::lock_guard lock(mutex_);
        wake_ = std::move(wake);
    }

    // Any thread.
    void push(Event event) {
        std::function<void()> wake;
        {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
            wake = wake_;
        }
        queued_.notify_all();
        if (wake) {
            wake();
        }
    }

    // Any thread: queues the picture `make()` builds, in place of a picture still
    // queued, or for later while the last one handed out is not drawn yet.
    template <typename Make> void push_picture(Make&& make) {
        Event picture = make();
        std::function<void()> wake;
        {
            std::lock_guard lock(mutex_);
            if (picture_queued_) {
                events_[static_cast<size_t>(picture_at_ - popped_)] = std::move(picture);
                return;
            }
            if (picture_out_) {
                waiting_picture_ = std::move(picture);
                return;
            }
            wake = queue_picture_locked(std::move(picture));
        }
        queued_.notify_all();
        if (wake) {
            wake();
        }
    }

    // Owner's thread: hands each queued event to `handle`, oldest first. Safe to
    // re-enter from inside `handle` (a nested event loop): events keep their order.
    void drain(const std::function<void(Event&)>& handle) {
        for (;;) {
            Event event;
            {
                std::lock_guard lock(mutex_);
                if (events_.empty()) {
                    return;
                }
                if (picture_queued_ && picture_at_ == popped_) {
                    picture_queued_ = false;
                    picture_out_ = true;
                }
                event = std::move(events_.front());
                events_.pop_front();
                ++popped_;
            }
            handle(event);
        }
    }

    // Owner's thread: the last picture handed out was drawn (or thrown away), so the
    // newest one that came meanwhile is queued now.
    void picture_drawn() {
        std::function<void()> wake;
        {
            std::lock_guard lock(mutex_);
            picture_out_ = false;
            if (!waiting_picture_) {
                return;
            }
            wake = queue_picture_locked(std::move(*waiting_picture_));
            waiting_picture_.reset();
        }
        queued_.notify_all();
        if (wake) {
            wake();
        }
    }

    // Owner's thread, for callers without an event loop: waits until an event is
    // queued or `timeout_ms` passed. True when something is queued.
    bool wait(int timeout_ms) {
        std::unique_lock lock(mutex_);
        return queued_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                [this] { return !events_.empty(); });
    }

    // Owner's thread: forgets everything queued.
    void clear() {
        std::lock_guard lock(mutex_);
        popped_ += events_.size();
        events_.clear();
        picture_queued_ = false;
        picture_out_ = false;
        waiting_picture_.reset();
    }

private:
    // mutex_ held: appends the picture; the wake to call once the lock is released.
    std::function<void()> queue_picture_locked(Event picture) {
        picture_queued_ = true;
        picture_at_ = popped_ + events_.size();
        events_.push_back(std::move(picture));
        return wake_;
    }

    std::function<void()> wake_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<Event> events_;
    uint64_t popped_ = 0;                  // events handed out (or cleared) so far
    bool picture_queued_ = false;          // a picture waits in events_, at picture_at_
    uint64_t picture_at_ = 0;              // its place, counted like popped_
    bool picture_out_ = false;             // a picture was handed out and is not drawn yet
    std::optional<Event> waiting_picture_; // the newest picture while one is out
};

} // namespace movara
