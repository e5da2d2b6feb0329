/*
 * Turns each player callback into an event value and queues it in the mailbox, so no callback
 * handles its own report.
 */
#include "preview/player_events.h"

namespace movara {

PlayerEvents::PlayerEvents(std::function<void()> wake) : mailbox_(std::move(wake)) {}

void PlayerEvents::file_open(int64_t duration_us, int frame_width, int frame_height) {
    mailbox_.push(PlayerFileOpenEvent{duration_us, frame_width, frame_height});
}

void PlayerEvents::position(int64_t pts_us) {
    mailbox_.push(PlayerPositionEvent{pts_us});
}

void PlayerEvents::state(media::TPlayState state) {
    mailbox_.push(PlayerStateEvent{state});
}

void PlayerEvents::picture(const media::RgbPicture& picture) {
    // The copy is made inside the lambda, so a dropped picture need not be copied first.
    mailbox_.push_picture([&] { return PlayerEvent{PlayerPictureEvent{picture}}; });
}

} // namespace movara
