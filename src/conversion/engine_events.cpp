#include "conversion/engine_events.h"

#include <chrono>

namespace movara {

EngineEvents::EngineEvents(std::function<void()> wake) : wake_(std::move(wake)) {}

void EngineEvents::push(EngineEvent event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    queued_.notify_all();
    if (wake_) {
        wake_();
    }
}

void EngineEvents::progress(int task_index, int64_t current_us, int64_t total_us) {
    push(ProgressEvent{task_index, current_us, total_us});
}

void EngineEvents::preview(int task_index, const media::RgbPicture& picture) {
    {
        std::lock_guard lock(mutex_);
        if (preview_pending_) {
            return;
        }
        preview_pending_ = true;
    }
    push(PreviewEvent{task_index, picture});
}

void EngineEvents::frame_hook(int task_index, const media::RgbPictureView& picture) {
    if (hook_) {
        hook_(task_index, picture);
    }
}

void EngineEvents::end(const media::TTerminateInfo& info) {
    push(info);
}

void EngineEvents::drain(const std::function<void(EngineEvent&)>& handle) {
    for (;;) {
        EngineEvent event;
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

void EngineEvents::preview_drawn() {
    std::lock_guard lock(mutex_);
    preview_pending_ = false;
}

bool EngineEvents::wait(int timeout_ms) {
    std::unique_lock lock(mutex_);
    return queued_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                            [this] { return !events_.empty(); });
}

void EngineEvents::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    preview_pending_ = false;
}

} // namespace movara
