#pragma once
// One file being played: the reading thread (the play thread), a decoding thread per
// stream, the thread that shows pictures on time, and the sound device's callback.
// Sound is the master clock when there is sound; otherwise a free-running clock is.
// After an open or a seek the sound waits for the first picture of the new place.
// Created by the player's open(), ended by request_abort() and join().

#include "media/ff/ff_handles.h"
#include "media/player.h"
#include "media/player/player_clock.h"
#include "media/player/player_queues.h"

extern "C" {
#include <libswresample/swresample.h>
}

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace movara::media {

struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using Swr = std::unique_ptr<SwrContext, SwrDeleter>;

// What the player shares with every playback: the volume and the display box.
struct PlayerShared {
    std::atomic<int> volume{128};
    std::atomic<bool> mute{false};
    std::atomic<int> display_width{0};
    std::atomic<int> display_height{0};
};

class Playback {
public:
    Playback(PlayerListener& listener, const PlayerShared& shared);
    ~Playback(); // aborts and joins
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Controlling thread: opens the file, its decoders and the sound device. False
    // with `error` saying what failed for which file.
    bool open(const std::string& path, std::string& error);
    // Controlling thread: starts the play thread (psPlay), paused or not.
    void start(bool paused);
    // Any thread: asks every thread to end; the play thread then raises psStop.
    void request_abort();
    // Controlling thread: waits until the play thread has ended.
    void join();

    // Controlling thread.
    void set_paused(bool paused);
    bool paused() const { return paused_; }
    void seek(int64_t position_us);

    int video_index() const { return video_index_; }
    int audio_index() const { return audio_index_; }
    int64_t duration_us() const { return duration_us_; }
    int frame_width() const;
    int frame_height() const;
    int64_t position_us() const { return position_us_; }
    PlayerStats stats() const;
    // Any thread: the frame on display at frame size, black before the first one.
    RgbPicture current_picture() const;

private:
    struct Decoder {
        ff::CodecContext context;
        PacketQueue* queue = nullptr;
        ff::Packet packet = ff::make_packet();
        bool pending = false; // `packet` was refused once and goes in again
        int packet_serial = -1;
        std::atomic<int> finished{0}; // serial whose stream was decoded to its end
        std::atomic<int> drop_serial{-1};
    };

    bool open_decoder(int index, Decoder& decoder, std::string& error);
    bool open_sound(std::string& error);

    void play_thread();
    void read_packets();
    void apply_seek();
    bool queues_full() const;
    bool played_to_end() const;
    void wait_for_reader_wake();
    void wake_reader();

    int decode_frame(Decoder& decoder, AVFrame* frame);
    void video_decoder_thread();
    void audio_decoder_thread();
    bool before_seek_target(const Decoder& decoder, double pts, double duration) const;
    bool skippable_before_target(const Decoder& decoder, const AVPacket& packet) const;
    bool late_already(double pts);

    void refresh_thread();
    QueuedFrame* refresh_video(double& remaining, bool& first);
    void refresh_sound_position();
    void show(const AVFrame* frame, double pts, bool force_report);
    void report(int64_t position_us, bool force);
    void measure(double pts);
    double frame_gap(const QueuedFrame& a, const QueuedFrame& b) const;
    double target_delay(double delay) const;
    double master_clock() const;
    void wake_refresh();

    static void sound_callback(void* self, uint8_t* stream, int length);
    void fill_sound(uint8_t* stream, int length);
    int next_sound_frame();
    bool sound_waits_for_picture();

    int64_t to_media_us(double pts) const;

    PlayerListener& listener_;
    const PlayerShared& shared_;
    std::string path_;
    ff::InputContext input_;
    int video_index_ = -1;
    int audio_index_ = -1;
    int64_t duration_us_ = 0;
    double start_s_ = 0;
    double max_frame_duration_ = 3600;
    double video_frame_duration_ = 0; // seconds, from the stream's frame rate; 0 unknown

    PacketQueue videoq_;
    PacketQueue audioq_;
    FrameQueue pictq_{3, true, videoq_};
    FrameQueue sampq_{9, true, audioq_};
    Decoder video_;
    Decoder audio_;
    PlayClock audclk_{&audioq_.serial_source()};
    PlayClock vidclk_{&videoq_.serial_source()};
    PlayClock extclk_;

    std::atomic<bool> abort_{false};
    std::atomic<bool> paused_{false};
    std::thread play_;
    std::thread video_thread_;
    std::thread audio_thread_;
    std::thread refresh_;

    // The reading thread's wake-ups: room in a queue, a seek, the end.
    std::mutex read_mutex_;
    std::condition_variable read_wake_;
    bool seek_requested_ = false;
    int64_t seek_target_us_ = 0;
    std::atomic<int64_t> drop_before_us_{0};
    bool eof_ = false;
    bool end_reported_ = false;

    // The refresh thread's state; control calls take the mutex for a moment.
    std::mutex refresh_mutex_;
    std::condition_variable refresh_wake_;
    bool refresh_kicked_ = false;
    double frame_timer_ = 0;
    int shown_serial_ = -1;
    // The serial of the last picture shown, read by the sound callback.
    std::atomic<int> picture_serial_{-1};
    int64_t last_reported_us_ = 0;
    bool reported_once_ = false;
    std::atomic<bool> seek_report_pending_{false};
    std::atomic<int64_t> seek_report_us_{0};
    ff::Sws display_sws_;
    std::atomic<int64_t> position_us_{0};
    std::atomic<int64_t> dropped_{0};
    // Measurements of shown pictures, under stats_mutex_.
    mutable std::mutex stats_mutex_;
    PlayerStats stats_;
    double av_sum_ = 0;
    int64_t av_count_ = 0;

    // The frame on display, for current_picture().
    mutable std::mutex shown_mutex_;
    ff::Frame shown_ = ff::make_frame();
    mutable ff::Sws picture_sws_;

    // The sound device and what its callback owns.
    bool sdl_audio_ = false;
    uint32_t device_ = 0;
    int device_rate_ = 0;
    int device_channels_ = 0;
    int hw_buffer_bytes_ = 0;
    Swr swr_;
    AVChannelLayout swr_in_layout_{};
    int swr_in_rate_ = 0;
    int swr_in_format_ = -1;
    std::vector<uint8_t> sound_buffer_;
    int sound_size_ = 0;  // bytes of sound_buffer_ filled; silence when has_sound_ is false
    int sound_index_ = 0; // bytes of it already handed out
    bool has_sound_ = false;
    double sound_clock_ = 0; // media time at the end of the last frame converted
    int sound_clock_serial_ = -1;
    bool sound_clock_known_ = false;
    int held_serial_ = -1;  // the serial whose sound waits for its first picture
    double held_since_ = 0; // since when (seconds)
};

} // namespace movara::media
