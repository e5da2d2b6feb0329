/*
 * Queues progress, preview and end notices for a later drain, while the frame hook runs at once on
 * the calling thread.
 */
#include "conversion/engine_events.h"

namespace movara {

EngineEvents::EngineEvents(std::function<void()> wake) : mailbox_(std::move(wake)) {}

void EngineEvents::progress(int task_index, int64_t current_us, int64_t total_us) {
    mailbox_.push(ProgressEvent{task_index, current_us, total_us});
}

void EngineEvents::preview(int task_index, const media::RgbPicture& picture) {
    // The picture is copied inside the lambda, so the copy is made only if the mailbox calls it.
    mailbox_.push_picture([&] { return EngineEvent{PreviewEvent{task_index, picture}}; });
}

void EngineEvents::frame_hook(int task_index, const media::RgbPictureView& picture) {
    if (hook_) {
        hook_(task_index, picture);
    }
}

void EngineEvents::end(const media::TTerminateInfo& info) {
    mailbox_.push(info);
}

} // namespace movara
