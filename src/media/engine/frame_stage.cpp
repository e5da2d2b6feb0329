/*
 * Carries frames, marks and sync requests from the worker to a second thread through queue_, and
 * brings answers back through replies_. The calls that queue something go through send(), and
 * run() hands the items to the Work functions one at a time until the end item, a failure or an
 * abort. The outcome is kept in result_, which wait_end() returns once the thread is joined, so
 * later calls get the same answer.
 */
#include "media/engine/frame_stage.h"

#include <pthread.h>

#include <exception>
#include <system_error>

namespace movara::media {

namespace {

// Set once at the top of run(). EngineImpl::join_worker() asks for it, because a stage thread that
// joined the worker would wait for a thread that waits for it.
thread_local bool t_stage_thread = false;

Failure stopped() {
    return Failure{AVERROR_EXIT, "Stopped"};
}

} // namespace

FrameStage::FrameStage(TaskControl& control, size_t capacity, std::string name)
    : control_(control), name_(std::move(name)), queue_(capacity, &control),
      // Room for every answer the worker may not wait for: at most one to sync() and
      // the final one.
      replies_(2, &control) {}

FrameStage::~FrameStage() {
    abort();
}

Status FrameStage::start(Work work) {
    work_ = std::move(work);
    // Counted before the thread exists, so that its own thread_ended() cannot come first; the
    // catch below takes the count back when no thread was made.
    control_.thread_started();
    try {
        thread_ = std::thread(&FrameStage::run, this);
        started_ = true;
    } catch (const std::system_error& e) {
        control_.thread_ended();
        return Failure{AVERROR(EAGAIN),
                       std::string("Cannot start a thread of the task: ") + e.what()};
    }
    return {};
}

bool FrameStage::on_stage_thread() {
    return t_stage_thread;
}

void FrameStage::run() {
    t_stage_thread = true;
    pthread_setname_np(pthread_self(), name_.c_str());
    Status result;
    try {
        for (;;) {
            std::optional<Item> item = queue_.pop();
            if (!item) {
                result = stopped(); // aborted: the stream is not finished
                break;
            }
            const bool end = item->kind == Kind::End;
            result = handle(*item);
            // The end item leaves the loop even when finish succeeded, and any failed item leaves
            // it with the rest of the queue unhandled.
            if (!result || end) {
                break;
            }
        }
    } catch (const std::exception& e) {
        // An exception that left the thread function would end the program, so it becomes the
        // stage's result instead.
        result = Failure{AVERROR_BUG, "Internal error " + work_.context + ": " + e.what()};
    } catch (...) {
        result = Failure{AVERROR_BUG, "Internal error " + work_.context};
    }
    result_ = result;
    // The worker may wait to queue more: nothing more is taken.
    queue_.abort();
    // Pushed after result_ is set, and last of all replies, so a worker waiting in sync() or
    // wait_end() is released however the stage ended.
    replies_.push(Reply{true, result});
    replies_.close();
    control_.thread_ended();
}

Status FrameStage::handle(Item& item) {
    switch (item.kind) {
    case Kind::Frame:
        return work_.take(item.frame.get());
    case Kind::Mark:
        return work_.mark ? work_.mark(item.value) : Status{};
    case Kind::Sync:
        // Items are handled in order, so reaching this one proves that everything queued before it
        // is done.
        replies_.push(Reply{false, {}});
        return {};
    case Kind::End:
        return work_.finish ? work_.finish(item.value) : Status{};
    }
    return {};
}

Status FrameStage::send(Item item) {
    // No joinable thread means either that the stage never ran or that it was joined already; in
    // the second case its kept result is the answer.
    if (!thread_.joinable()) {
        return started_ ? result_
                        : Failure{AVERROR_BUG, "A stage of the task was used before it started"};
    }
    if (queue_.push(std::move(item))) {
        return {};
    }
    // A refused push means that the queue was aborted, so the stage is ending and its result gives
    // the reason.
    return wait_end();
}

Status FrameStage::push(AVFrame* frame) {
    Item item;
    item.frame = ff::make_frame();
    if (!item.frame) {
        return Failure{AVERROR(ENOMEM), "No memory left to pass a frame on"};
    }
    // Moves the references and leaves the caller's frame blank, ready for reuse, even if send()
    // then fails.
    av_frame_move_ref(item.frame.get(), frame);
    return send(std::move(item));
}

Status FrameStage::mark(int64_t value) {
    Item item;
    item.kind = Kind::Mark;
    item.value = value;
    return send(std::move(item));
}

Status FrameStage::sync() {
    Item item;
    item.kind = Kind::Sync;
    if (Status sent = send(std::move(item)); !sent) {
        return sent;
    }
    std::optional<Reply> reply = replies_.pop();
    if (!reply || reply->final) {
        // The stage ended before it came to the sync.
        return wait_end();
    }
    return reply->status;
}

Status FrameStage::finish(int64_t value) {
    Item item;
    item.kind = Kind::End;
    item.value = value;
    if (Status sent = send(std::move(item)); !sent) {
        return sent;
    }
    return wait_end();
}

void FrameStage::abort() {
    // Comes before the wait: a stage idle in pop() would otherwise never wake and the join would
    // not return. A second abort finds the thread joined and returns at once.
    queue_.abort();
    if (started()) {
        (void)wait_end();
    }
}

Status FrameStage::wait_end() {
    if (!thread_.joinable()) {
        return result_;
    }
    // Waiting on the queue rather than in join(): the worker counts as quiet while
    // the stage may still be held by a pause.
    for (;;) {
        // A reply to an earlier sync may still lie in front of the final one and is passed over.
        std::optional<Reply> reply = replies_.pop();
        if (!reply || reply->final) {
            break;
        }
    }
    thread_.join();
    return result_;
}

} // namespace movara::media
