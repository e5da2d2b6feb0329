#pragma once
// Carries the player's notifications from its threads to the GUI thread, the way
// EngineEvents carries the engine's: the player's threads only copy what they report
// into a queue and wake the owner; the owner drains the queue in order. A picture is
// dropped while the one before it has not been drawn yet, so a slow window never
// piles pictures up.

#include "base/event_mailbox.h"
#include "media/player.h"

#include <cstdint>
#include <functional>
#include <variant>

namespace movara {

struct PlayerFileOpenEvent {
    int64_t duration_us = 0;
    int frame_width = 0;
    int frame_height = 0;
};
struct PlayerPositionEvent {
    int64_t pts_us = 0;
};
struct PlayerStateEvent {
    media::TPlayState state = media::TPlayState::psPlay;
};
struct PlayerPictureEvent {
    media::RgbPicture picture;
};
using PlayerEvent =
    std::variant<PlayerFileOpenEvent, PlayerPositionEvent, PlayerStateEvent, PlayerPictureEvent>;

class PlayerEvents final : public media::PlayerListener {
public:
    // `wake` runs on the thread that queued an event; it must only ask the owner to
    // call drain() soon (a queued call), never drain itself.
    explicit PlayerEvents(std::function<void()> wake = {});

    void set_wake(std::function<void()> wake) { mailbox_.set_wake(std::move(wake)); }

    // Controlling thread, inside open().
    void file_open(int64_t duration_us, int frame_width, int frame_height) override;
    // Runs on a player thread.
    void position(int64_t pts_us) override;
    // Runs on a player thread, or the controlling thread for pause and resume.
    void state(media::TPlayState state) override;
    // Runs on the player's picture thread.
    void picture(const media::RgbPicture& picture) override;

    // Owner's thread: hands each queued event to `handle`, oldest first. Safe to
    // re-enter from inside `handle` (a nested wait): events keep their order.
    void drain(const std::function<void(PlayerEvent&)>& handle) { mailbox_.drain(handle); }
    // Owner's thread: the last picture handed out was drawn (or thrown away).
    void picture_drawn() { mailbox_.picture_drawn(); }
    // Owner's thread: waits until an event is queued or `timeout_ms` passed. True
    // when something is queued.
    bool wait(int timeout_ms) { return mailbox_.wait(timeout_ms); }

private:
    EventMailbox<PlayerEvent> mailbox_;
};

} // namespace movara
