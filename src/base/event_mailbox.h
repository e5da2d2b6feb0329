#pragma once
// A queue of notifications from worker threads to the thread that owns them: the
// workers only copy what they report into it and wake the owner; the owner drains it
// in order. One kind of event, a picture, is dropped while the one before it has not
// been drawn yet, so a slow window never piles pictures up.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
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

    // Any thread: queues the picture `make()` builds, unless the last one queued has
    // not been drawn yet. `make` runs only when the picture is taken.
    template <typename Make> void push_picture(Make&& make) {
        {
            std::lock_guard lock(mutex_);
            if (picture_pending_) {
                return;
            }
            picture_pending_ = true;
        }
        push(make());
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
                event = std::move(events_.front());
                events_.pop_front();
            }
            handle(event);
        }
    }

    // Owner's thread: the last picture handed out was drawn (or thrown away), so the
    // next one may be queued.
    void picture_drawn() {
        std::lock_guard lock(mutex_);
        picture_pending_ = false;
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
        events_.clear();
        picture_pending_ = false;
    }

private:
    std::function<void()> wake_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<Event> events_;
    bool picture_pending_ = false; // queued or handed out and not yet drawn
};

} // namespace movara
