#pragma once
// The conversion engine: a queue of tasks, each reading one or more input files and
// writing one output file, converted one after another on a worker thread of its own.
// A task's pictures are filtered and encoded on a further thread of the task (its
// picture thread), beside the worker that reads and decodes.
//
// Threads: every operation of Engine is called from one controlling thread (the GUI
// thread, or the command-line converter's main thread). The listener is called on
// the worker thread and the running task's picture thread, which may overlap; it
// copies what it needs and returns quickly.

#include "media/picture.h"
#include "media/task_options.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace movara::media {

// How one task ended, or (task_index -1) the end of all tasks. A task with neither
// finished nor exception was stopped: what it wrote is kept and closed properly, so
// the file plays up to where it stopped.
struct TTerminateInfo {
    int32_t task_index = -1;
    bool finished = false;  // the task ran to its end and its output is complete
    bool exception = false; // the task failed; its incomplete output has been removed
    std::string error_text; // what failed and for which file; empty when finished
    int32_t error_code = 0; // FFmpeg's code (negative) of the failure; 0 unless exception
};

enum class ThreadPriority { Idle, Lowest, Lower, Normal, Higher, Highest };

// Receives the engine's notifications. Every function runs on a thread of the engine
// (the worker, or for pictures the task's picture thread) and must not call
// Engine::stop(true) (it would wait for itself); other Engine calls made from here
// see the engine as working.
class EngineListener {
public:
    virtual ~EngineListener() = default;

    // Runs on the worker thread. About ten times a second while a task runs, and once
    // more when it ends. current_us: output time written so far; total_us: the
    // recording time when one is set, else what the inputs last; 0 when unknown.
    virtual void progress(int task_index, int64_t current_us, int64_t total_us) {
        (void)task_index, (void)current_us, (void)total_us;
    }

    // Runs on the task's picture thread. A few times a second while preview pictures
    // are on:
    // a copy of a frame just written, at the written size (bands included).
    virtual void preview(int task_index, const RgbPicture& picture) {
        (void)task_index, (void)picture;
    }

    // Runs on the task's picture thread, one thread for all pictures of a task, in
    // their order. Every decoded picture of an output whose frame_hook option is set,
    // at the source's size before crop and scale; changes made in place reach the
    // output.
    virtual void frame_hook(int task_index, const RgbPictureView& picture) {
        (void)task_index, (void)picture;
    }

    // Runs on the worker thread. Once per task that was started, in queue order, and
    // finally once with task_index -1 (finished unless the run was stopped).
    // working() turns false when that last call has returned; stop(true) on the
    // controlling thread waits for it.
    virtual void end(const TTerminateInfo& info) { (void)info; }
};

class Engine {
public:
    virtual ~Engine() = default; // stops the worker and waits for it

    // The receiver of the notifications; null for none. Refused (false) while working.
    virtual bool set_listener(EngineListener* listener) = 0;

    // Why the last refused operation was refused.
    virtual std::string last_error() const = 0;

    // Queues a task reading `input_file` (UTF-8; options.file_name wins when not
    // empty). Returns its index (0, 1, 2, ... in queue order), or -1 when the options
    // cannot be used (last_error says why). The file itself is opened when the task
    // runs.
    virtual int AddTask(const std::string& input_file, const InputOptions& options) = 0;

    // A further input of task `task_index`, read after the ones before it when the
    // output has the join option. False for an unknown task or one already started.
    virtual bool AddInputFile(int task_index, const std::string& input_file,
                              const InputOptions& options) = 0;

    // The output of task `task_index` (options.file_name wins when not empty). Checks
    // everything that can be checked before the run: false with last_error
    //   "Unknown format"                          no muxer by name or by extension
    //   "Unknown encoder 'name'"                  no encoder of that name and kind
    //   "Incorrect frame size"                    frame_size is not W x H
    //   "Incorrect aspect ratio specification."   aspect is neither a number nor N:M
    //   "Cannot join more than one output file."  a second output where one joins
    // and other texts for a bad frame rate, video tag, preset or option line.
    // A second call on a task without join replaces its output.
    virtual bool SetOutputFile(int task_index, const std::string& output_file,
                               const OutputOptions& options) = 0;

    // Drops a task; later tasks move up by one. Refused while working.
    virtual bool RemoveTask(int task_index) = 0;

    // Drops all tasks. Refused while working: "Cannot ClearTasks while working.".
    virtual bool ClearTasks() = 0;

    virtual int task_count() const = 0;

    // The output options given to SetOutputFile, with file_name filled in; nothing
    // for an unknown task or one without output.
    virtual std::optional<OutputOptions> output_options(int task_index) const = 0;

    // Starts converting all queued tasks in queue order on the worker thread. False
    // when already working or nothing is queued.
    virtual bool StartTask() = 0;

    // True from StartTask until the final end notification (task -1) has returned.
    virtual bool working() const = 0;

    // Suspends the task's threads within one frame's work; resume lets them go on.
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual bool paused() const = 0;
    // After pause: waits until every thread of the task is held, so that no
    // notification comes and nothing is written until resume or stop (or until it
    // has ended all tasks).
    // False when not paused, or when `timeout` passed first.
    virtual bool wait_paused(std::chrono::milliseconds timeout) = 0;

    // Ends the running task (its output is kept and closed) and starts no further
    // one. With wait, returns only after the worker has ended; no notification
    // follows after that.
    virtual void stop(bool wait) = 0;

    // Whether preview notifications are sent; may change at any time.
    virtual void set_preview(bool on) = 0;

    // Priority of the worker thread and every thread of a task (the picture thread,
    // the codecs' own threads). Normal leaves the threads as the system made them;
    // priorities above Normal need the privilege to raise them and are otherwise left
    // at Normal. Takes effect from the next task.
    virtual void set_thread_priority(ThreadPriority priority) = 0;
};

} // namespace movara::media
