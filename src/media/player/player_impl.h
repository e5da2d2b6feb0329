#pragma once
// The player of the media layer; see media/player.h for the contract.

#include "media/player.h"
#include "media/player/player_playback.h"

#include <memory>

namespace movara::media {

class PlayerImpl final : public Player {
public:
    PlayerImpl() = default;
    ~PlayerImpl() override;

    void set_listener(PlayerListener* listener) override;
    bool open(const std::string& path, bool start_paused) override;
    std::string last_error() const override { return error_; }
    void stop(bool wait) override;
    void pause() override;
    void resume() override;
    bool is_paused() const override;
    void seek(int64_t position_us) override;
    int video_stream_index() const override;
    int audio_stream_index() const override;
    int64_t current_position() const override;
    RgbPicture current_picture() const override;
    std::string file_name() const override { return file_name_; }
    void set_volume(int volume) override;
    int volume() const override { return shared_.volume; }
    void set_mute(bool mute) override { shared_.mute = mute; }
    bool mute() const override { return shared_.mute; }
    void set_display_size(int width, int height) override;
    PlayerStats stats() const override;

private:
    PlayerListener quiet_;
    PlayerListener* listener_ = &quiet_;
    PlayerShared shared_;
    // The open playback, or the one that is ending after stop(false); joined and
    // destroyed by the next open, stop(true) or the destructor.
    std::unique_ptr<Playback> playback_;
    bool open_ = false;
    std::string file_name_;
    std::string error_;
};

} // namespace movara::media
