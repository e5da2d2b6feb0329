#include "preview/player_events.h"

#include <chrono>

namespace movara {

PlayerEvents::PlayerEvents(std::function<void()> wake) : wake_(std::move(wake)) {}

void PlayerEvents::set_wake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void PlayerEvents::push(PlayerEvent event) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        wake = wake_;
    }
    queued_.notify_all();
    if (wake) {
        wake();
    }
}

void PlayerEvents::file_open(int64_t duration_us, int frame_width, int frame_height) {
    push(PlayerFileOpenEvent{duration_us, frame_width, frame_height});
}

void PlayerEvents::position(int64_t pts_us) {
    push(PlayerPositionEvent{pts_us});
}

void PlayerEvents::state(media::TPlayState state) {
    push(PlayerStateEvent{state});
}

void PlayerEvents::picture(const media::RgbPicture& picture) {
    {
        std::lock_guard lock(mutex_);
        if (picture_pending_) {
            return;
        }
        picture_pending_ = true;
    }
    push(PlayerPictureEvent{picture});
}

void PlayerEvents::drain(const std::function<void(PlayerEvent&)>& handle) {
    for (;;) {
        PlayerEvent event;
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

void PlayerEvents::picture_drawn() {
    std::lock_guard lock(mutex_);
    picture_pending_ = false;
}

bool PlayerEvents::wait(int timeout_ms) {
    std::unique_lock lock(mutex_);
    return queued_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                            [this] { return !events_.empty(); });
}

} // namespace movara
