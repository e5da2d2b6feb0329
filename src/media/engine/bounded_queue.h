#pragma once
// A queue of at most `capacity` items between the threads of a task: a producer that
// waits while it is full, a consumer that waits while it is empty, close() for the
// end of the stream (what is queued is still taken) and abort() for an end without
// it (everything queued is dropped, every waiting and later call gives up).
//
// A thread that waits here tells the QuietObserver, and the thread that wakes it
// takes the mark back on its behalf, under the queue's lock: so the observer never
// counts a thread as waiting that has already been given something to do, and can
// tell when every thread of a task waits (a pause has taken hold).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace movara::media {

class QuietObserver {
public:
    virtual ~QuietObserver() = default;
    // `threads` threads begin or stop waiting on one another.
    virtual void quiet_begin(int threads) = 0;
    virtual void quiet_end(int threads) = 0;
};

template <typename T> class BoundedQueue {
public:
    explicit BoundedQueue(size_t capacity, QuietObserver* observer = nullptr)
        : capacity_(capacity > 0 ? capacity : 1), observer_(observer) {}
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    // Producer: appends `item`, waiting while the queue is full. False (the item is
    // dropped) once the queue is closed or aborted.
    bool push(T item) {
        std::unique_lock lock(mutex_);
        while (items_.size() >= capacity_ && !closed_ && !aborted_) {
            wait(lock, producers_);
        }
        if (closed_ || aborted_) {
            return false;
        }
        items_.push_back(std::move(item));
        wake(consumers_);
        return true;
    }

    // Consumer: the oldest item, waiting while the queue is empty. Nothing once the
    // queue is aborted, or closed with nothing left in it.
    std::optional<T> pop() {
        std::unique_lock lock(mutex_);
        while (items_.empty() && !closed_ && !aborted_) {
            wait(lock, consumers_);
        }
        if (aborted_ || items_.empty()) {
            return std::nullopt;
        }
        std::optional<T> item(std::move(items_.front()));
        items_.pop_front();
        wake(producers_);
        return item;
    }

    // Producer: nothing more comes; the consumer still takes what is queued.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        wake(producers_);
        wake(consumers_);
    }

    // Any thread: drops what is queued; every waiting and later call gives up.
    void abort() {
        std::deque<T> dropped;
        {
            std::lock_guard lock(mutex_);
            aborted_ = true;
            dropped.swap(items_);
            wake(producers_);
            wake(consumers_);
        }
        // The items are released outside the lock: they may own large buffers.
    }

    bool aborted() const {
        std::lock_guard lock(mutex_);
        return aborted_;
    }
    size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }
    size_t capacity() const { return capacity_; }

private:
    // The threads of one side (producers or consumers) that wait and have not been
    // woken yet; `generation` moves on at every wake-up, so that a spurious one is
    // told apart and the thread stays counted as waiting.
    struct Side {
        int waiting = 0;
        unsigned generation = 0;
    };

    // Called with the lock held.
    void wait(std::unique_lock<std::mutex>& lock, Side& side) {
        const unsigned generation = side.generation;
        ++side.waiting;
        if (observer_ != nullptr) {
            observer_->quiet_begin(1);
        }
        changed_.wait(lock, [&] { return side.generation != generation; });
    }

    // Called with the lock held: wakes every waiting thread of one side, taking their
    // marks back for them.
    void wake(Side& side) {
        if (side.waiting > 0) {
            if (observer_ != nullptr) {
                observer_->quiet_end(side.waiting);
            }
            side.waiting = 0;
            ++side.generation;
            changed_.notify_all();
        }
    }

    const size_t capacity_;
    QuietObserver* const observer_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<T> items_;
    Side producers_;
    Side consumers_;
    bool closed_ = false;
    bool aborted_ = false;
};

} // namespace movara::media
