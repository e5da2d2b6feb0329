/*
 * Runs at most one Playback at a time for the controlling thread and passes calls on to it.
 * playback_ tells whether one exists, open_ whether it still takes commands; after stop(false) the
 * first is set and the second is not, until stop(true) joins the threads and frees it.
 */
#include "media/player/player_impl.h"

#include <algorithm>

namespace movara::media {

PlayerImpl::~PlayerImpl() {
    stop(true);
}

void PlayerImpl::set_listener(PlayerListener* listener) {
    // Playback is constructed with a reference to the listener, so a change is ignored until it is
    // gone, even after stop(false).
    if (!playback_) {
        listener_ = listener != nullptr ? listener : &quiet_;
    }
}

bool PlayerImpl::open(const std::string& path, bool start_paused) {
    stop(true);
    error_.clear();
    auto playback = std::make_unique<Playback>(*listener_, shared_);
    if (!playback->open(path, error_)) {
        return false;
    }
    file_name_ = path;
    // Told before start() creates the play thread, so no notification from that thread can come
    // first.
    listener_->file_open(playback->duration_us(), playback->frame_width(),
                         playback->frame_height());
    playback->start(start_paused);
    playback_ = std::move(playback);
    open_ = true;
    return true;
}

void PlayerImpl::stop(bool wait) {
    // Tests playback_ rather than open_, so that stop(true) after stop(false) still joins the
    // ending threads.
    if (!playback_) {
        return;
    }
    open_ = false;
    playback_->request_abort();
    if (wait) {
        playback_->join();
        playback_.reset();
    }
}

void PlayerImpl::pause() {
    if (open_ && !playback_->paused()) {
        playback_->set_paused(true);
        listener_->state(TPlayState::psPause);
    }
}

void PlayerImpl::resume() {
    if (open_ && playback_->paused()) {
        playback_->set_paused(false);
        listener_->state(TPlayState::psResume);
    }
}

bool PlayerImpl::is_paused() const {
    return !open_ || playback_->paused();
}

void PlayerImpl::seek(int64_t position_us) {
    if (open_) {
        playback_->seek(position_us);
    }
}

int PlayerImpl::video_stream_index() const {
    return open_ ? playback_->video_index() : -1;
}

int PlayerImpl::audio_stream_index() const {
    return open_ ? playback_->audio_index() : -1;
}

int64_t PlayerImpl::current_position() const {
    // The last position stays readable after stop(false), until playback_ is freed.
    return playback_ ? playback_->position_us() : 0;
}

RgbPicture PlayerImpl::current_picture() const {
    return open_ ? playback_->current_picture() : RgbPicture{};
}

void PlayerImpl::set_volume(int volume) {
    shared_.volume = std::clamp(volume, 0, 128);
}

void PlayerImpl::set_display_size(int width, int height) {
    shared_.display_width = width;
    shared_.display_height = height;
}

PlayerStats PlayerImpl::stats() const {
    return playback_ ? playback_->stats() : PlayerStats{};
}

} // namespace movara::media
