#pragma once
// Carries the engine's notifications from its threads to the thread that owns
// the run. The worker only copies what it reports into a queue and wakes the owner;
// the owner drains the queue in order. A preview picture is dropped while the one
// before it has not been drawn yet, so a slow window never piles pictures up.

#include "base/event_mailbox.h"
#include "media/engine.h"

#include <cstdint>
#include <functional>
#include <variant>

namespace movara {

struct ProgressEvent {
    int task_index = 0;
    int64_t current_us = 0;
    int64_t total_us = 0;
};
struct PreviewEvent {
    int task_index = 0;
    media::RgbPicture picture;
};
using EngineEvent = std::variant<ProgressEvent, PreviewEvent, media::TTerminateInfo>;

class EngineEvents final : public media::EngineListener {
public:
    // `wake` runs on the worker thread after an event was queued; it must only ask
    // the owner to call drain() soon (a queued call), never drain itself.
    explicit EngineEvents(std::function<void()> wake = {});

    // Runs on the worker thread.
    void progress(int task_index, int64_t current_us, int64_t total_us) override;
    // Runs on the task's picture thread.
    void preview(int task_index, const media::RgbPicture& picture) override;
    // Runs on the worker thread.
    void end(const media::TTerminateInfo& info) override;
    // Runs on the task's picture thread: hands the picture to the hook set below, in
    // place.
    void frame_hook(int task_index, const media::RgbPictureView& picture) override;

    // Owner's thread, while the engine is not working: what the frame hook does.
    void set_frame_hook(std::function<void(int, const media::RgbPictureView&)> hook) {
        hook_ = std::move(hook);
    }

    // Owner's thread: hands each queued event to `handle`, oldest first. Safe to
    // re-enter from inside `handle` (a nested event loop): events keep their order.
    void drain(const std::function<void(EngineEvent&)>& handle) { mailbox_.drain(handle); }

    // Owner's thread: the last preview picture handed out has been drawn (or thrown
    // away), so the next one may be queued.
    void preview_drawn() { mailbox_.picture_drawn(); }

    // Owner's thread, for callers without an event loop: waits until an event is
    // queued or `timeout_ms` passed. True when something is queued.
    bool wait(int timeout_ms) { return mailbox_.wait(timeout_ms); }

    // Owner's thread: forgets everything queued (a new run starts).
    void clear() { mailbox_.clear(); }

private:
    EventMailbox<EngineEvent> mailbox_;
    std::function<void(int, const media::RgbPictureView&)> hook_;
};

} // namespace movara
