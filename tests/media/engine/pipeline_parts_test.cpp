// The parts a task's threads are joined with: the bounded queue (order, capacity,
// close, abort, and which threads count as waiting), the pause that holds only when
// every thread of the task waits, and the frame stage that runs a stream's path on a
// thread of its own.

#include "media/engine/bounded_queue.h"
#include "media/engine/frame_stage.h"
#include "media/engine/task_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace movara::media {
namespace {

using namespace std::chrono_literals;

// A guard against a hang, not a measure: every wait here ends on an event.
constexpr auto kHang = 60s;

// Counts the threads that wait on a queue and lets a test wait for a count.
class CountingObserver final : public QuietObserver {
public:
    void quiet_begin(int threads) override {
        std::lock_guard lock(mutex_);
        quiet_ += threads;
        changed_.notify_all();
    }
    void quiet_end(int threads) override {
        std::lock_guard lock(mutex_);
        quiet_ -= threads;
        changed_.notify_all();
    }
    bool wait_quiet(int threads) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kHang, [&] { return quiet_ == threads; });
    }
    int quiet() const {
        std::lock_guard lock(mutex_);
        return quiet_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int quiet_ = 0;
};

TEST(BoundedQueue, KeepsOrderAndTakesMoveOnlyItems) {
    BoundedQueue<std::unique_ptr<int>> queue(3);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(queue.push(std::make_unique<int>(i)));
    }
    EXPECT_EQ(queue.size(), 3u);
    for (int i = 1; i <= 3; ++i) {
        auto item = queue.pop();
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(**item, i);
    }
    EXPECT_EQ(queue.size(), 0u);
}

TEST(BoundedQueue, AFullQueueHoldsTheProducerUntilAnItemIsTaken) {
    CountingObserver observer;
    BoundedQueue<int> queue(2, &observer);
    ASSERT_TRUE(queue.push(1));
    ASSERT_TRUE(queue.push(2));
    auto third = std::async(std::launch::async, [&] { return queue.push(3); });
    ASSERT_TRUE(observer.wait_quiet(1)) << "the producer never waited";
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue.pop(), 1);
    ASSERT_EQ(third.wait_for(kHang), std::future_status::ready);
    EXPECT_TRUE(third.get());
    EXPECT_EQ(observer.quiet(), 0);
    EXPECT_EQ(queue.pop(), 2);
    EXPECT_EQ(queue.pop(), 3);
}

TEST(BoundedQueue, AnEmptyQueueHoldsTheConsumerUntilAnItemComes) {
    CountingObserver observer;
    BoundedQueue<int> queue(2, &observer);
    auto taken = std::async(std::launch::async, [&] { return queue.pop(); });
    ASSERT_TRUE(observer.wait_quiet(1)) << "the consumer never waited";
    ASSERT_TRUE(queue.push(7));
    // The producer took the consumer's mark back as it woke it.
    EXPECT_EQ(observer.quiet(), 0);
    ASSERT_EQ(taken.wait_for(kHang), std::future_status::ready);
    EXPECT_EQ(taken.get(), 7);
}

TEST(BoundedQueue, CloseLetsTheConsumerTakeWhatIsQueuedThenEnds) {
    CountingObserver observer;
    BoundedQueue<int> queue(4, &observer);
    ASSERT_TRUE(queue.push(1));
    ASSERT_TRUE(queue.push(2));
    queue.close();
    EXPECT_FALSE(queue.push(3));
    EXPECT_EQ(queue.pop(), 1);
    EXPECT_EQ(queue.pop(), 2);
    EXPECT_FALSE(queue.pop().has_value());

    // A consumer already waiting is woken by the close.
    BoundedQueue<int> empty(4, &observer);
    auto taken = std::async(std::launch::async, [&] { return empty.pop(); });
    ASSERT_TRUE(observer.wait_quiet(1));
    empty.close();
    ASSERT_EQ(taken.wait_for(kHang), std::future_status::ready);
    EXPECT_FALSE(taken.get().has_value());
    EXPECT_EQ(observer.quiet(), 0);
}

TEST(BoundedQueue, AbortReleasesTheQueuedItemsAndAWaitingProducer) {
    CountingObserver observer;
    BoundedQueue<std::shared_ptr<int>> queue(2, &observer);
    auto item = std::make_shared<int>(1);
    ASSERT_TRUE(queue.push(item));
    ASSERT_TRUE(queue.push(item));
    auto blocked = std::async(std::launch::async, [&] { return queue.push(item); });
    ASSERT_TRUE(observer.wait_quiet(1));
    queue.abort();
    ASSERT_EQ(blocked.wait_for(kHang), std::future_status::ready);
    EXPECT_FALSE(blocked.get());
    EXPECT_EQ(item.use_count(), 1) << "the queue still holds what it dropped";
    EXPECT_FALSE(queue.pop().has_value());
    EXPECT_FALSE(queue.push(item));
    EXPECT_TRUE(queue.aborted());
    EXPECT_EQ(observer.quiet(), 0);
}

TEST(TaskControlHold, HoldsOnlyOnceEveryThreadOfTheTaskWaits) {
    TaskControl control;
    control.reset();
    control.thread_started(); // a second thread beside the worker
    BoundedQueue<int> queue(2, &control);
    control.set_paused(true);

    std::atomic<bool> taken{false};
    std::atomic<int> worker_checkpoints{0};
    // The worker hands an item over and then comes to a checkpoint; the second thread
    // waits for the item, takes it and comes to a checkpoint as well. The stop at the
    // end releases both.
    std::thread second([&] {
        EXPECT_EQ(queue.pop(), 5);
        taken = true;
        EXPECT_FALSE(control.checkpoint());
        control.thread_ended();
    });
    std::thread worker([&] {
        EXPECT_TRUE(queue.push(5));
        ++worker_checkpoints;
        EXPECT_FALSE(control.checkpoint());
    });
    ASSERT_TRUE(control.wait_held(kHang));
    // Held means both wait at their checkpoints: the item handed over has been taken.
    EXPECT_TRUE(taken);
    EXPECT_EQ(worker_checkpoints, 1);
    control.request_stop();
    EXPECT_FALSE(control.wait_held(0ms)) << "a stopped task is not held";
    second.join();
    worker.join();
}

TEST(TaskControlHold, AThreadAtWorkKeepsThePauseFromHolding) {
    TaskControl control;
    control.reset();
    control.thread_started();
    control.set_paused(true);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The worker waits at its checkpoint; the second thread is busy and does not.
    std::thread worker([&] { EXPECT_TRUE(control.checkpoint()); });
    std::thread busy([&] {
        released.wait();
        EXPECT_TRUE(control.checkpoint());
        control.thread_ended();
    });
    EXPECT_FALSE(control.wait_held(50ms));
    release.set_value();
    ASSERT_TRUE(control.wait_held(kHang));
    control.set_paused(false);
    worker.join();
    busy.join();
    EXPECT_FALSE(control.wait_held(0ms)) << "not paused any more";
}

// What a stage did, in order, and on which threads.
struct StageRecord {
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
    void add(const std::string& event) {
        std::lock_guard lock(mutex);
        events.push_back(event);
        threads.push_back(std::this_thread::get_id());
    }
};

ff::Frame frame_at(int64_t pts) {
    ff::Frame frame = ff::make_frame();
    frame->pts = pts;
    return frame;
}

TEST(FrameStage, HandsFramesMarksAndTheEndOnInOrderOnOneThread) {
    TaskControl control;
    control.reset();
    FrameStage stage(control, 2, "test-stage");
    StageRecord record;
    FrameStage::Work work;
    work.take = [&](AVFrame* f) {
        record.add("f" + std::to_string(f->pts));
        return Status{};
    };
    work.mark = [&](int64_t v) {
        record.add("m" + std::to_string(v));
        return Status{};
    };
    work.finish = [&](int64_t v) {
        record.add("e" + std::to_string(v));
        return Status{};
    };
    ASSERT_TRUE(stage.start(std::move(work)));
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) {
        ff::Frame f = frame_at(i);
        ASSERT_TRUE(stage.push(f.get()));
        EXPECT_EQ(f->pts, AV_NOPTS_VALUE) << "the stage takes the frame's references";
        expected.push_back("f" + std::to_string(i));
        if (i % 3 == 0) {
            ASSERT_TRUE(stage.mark(100 + i));
            expected.push_back("m" + std::to_string(100 + i));
        }
    }
    ASSERT_TRUE(stage.sync());
    {
        std::lock_guard lock(record.mutex);
        EXPECT_EQ(record.events, expected) << "sync returned before the stage caught up";
    }
    ASSERT_TRUE(stage.finish(42));
    expected.push_back("e42");
    EXPECT_EQ(record.events, expected);
    ASSERT_FALSE(record.threads.empty());
    for (auto id : record.threads) {
        EXPECT_EQ(id, record.threads.front());
    }
    EXPECT_NE(record.threads.front(), std::this_thread::get_id());
}

struct StageFailureCase {
    std::string name;
    bool throws;
    std::string message;
};

void PrintTo(const StageFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameStageFailure : public ::testing::TestWithParam<StageFailureCase> {};

TEST_P(FrameStageFailure, EndsTheStageAndReachesTheProducerWithItsReason) {
    const StageFailureCase& c = GetParam();
    TaskControl control;
    control.reset();
    FrameStage stage(control, 2, "test-stage");
    std::atomic<int> taken{0};
    std::atomic<bool> finished{false};
    FrameStage::Work work;
    work.context = "converting 'out.avi'";
    work.take = [&](AVFrame*) -> Status {
        if (++taken == 4) {
            if (c.throws) {
                throw std::runtime_error("effect broke");
            }
            return Failure{AVERROR(EIO), "Cannot encode a picture"};
        }
        return {};
    };
    work.finish = [&](int64_t) {
        finished = true;
        return Status{};
    };
    ASSERT_TRUE(stage.start(std::move(work)));
    // Far more frames than the queue holds: the producer must learn of the failure.
    Status pushed;
    for (int i = 0; i < 50 && pushed; ++i) {
        ff::Frame f = frame_at(i);
        pushed = stage.push(f.get());
    }
    ASSERT_FALSE(pushed) << "the producer never heard of the failure";
    EXPECT_EQ(pushed.failure().message, c.message);
    Status ended = stage.finish(0);
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.failure().message, c.message);
    EXPECT_EQ(taken, 4) << "frames were taken after the failure";
    EXPECT_FALSE(finished) << "a failed stream was finished";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FrameStageFailure,
    ::testing::Values(StageFailureCase{"Failure", false, "Cannot encode a picture"},
                      StageFailureCase{"Exception", true,
                                       "Internal error converting 'out.avi': effect broke"}),
    [](const auto& row) { return row.param.name; });

TEST(FrameStage, AbortDropsWhatIsQueuedWithoutFinishingAndReleasesIt) {
    TaskControl control;
    control.reset();
    FrameStage stage(control, 2, "test-stage");
    std::atomic<int> taken{0};
    std::atomic<bool> finished{false};
    FrameStage::Work work;
    // Every frame waits at a checkpoint, as the picture thread's do.
    work.take = [&](AVFrame*) {
        ++taken;
        return control.checkpoint() ? Status{} : Status{Failure{AVERROR_EXIT, "Stopped"}};
    };
    work.finish = [&](int64_t) {
        finished = true;
        return Status{};
    };
    ASSERT_TRUE(stage.start(std::move(work)));

    // Frames that share one buffer: its count of references tells whether the stage
    // let go of every frame.
    AVBufferRef* buffer = av_buffer_alloc(64);
    ASSERT_NE(buffer, nullptr);
    auto frame_on_buffer = [&] {
        ff::Frame f = frame_at(0);
        f->buf[0] = av_buffer_ref(buffer);
        f->data[0] = buffer->data;
        return f;
    };
    control.set_paused(true);
    for (int i = 0; i < 3; ++i) { // one held at the checkpoint, two queued
        ff::Frame f = frame_on_buffer();
        ASSERT_TRUE(stage.push(f.get()));
    }
    // Once the worker waits for the aborted stage and the stage waits at its
    // checkpoint, the pause holds; resumed, the stage finds its queue dropped.
    std::thread resumer([&] {
        EXPECT_TRUE(control.wait_held(kHang));
        control.set_paused(false);
    });
    stage.abort();
    resumer.join();
    EXPECT_EQ(taken, 1);
    EXPECT_FALSE(finished);
    EXPECT_EQ(av_buffer_get_ref_count(buffer), 1);
    av_buffer_unref(&buffer);
    // Ended: a later call gets the stage's result and does not wait.
    ff::Frame late = frame_at(9);
    EXPECT_FALSE(stage.push(late.get()));
}

} // namespace
} // namespace movara::media
