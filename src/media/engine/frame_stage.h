#pragma once
// One stage of a task's pipeline on a thread of its own: decoded frames come in from
// the worker through a bounded queue and are handed on in order to the stream's path
// (its filters, its encoder and the muxer), so that the worker reads and decodes the
// next ones meanwhile. Marks (a point on the output's time line) travel in the same
// queue, in order with the frames; the end of the stream finishes the path on the
// stage's thread. A failure of the path ends the stage: the worker learns it at its
// next call here and gets its reason.
//
// Every call but the constructor and the destructor comes from the worker, the one
// producer.

#include "media/engine/bounded_queue.h"
#include "media/engine/task_control.h"
#include "media/ff/ff_handles.h"
#include "media/result.h"

#include <functional>
#include <string>
#include <thread>

namespace movara::media {

class FrameStage {
public:
    // What the stage does on its thread. `take` gets each frame (unreferenced
    // afterwards); `mark` each mark; `finish` the end of the stream with the value
    // given to finish(). A failure of any ends the stage.
    struct Work {
        // "converting 'file'": what an exception on the stage's thread interrupted.
        std::string context;
        std::function<Status(AVFrame*)> take;
        std::function<Status(int64_t)> mark;
        std::function<Status(int64_t)> finish;
    };

    // `name` is the thread's name as the system shows it (at most 15 characters).
    FrameStage(TaskControl& control, size_t capacity, std::string name);
    ~FrameStage(); // abort()
    FrameStage(const FrameStage&) = delete;
    FrameStage& operator=(const FrameStage&) = delete;

    // Whether the calling thread is the thread of a stage.
    static bool on_stage_thread();

    // Starts the thread; it inherits the worker's priority.
    Status start(Work work);
    bool started() const { return started_; }

    // Queues a frame, taking its references; waits while the queue is full. When the
    // stage has ended (failed or aborted) nothing is queued and the stage's result
    // comes back: a failure, or "Stopped" after abort().
    Status push(AVFrame* frame);
    Status mark(int64_t value);
    // Waits until the stage has handled everything queued before.
    Status sync();
    // Ends the stream, waits until the stage has finished it and its thread has
    // ended, and tells how it went.
    Status finish(int64_t value);
    // Drops what is queued and ends the thread without finishing the stream (a stop,
    // or a failure elsewhere). Harmless when not started or already ended.
    void abort();

private:
    enum class Kind { Frame, Mark, Sync, End };
    struct Item {
        Kind kind = Kind::Frame;
        ff::Frame frame;
        int64_t value = 0;
    };
    // The stage's answers to sync() (not final) and its result (final).
    struct Reply {
        bool final = false;
        Status status;
    };

    void run();
    Status handle(Item& item);
    Status send(Item item);
    // Waits for the final reply and the thread's end; the stage's result.
    Status wait_end();

    TaskControl& control_;
    const std::string name_;
    Work work_;
    BoundedQueue<Item> queue_;
    BoundedQueue<Reply> replies_;
    std::thread thread_;
    bool started_ = false;
    Status result_; // the thread's; read after it has ended
};

} // namespace movara::media
