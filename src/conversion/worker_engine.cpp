/*
 * Converts each queued task in a child process, several at a time. An inner engine, the checker,
 * accepts or refuses tasks and keeps their output options, while inputs_ mirrors its queue by
 * index. StartTask launches run(), which fills slots through start_worker and gives each worker a
 * reader thread; the reader passes messages to the listener and, once its worker has ended, frees
 * the slot and wakes run(). mutex_ guards the slots, the inputs and the pause and stop flags, and
 * changed_ announces changes to them. Tasks can be removed only between runs.
 */
#include "conversion/worker_engine.h"

#include "media/media_api.h"
#include "platform/child_process.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace movara {

namespace {

// FFmpeg's AVERROR_EXTERNAL ("Generic error in an external library"): the code of a
// task whose worker died, since no FFmpeg call failed that could say more.
constexpr int32_t kExternalError = -static_cast<int32_t>(0x20545845);

// How long a stopped worker may take to close its file before it is killed.
constexpr auto kStopGrace = std::chrono::seconds(20);

// The engine whose run or reader thread this is, so that stop(true) from a listener
// does not wait for itself.
thread_local const WorkerEngine* own_engine = nullptr;

// The nonsense case comes first because read_worker kills such a worker itself, and the exit would
// then name only that signal, not the reason for it.
std::string how_it_ended(const ChildExit& exit, bool spoke_nonsense) {
    if (spoke_nonsense) {
        return "it sent a message that makes no sense";
    }
    if (exit.signalled) {
        const char* name = strsignal(exit.code);
        return "signal " + std::to_string(exit.code) +
               (name != nullptr ? std::string(", ") + name : std::string());
    }
    if (exit.exited) {
        return "exit status " + std::to_string(exit.code) + " before the end of the file";
    }
    return "it could not be waited for";
}

} // namespace

// Shared between slots_ and the worker's reader thread, so the child process object stays alive
// for the reader even after the slot is taken off the list.
struct WorkerEngine::Slot {
    int index = -1;
    std::string input;  // the first input, for the messages
    std::string output; // the file it writes
    std::unique_ptr<ChildProcess> child;
    bool held = false; // paused, and said so
};

WorkerEngine::WorkerEngine(std::string worker_program, std::unique_ptr<media::Engine> checker)
    : program_(std::move(worker_program)), checker_(std::move(checker)) {}

// Joins run(), which has joined the readers by then, so that no thread goes on using members that
// are being destroyed.
WorkerEngine::~WorkerEngine() {
    stop(true);
}

// Takes effect at the next StartTask, which copies it into running_limit_; a run under way keeps
// its limit.
void WorkerEngine::set_simultaneous(int n) {
    simultaneous_ = std::max(n, 1);
}

// Gives 0 when the task holds no slot: not started yet, or already ended.
int WorkerEngine::worker_pid(int index) const {
    std::lock_guard lock(mutex_);
    for (const auto& slot : slots_) {
        if (slot->index == index) {
            return static_cast<int>(slot->child->pid());
        }
    }
    return 0;
}

bool WorkerEngine::fail(const std::string& error) {
    last_error_ = error;
    return false;
}

std::string WorkerEngine::last_error() const {
    return last_error_;
}

bool WorkerEngine::set_listener(media::EngineListener* listener) {
    if (working_) {
        return fail("Cannot change the listener while working.");
    }
    listener_ = listener;
    return true;
}

// During a run, tasks beyond taken_ may still be changed: with taken_ at 2, task 3 is open and
// tasks 0 to 2 are refused.
bool WorkerEngine::can_change(int task_index, const char* operation) {
    std::lock_guard lock(mutex_);
    if (task_index < 0 || task_index >= static_cast<int>(inputs_.size())) {
        return fail(std::string(operation) + ": there is no task " + std::to_string(task_index));
    }
    if (working_ && task_index <= taken_) {
        return fail(std::string(operation) + ": task " + std::to_string(task_index) +
                    " has already been started");
    }
    return true;
}

// The checker judges first, and only an accepted task enters inputs_, which keeps the indices of
// both in step. run() reads the size of inputs_ afresh on each pass, so a task may also be added
// while it works.
int WorkerEngine::AddTask(const std::string& input_file, const media::InputOptions& options) {
    const int index = checker_->AddTask(input_file, options);
    if (index < 0) {
        fail(checker_->last_error());
        return -1;
    }
    std::lock_guard lock(mutex_);
    inputs_.push_back({{input_file, options}});
    return index;
}

bool WorkerEngine::AddInputFile(int task_index, const std::string& input_file,
                                const media::InputOptions& options) {
    if (!can_change(task_index, "AddInputFile")) {
        return false;
    }
    if (!checker_->AddInputFile(task_index, input_file, options)) {
        return fail(checker_->last_error());
    }
    std::lock_guard lock(mutex_);
    inputs_[static_cast<std::size_t>(task_index)].push_back({input_file, options});
    return true;
}

bool WorkerEngine::SetOutputFile(int task_index, const std::string& output_file,
                                 const media::OutputOptions& options) {
    if (!can_change(task_index, "SetOutputFile")) {
        return false;
    }
    if (!checker_->SetOutputFile(task_index, output_file, options)) {
        return fail(checker_->last_error());
    }
    return true;
}

bool WorkerEngine::RemoveTask(int task_index) {
    // run() walks the queue by index, so the queue must not shrink under it.
    if (working_) {
        return fail("Cannot RemoveTask while working.");
    }
    if (!checker_->RemoveTask(task_index)) {
        return fail(checker_->last_error());
    }
    std::lock_guard lock(mutex_);
    // The checker has accepted the index by now, so it is in range; later tasks move down by one.
    inputs_.erase(inputs_.begin() + task_index);
    return true;
}

bool WorkerEngine::ClearTasks() {
    if (working_) {
        return fail("Cannot ClearTasks while working.");
    }
    checker_->ClearTasks();
    std::lock_guard lock(mutex_);
    inputs_.clear();
    return true;
}

int WorkerEngine::task_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(inputs_.size());
}

std::optional<media::OutputOptions> WorkerEngine::output_options(int task_index) const {
    return checker_->output_options(task_index);
}

bool WorkerEngine::StartTask() {
    if (working_) {
        return fail("Already working.");
    }
    if (task_count() == 0) {
        return fail("There is no task to start.");
    }
    if (!is_executable_file(program_)) {
        return fail("The converter " + program_ +
                    " is missing or cannot be run; install Movara again to bring it back.");
    }
    // The last run's thread may have finished but not been joined, and assigning to a std::thread
    // that is still joinable ends the program.
    join_run();
    {
        std::lock_guard lock(mutex_);
        taken_ = -1;
        paused_ = false;
        stop_ = false;
        running_limit_ = simultaneous_;
    }
    // Set before the thread exists, because run() clears it at its end and setting it afterwards
    // could overwrite that.
    working_ = true;
    try {
        run_thread_ = std::thread(&WorkerEngine::run, this);
    } catch (const std::system_error& e) {
        working_ = false;
        return fail(std::string("Cannot start the worker thread: ") + e.what());
    }
    return true;
}

// Callers hold mutex_, so the list cannot change during the loop. A failed write is passed over
// here; the worker's reader deals with its end.
void WorkerEngine::send_all(const std::string& frame) {
    for (const auto& slot : slots_) {
        slot->child->write(frame);
    }
}

void WorkerEngine::pause() {
    std::lock_guard lock(mutex_);
    if (!working_ || paused_) {
        return;
    }
    paused_ = true;
    // Old answers are dropped, so that wait_paused counts only workers that answer this pause.
    for (const auto& slot : slots_) {
        slot->held = false;
    }
    send_all(worker::command_frame(worker::Kind::Pause));
}

void WorkerEngine::resume() {
    {
        std::lock_guard lock(mutex_);
        if (!paused_) {
            return;
        }
        paused_ = false;
        for (const auto& slot : slots_) {
            slot->held = false;
        }
        send_all(worker::command_frame(worker::Kind::Resume));
    }
    // run() starts no task while paused and may be asleep with free slots; this wakes it to fill
    // them.
    changed_.notify_all();
}

bool WorkerEngine::paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

bool WorkerEngine::wait_paused(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // A worker being started is not in slots_ yet, so starting_ has to count as not held. A resume
    // or the end of the run also ends the wait, since no more answers are due.
    const auto all_held = [this] {
        return !paused_ || !working_ ||
               (!starting_ &&
                std::all_of(slots_.begin(), slots_.end(), [](const auto& s) { return s->held; }));
    };
    changed_.wait_for(lock, timeout, all_held);
    // Asked again after the wait: a timeout with a worker still unheld gives false, and so does a
    // resume that came meanwhile.
    return paused_ && all_held();
}

void WorkerEngine::stop(bool wait) {
    {
        std::lock_guard lock(mutex_);
        // The command goes out once, however often stop is called; a worker still being started
        // gets it from start_worker.
        if (!stop_) {
            stop_ = true;
            send_all(worker::command_frame(worker::Kind::Stop));
        }
    }
    changed_.notify_all();
    if (wait) {
        join_run();
    }
}

// The value is also kept for workers yet to start, which receive it with their task.
void WorkerEngine::set_preview(bool on) {
    std::lock_guard lock(mutex_);
    preview_ = on;
    send_all(worker::preview_frame(on));
}

bool WorkerEngine::on_own_thread() const {
    return own_engine == this;
}

// The run thread cannot join itself, and a reader waiting for run() would deadlock, because run()
// joins the readers. On those threads stop(true) therefore returns without waiting.
void WorkerEngine::join_run() {
    if (run_thread_.joinable() && !on_own_thread()) {
        run_thread_.join();
    }
}

// Called without mutex_ held, so a listener may call methods that lock it. An exception leaving a
// thread's function would end the whole program, hence the catch.
void WorkerEngine::notify_end(const media::TTerminateInfo& info) {
    if (listener_ == nullptr) {
        return;
    }
    // A failing listener loses its notification, not the run.
    try {
        listener_->end(info);
    } catch (...) {
    }
}

void WorkerEngine::run() {
    own_engine = this;
    std::vector<std::thread> readers;
    // A worker started ahead while every slot is busy and tasks wait: it loads the
    // media layer meanwhile, so the next task starts as soon as a slot frees.
    std::unique_ptr<ChildProcess> spare;
    std::unique_lock lock(mutex_);
    int next = 0;
    std::optional<std::chrono::steady_clock::time_point> stop_since;
    // Each pass fills the free slots, leaves when nothing runs and nothing is to come, starts a
    // spare if tasks wait, and otherwise sleeps. The lock is given up only while a process is
    // started and during the waits.
    for (;;) {
        while (!stop_ && !paused_ && static_cast<int>(slots_.size()) < running_limit_ &&
               next < static_cast<int>(inputs_.size())) {
            // Set before start_worker gives up the lock, so that can_change already refuses this
            // task.
            taken_ = next;
            // A null slot means that the task's end has been reported as refused; the loop simply
            // goes on to the next one.
            if (auto slot = start_worker(next++, lock, spare)) {
                readers.emplace_back(&WorkerEngine::read_worker, this, slot);
            }
        }
        // Even after a stop the loop stays until the last slot is freed, so each worker can close
        // its file.
        if (slots_.empty() && (stop_ || next >= static_cast<int>(inputs_.size()))) {
            break;
        }
        if (!stop_ && spare == nullptr && next < static_cast<int>(inputs_.size())) {
            // Starting a process takes time, and pause, stop and the readers need the lock
            // meanwhile. Their notifications find nobody waiting then, which is why the state is
            // checked again before any sleep.
            lock.unlock();
            std::string ignored; // without a spare the next task starts its own worker
            spare = ChildProcess::start(program_, {"--worker"}, ignored);
            lock.lock();
            continue; // a slot may have freed meanwhile
        }
        if (!stop_) {
            // The lock has been held since the checks above, so no change can slip in between them
            // and the wait. A spurious wake-up costs only another pass.
            changed_.wait(lock);
            continue;
        }
        // A worker that does not close its file in time is ended; its task then ends
        // as one that stopped unexpectedly.
        const auto now = std::chrono::steady_clock::now();
        // Keeps the moment the stop was first seen. The wait below wakes at least about once a
        // second, so the kill comes roughly 20 seconds later and is repeated until the readers
        // have freed their slots.
        stop_since = stop_since.value_or(now);
        if (now - *stop_since >= kStopGrace) {
            for (const auto& slot : slots_) {
                slot->child->kill();
            }
        }
        changed_.wait_for(lock, std::chrono::seconds(1));
    }
    // Also true when a worker's own unfinished end stopped the queue, not only after a call to
    // stop.
    const bool stopped = stop_;
    lock.unlock();
    spare.reset(); // it took no task: nothing of it is kept
    // Readers free their slots shortly before they return; they must be gone before the engine
    // counts as idle, and destroying a joinable std::thread would end the program.
    for (std::thread& reader : readers) {
        reader.join();
    }
    media::TTerminateInfo all;
    // Index -1 marks the end of the whole run. It is told while working_ is still set, so a
    // listener cannot start a new run or clear the queue from inside this call.
    all.task_index = -1;
    all.finished = !stopped;
    notify_end(all);
    {
        std::lock_guard done(mutex_);
        working_ = false;
    }
    changed_.notify_all();
}

std::shared_ptr<WorkerEngine::Slot>
WorkerEngine::start_worker(int index, std::unique_lock<std::mutex>& lock,
                           std::unique_ptr<ChildProcess>& spare) {
    // Entered and left with the lock held, but gives it up while the process starts and the
    // listener is told. The inputs are copied first, since an AddTask in between may move the
    // vector's storage. On failure the task's end is reported here and null returned.
    worker::WorkerTask task;
    task.inputs = inputs_[static_cast<std::size_t>(index)];
    const auto output = checker_->output_options(index);
    // A pause meanwhile waits for this worker too.
    starting_ = true;
    lock.unlock();
    // Every way out calls this, so that run() gets its lock back and wait_paused is not left
    // waiting for a worker that never came.
    const auto started = [&] {
        lock.lock();
        starting_ = false;
        changed_.notify_all();
    };
    media::TTerminateInfo refused;
    refused.task_index = index;
    refused.exception = true;
    if (!output) {
        refused.error_text = "Task " + std::to_string(index) + " has no output file";
        notify_end(refused);
        started();
        return nullptr;
    }
    task.output_file = output->file_name;
    task.output = *output;
    if (output->frame_hook && effects_) {
        task.effects = effects_(index);
    }
    task.priority = priority_;
    task.preview = preview_;

    auto slot = std::make_shared<Slot>();
    slot->index = index;
    slot->input = task.inputs.front().file;
    slot->output = task.output_file;
    const std::string frame = worker::task_frame(task);
    std::string error;
    bool sent = false;
    // The spare may have died while it waited, so only a successful write counts as handing over
    // the task; otherwise a fresh worker is started below.
    if (spare != nullptr) {
        sent = spare->write(frame);
        if (sent) {
            slot->child = std::move(spare);
        }
        spare.reset(); // one that has gone meanwhile is replaced
    }
    if (!sent) {
        slot->child = ChildProcess::start(program_, {"--worker"}, error);
        sent = slot->child != nullptr && slot->child->write(frame);
    }
    if (!sent) {
        refused.error_text = "Cannot start the converter for '" + slot->input +
                             "': " + (error.empty() ? std::string("it ended at once") : error);
        slot.reset(); // kills and reaps a worker that took no task
        notify_end(refused);
        started();
        return nullptr;
    }
    // The lock is held from here to the return. A stop, pause or preview change made earlier is
    // sent on below, and a later one reaches the slot through send_all, so none is lost.
    started();
    slots_.push_back(slot);
    // What changed while the worker was being started.
    if (stop_) {
        slot->child->write(worker::command_frame(worker::Kind::Stop));
    }
    if (paused_) {
        slot->child->write(worker::command_frame(worker::Kind::Pause));
    }
    if (preview_ != task.preview) {
        slot->child->write(worker::preview_frame(preview_));
    }
    return slot;
}

void WorkerEngine::read_worker(const std::shared_ptr<Slot>& slot) {
    own_engine = this;
    worker::FrameSplitter frames;
    std::optional<media::TTerminateInfo> end;
    bool nonsense = false;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        // One read may bring part of a frame or several; the splitter joins the pieces, and the
        // inner loop takes out each complete frame before reading on.
        const long n = slot->child->read(buffer.data(), buffer.size());
        if (n <= 0) {
            break;
        }
        frames.append(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        while (auto frame = frames.next()) {
            switch (frame->kind) {
            case worker::Kind::Progress:
                if (const auto p = worker::read_progress(frame->payload)) {
                    if (listener_ != nullptr) {
                        listener_->progress(slot->index, p->current_us, p->total_us);
                    }
                } else {
                    nonsense = true;
                }
                break;
            case worker::Kind::Picture:
                if (const auto picture = worker::read_picture(frame->payload)) {
                    if (listener_ != nullptr && preview_) {
                        listener_->preview(slot->index, *picture);
                    }
                } else {
                    nonsense = true;
                }
                break;
            case worker::Kind::Held: {
                std::lock_guard lock(mutex_);
                // An answer that arrives after a resume is stored as not held, since paused_ is
                // off again by then.
                slot->held = paused_;
                changed_.notify_all();
                break;
            }
            case worker::Kind::End:
                // Only kept for now: reading goes on until the worker closes its output, so the
                // end is told when the process is gone.
                end = worker::read_end(frame->payload);
                nonsense = nonsense || !end;
                break;
            default:
                nonsense = true; // a command, from the worker
                break;
            }
            if (nonsense) {
                break;
            }
        }
        if (nonsense || frames.broken()) {
            nonsense = true;
            slot->child->kill(); // nothing more it says can be trusted
            break;
        }
    }
    const ChildExit exit = slot->child->wait();
    media::TTerminateInfo info;
    // A readable end message decides, whatever the exit status. Without one the task counts as
    // failed, with a reason such as "signal 9, Killed" in brackets.
    if (end && !nonsense) {
        info = *end;
    } else {
        info.exception = true;
        info.error_code = kExternalError;
        info.error_text = std::string(kWorkerStoppedText) + " '" + slot->input + "' (" +
                          how_it_ended(exit, nonsense) + ")";
        // What it wrote is half a file; the name is free again.
        std::error_code ec;
        // The error_code form does not throw, for instance when the folder cannot be written.
        std::filesystem::remove(slot->output, ec);
    }
    // start_worker puts no index in the task it sends, so the engine's own is filled in here.
    info.task_index = slot->index;
    // Told before the slot is freed, so run() cannot announce the end of the whole run ahead of
    // this task's.
    notify_end(info);
    {
        std::lock_guard lock(mutex_);
        // A task that stopped ends the queue, as the in-process engine does.
        if (!info.finished && !info.exception) {
            // A failed task has its exception flag set and does not come here, so the tasks after
            // it still run.
            if (!stop_) {
                stop_ = true;
                send_all(worker::command_frame(worker::Kind::Stop));
            }
        }
        slots_.erase(std::remove(slots_.begin(), slots_.end(), slot), slots_.end());
    }
    changed_.notify_all();
}

// The two strings are joined as they are, so the separator between folder and program has to come
// from one of them. Whether the program can be run is checked only by StartTask.
std::unique_ptr<WorkerEngine> make_worker_engine(media::MediaApi& api,
                                                 const std::string& program_dir) {
    return std::make_unique<WorkerEngine>(program_dir + kWorkerProgram, api.create_engine());
}

} // namespace movara
