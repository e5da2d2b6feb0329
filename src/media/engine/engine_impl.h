#pragma once
#include "media/engine.h"
#include "media/engine/queued_task.h"
#include "media/engine/task_control.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace movara::media {

class EngineImpl final : public Engine {
public:
    EngineImpl();
    ~EngineImpl() override;

    bool set_listener(EngineListener* listener) override;
    std::string last_error() const override;
    int AddTask(const std::string& input_file, const InputOptions& options) override;
    bool AddInputFile(int task_index, const std::string& input_file,
                      const InputOptions& options) override;
    bool SetOutputFile(int task_index, const std::string& output_file,
                       const OutputOptions& options) override;
    bool RemoveTask(int task_index) override;
    bool ClearTasks() override;
    int task_count() const override;
    std::optional<OutputOptions> output_options(int task_index) const override;
    bool StartTask() override;
    bool working() const override { return working_; }
    void pause() override;
    void resume() override;
    bool paused() const override { return control_.paused(); }
    bool wait_paused(std::chrono::milliseconds timeout) override {
        return control_.wait_held(timeout);
    }
    void stop(bool wait) override;
    void set_preview(bool on) override { control_.preview = on; }
    void set_thread_priority(ThreadPriority priority) override { priority_ = priority; }

private:
    // Runs on the worker thread.
    void work();
    // Runs on the worker thread.
    void notify_end(const TTerminateInfo& info);
    bool fail(const std::string& error);
    // Whether task `task_index` exists and has not been taken by the worker; sets
    // the error otherwise. Called with mutex_ held.
    bool can_change(int task_index, const char* operation);
    void join_worker();

    // Guards tasks_ and taken_, which the worker reads while the controlling thread
    // may still queue tasks behind the running one.
    mutable std::mutex mutex_;
    std::vector<QueuedTask> tasks_;
    int taken_ = -1; // the highest task index the worker has started

    std::thread worker_;
    std::atomic<bool> working_{false};
    TaskControl control_;
    std::atomic<ThreadPriority> priority_{ThreadPriority::Normal};
    EngineListener* listener_ = nullptr;
    std::string last_error_;
};

} // namespace movara::media
