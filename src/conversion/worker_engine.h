#pragma once
// The conversion engine of the program and movara-convert: the queue is kept here as
// plain data, and each task is converted by a worker process of its own (movara-convert
// --worker), up to set_simultaneous() at once; while all of them are busy and tasks
// wait, one more worker is started ahead and loads the media layer, so that the next
// task does not wait for that. A crashing encoder or a damaged file
// then ends only its worker: the task gets its end with the reason and the run goes on;
// and no encoder's memory is ever ours.
//
// Tasks and outputs are checked when they are queued by an in-process engine of the
// media layer that never runs (the `checker`), so that refusals and last_error() are
// exactly the media layer's.
//
// Threads: the operations are called from one controlling thread, as Engine says. A run
// thread starts the workers in queue order; one reader thread per worker calls the
// listener (progress, preview pictures, the task's end) and the run thread calls it
// with the final end (task -1). The listener is never called on the controlling
// thread, and never with frame_hook: the effects run inside the worker, from what
// set_effects_source() gives for each task.

#include "conversion/worker_protocol.h"
#include "media/engine.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace movara {

namespace media {
class MediaApi;
}

class ChildProcess;

// The end of a task whose worker died without saying how the task ended.
inline constexpr const char* kWorkerStoppedText = "the converter stopped unexpectedly on this file";

class WorkerEngine final : public media::Engine {
public:
    // `worker_program`: movara-convert, started with --worker for each task.
    WorkerEngine(std::string worker_program, std::unique_ptr<media::Engine> checker);
    ~WorkerEngine() override; // stops every worker and waits for them

    WorkerEngine(const WorkerEngine&) = delete;
    WorkerEngine& operator=(const WorkerEngine&) = delete;

    // How many workers may convert at once (at least 1; 1 by default). Takes effect at
    // the next StartTask.
    void set_simultaneous(int n);
    int simultaneous() const { return simultaneous_; }

    // What the frame hook of task `index` applies; asked on the run thread as the task's
    // worker starts (for a task whose output has the frame_hook option). Set while not
    // working.
    using EffectsSource = std::function<std::optional<worker::WorkerEffects>(int index)>;
    void set_effects_source(EffectsSource source) { effects_ = std::move(source); }

    // The process id of the worker converting task `index`, 0 when none does.
    int worker_pid(int index) const;

    bool set_listener(media::EngineListener* listener) override;
    std::string last_error() const override;
    int AddTask(const std::string& input_file, const media::InputOptions& options) override;
    bool AddInputFile(int task_index, const std::string& input_file,
                      const media::InputOptions& options) override;
    bool SetOutputFile(int task_index, const std::string& output_file,
                       const media::OutputOptions& options) override;
    bool RemoveTask(int task_index) override;
    bool ClearTasks() override;
    int task_count() const override;
    std::optional<media::OutputOptions> output_options(int task_index) const override;
    bool StartTask() override;
    bool working() const override { return working_; }
    void pause() override;
    void resume() override;
    bool paused() const override;
    bool wait_paused(std::chrono::milliseconds timeout) override;
    void stop(bool wait) override;
    void set_preview(bool on) override;
    void set_thread_priority(media::ThreadPriority priority) override { priority_ = priority; }

private:
    struct Slot;

    bool fail(const std::string& error);
    bool can_change(int task_index, const char* operation);
    // Run thread.
    void run();
    // Hands task `index` to `spare` when there is one, else to a worker started now.
    std::shared_ptr<Slot> start_worker(int index, std::unique_lock<std::mutex>& lock,
                                       std::unique_ptr<ChildProcess>& spare);
    // A worker's reader thread.
    void read_worker(const std::shared_ptr<Slot>& slot);
    void send_all(const std::string& frame);
    void notify_end(const media::TTerminateInfo& info);
    bool on_own_thread() const;
    void join_run();

    const std::string program_;
    const std::unique_ptr<media::Engine> checker_;
    media::EngineListener* listener_ = nullptr;
    EffectsSource effects_;
    std::string last_error_;
    std::atomic<int> simultaneous_{1};
    std::atomic<media::ThreadPriority> priority_{media::ThreadPriority::Normal};
    std::atomic<bool> preview_{false};
    std::atomic<bool> working_{false};

    // Guards everything below, which the run and reader threads share with the
    // controlling thread.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<worker::WorkerInput>> inputs_; // per task, as queued
    int taken_ = -1;                                       // the last task started
    int running_limit_ = 1;                                // simultaneous_ at StartTask
    bool paused_ = false;
    bool stop_ = false;
    std::vector<std::shared_ptr<Slot>> slots_; // the workers that have not ended
    bool starting_ = false; // a worker is being given its task, not in slots_ yet
    std::thread run_thread_;
};

// The worker of a program folder (`program_dir` ends with "/").
inline constexpr const char* kWorkerProgram = "movara-convert";

// The engine of the program in `program_dir`: its movara-convert as the worker, and
// the loaded media layer's engine as the checker.
std::unique_ptr<WorkerEngine> make_worker_engine(media::MediaApi& api,
                                                 const std::string& program_dir);

} // namespace movara
