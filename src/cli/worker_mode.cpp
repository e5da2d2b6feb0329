#include "cli/worker_mode.h"

#include "conversion/worker_protocol.h"
#include "effects/frame_effects.h"
#include "media/engine.h"
#include "media/frame_reader.h"
#include "media/media_api.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace movara::cli {

namespace {

// Preview pictures at most this often: the window shows a few a second.
constexpr auto kPictureEvery = std::chrono::milliseconds(200);

// The owner's end of the conversation. Any thread may send; a frame goes out whole.
class Channel {
public:
    explicit Channel(int out) : out_(out) {}

    void send(const std::string& frame) {
        std::lock_guard lock(mutex_);
        std::string_view left = frame;
        while (!left.empty() && !gone_) {
            // A socket: an owner that is gone is an error, not a SIGPIPE. Anything else
            // (a pipe, when run by hand) is written plainly.
            ssize_t n = ::send(out_, left.data(), left.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == ENOTSOCK) {
                n = ::write(out_, left.data(), left.size());
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                gone_ = true; // nobody listens; the task ends when the input ends
                break;
            }
            left.remove_prefix(static_cast<std::size_t>(n));
        }
    }

private:
    const int out_;
    std::mutex mutex_;
    bool gone_ = false;
};

// Reads frames from `in` until a whole one is there; nothing at the end of the input
// or when what came is not a frame.
std::optional<worker::Frame> read_frame(int in, worker::FrameSplitter& frames) {
    char buffer[16 * 1024];
    for (;;) {
        if (auto frame = frames.next()) {
            return frame;
        }
        if (frames.broken()) {
            return std::nullopt;
        }
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return std::nullopt;
        }
        frames.append(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
}

// The picture at which the test build's worker aborts, as a crashing encoder would;
// 0 for never. Only the test build reads it.
// With MOVARA_WORKER_ABORT_INPUT set, only a task reading that file aborts.
int abort_at_picture(const worker::WorkerTask& task) {
#if defined(MOVARA_TEST_SEAMS) && MOVARA_TEST_SEAMS
    const char* k = std::getenv("MOVARA_WORKER_ABORT_AT_PICTURE");
    const char* input = std::getenv("MOVARA_WORKER_ABORT_INPUT");
    if (k != nullptr && (input == nullptr || task.inputs.front().file == input)) {
        return std::atoi(k);
    }
#else
    (void)task;
#endif
    return 0;
}

class WorkerListener final : public media::EngineListener {
public:
    WorkerListener(Channel& channel, std::optional<worker::WorkerEffects> effects,
                   media::FrameReader* film, int abort_at)
        : channel_(channel), effects_(std::move(effects)), abort_at_(abort_at) {
        if (effects_) {
            film_state_.ScratchLines = effects_->scratch_lines;
            film_state_.ScratchWidth = effects_->scratch_width;
            film_state_.random.reseed(effects_->seed);
            film_state_.film = film;
        }
    }

    void progress(int, int64_t current_us, int64_t total_us) override {
        channel_.send(worker::progress_frame({current_us, total_us}));
    }

    void preview(int, const media::RgbPicture& picture) override {
        const auto now = std::chrono::steady_clock::now();
        if (last_picture_ && now - *last_picture_ < kPictureEvery) {
            return;
        }
        last_picture_ = now;
        channel_.send(worker::picture_frame(worker::small_picture(picture)));
    }

    void frame_hook(int, const media::RgbPictureView& picture) override {
        if (abort_at_ > 0 && ++pictures_ >= abort_at_) {
            std::abort();
        }
        if (effects_) {
            media::ApplyFrameEffects(picture, effects_->settings, film_state_);
        }
    }

    void end(const media::TTerminateInfo& info) override {
        if (info.task_index >= 0) {
            task_ended_ = true;
            channel_.send(worker::end_frame(info));
            return;
        }
        // A stop that came before the engine took the task ends it untouched; the
        // owner still hears how it ended.
        if (!task_ended_) {
            media::TTerminateInfo stopped;
            stopped.task_index = 0;
            stopped.error_text = "Stopped";
            channel_.send(worker::end_frame(stopped));
        }
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        ended_changed_.notify_all();
    }

    void wait_for_end() {
        std::unique_lock lock(mutex_);
        ended_changed_.wait(lock, [this] { return ended_; });
    }

private:
    Channel& channel_;
    std::optional<worker::WorkerEffects> effects_;
    media::OldFilmState film_state_;
    const int abort_at_;
    bool task_ended_ = false; // the engine's worker thread
    int pictures_ = 0;        // picture thread
    std::optional<std::chrono::steady_clock::time_point> last_picture_; // picture thread
    std::mutex mutex_;
    std::condition_variable ended_changed_;
    bool ended_ = false;
};

// Obeys the owner's commands until `quit` becomes readable (the task has ended) or
// the input ends (the owner has gone: the task stops).
void obey(int in, int quit, worker::FrameSplitter& frames, media::Engine& engine,
          Channel& channel) {
    bool held_pending = false; // paused, "held" not yet said
    bool reading = true;
    // Obeys the frames that have come whole; false when one cannot be obeyed.
    const auto handle = [&] {
        while (auto frame = frames.next()) {
            switch (frame->kind) {
            case worker::Kind::Pause:
                engine.pause();
                held_pending = true;
                break;
            case worker::Kind::Resume:
                engine.resume();
                held_pending = false;
                break;
            case worker::Kind::Stop:
                engine.stop(false);
                break;
            case worker::Kind::Preview:
                if (const auto on = worker::read_preview(frame->payload)) {
                    engine.set_preview(*on);
                    break;
                }
                return false;
            default:
                return false;
            }
        }
        return !frames.broken();
    };
    // Commands that came with the task.
    bool obeyed = handle();
    for (;;) {
        if (!obeyed && reading) {
            // The owner is gone, or says what cannot be obeyed: keep what was written.
            engine.stop(false);
            reading = false;
        }
        pollfd fds[2] = {{quit, POLLIN, 0}, {in, POLLIN, 0}};
        const int ready = ::poll(fds, reading ? 2 : 1, held_pending ? 20 : -1);
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if ((fds[0].revents & (POLLIN | POLLHUP)) != 0) {
            return;
        }
        if (held_pending && engine.wait_paused(std::chrono::milliseconds(0))) {
            held_pending = false;
            channel.send(worker::command_frame(worker::Kind::Held));
        }
        if (!reading || (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n > 0) {
            frames.append(std::string_view(buffer, static_cast<std::size_t>(n)));
        }
        obeyed = handle() && n > 0;
    }
}

media::TTerminateInfo refusal(const std::string& why) {
    media::TTerminateInfo info;
    info.task_index = 0;
    info.exception = true;
    info.error_text = why;
    return info;
}

} // namespace

int run_worker(int in, int out, const MediaSource& media) {
    // The media layer first: a worker started ahead of its task is ready when it comes.
    std::string why;
    media::MediaApi* api = media(why);
    worker::FrameSplitter frames;
    const auto first = read_frame(in, frames);
    const auto task = first && first->kind == worker::Kind::Task ? worker::read_task(first->payload)
                                                                 : std::nullopt;
    if (!task) {
        return 2;
    }
    Channel channel(out);
    if (api == nullptr) {
        channel.send(worker::end_frame(refusal(why)));
        return 0;
    }

    std::unique_ptr<media::FrameReader> film;
    if (task->effects && !task->effects->film_file.empty()) {
        film = api->create_frame_reader();
        if (!film->open(task->effects->film_file)) {
            film.reset(); // the old film then runs without its texture
        }
    }
    const int abort_at = abort_at_picture(*task);
    WorkerListener listener(channel, task->effects, film.get(), abort_at);
    // Declared after the listener, so that the engine's threads end first.
    const auto engine = api->create_engine();
    engine->set_listener(&listener);
    media::OutputOptions output = task->output;
    if (abort_at > 0) {
        output.frame_hook = true; // the test's picture count needs every picture
    }
    bool queued = engine->AddTask(task->inputs.front().file, task->inputs.front().options) == 0;
    for (std::size_t i = 1; queued && i < task->inputs.size(); ++i) {
        queued = engine->AddInputFile(0, task->inputs[i].file, task->inputs[i].options);
    }
    queued = queued && engine->SetOutputFile(0, task->output_file, output);
    engine->set_thread_priority(task->priority);
    engine->set_preview(task->preview);
    if (!queued || !engine->StartTask()) {
        channel.send(worker::end_frame(refusal(engine->last_error())));
        return 0;
    }

    int quit[2];
    if (::pipe(quit) != 0) {
        engine->stop(true);
        return 0;
    }
    std::thread commands(obey, in, quit[0], std::ref(frames), std::ref(*engine), std::ref(channel));
    listener.wait_for_end();
    ::close(quit[1]);
    commands.join();
    ::close(quit[0]);
    engine->stop(true);
    return 0;
}

} // namespace movara::cli
