#include "media/player/player_playback.h"

#include "media/ff/ff_log.h"
#include "media/ff/ff_setup.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace movara::media {

namespace {

// Synchronisation limits, as FFmpeg's small player uses them: below the lower one
// nothing is corrected, above the no-sync one the clocks are taken as unrelated.
constexpr double kSyncThresholdMin = 0.04;
constexpr double kSyncThresholdMax = 0.1;
constexpr double kNoSyncThreshold = 10.0;
// The picture thread looks at the clock at least this often (seconds).
constexpr double kRefreshPeriod = 0.01;
// Read ahead at most this much, or enough packets of every stream.
constexpr int64_t kMaxQueueBytes = 15 * 1024 * 1024;
constexpr int kMinPackets = 25;
// Reported positions move in steps of more than this (microseconds).
constexpr int64_t kReportStep = 10000;
// After an open or a seek the sound waits for the first picture at most this long
// (seconds), in case the picture never comes (a damaged video stream).
constexpr double kSoundHoldLimit = 2.0;

bool is_nan(double value) {
    return std::isnan(value);
}

} // namespace

Playback::Playback(PlayerListener& listener, const PlayerShared& shared)
    : listener_(listener), shared_(shared) {
    video_.queue = &videoq_;
    audio_.queue = &audioq_;
}

Playback::~Playback() {
    request_abort();
    join();
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
    if (sdl_audio_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    av_channel_layout_uninit(&swr_in_layout_);
}

bool Playback::open(const std::string& path, std::string& error) {
    ff::set_up();
    path_ = path;
    AVFormatContext* raw = nullptr;
    ff::clear_logged_error();
    int ret = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (ret < 0) {
        error = ff::describe("Cannot open '" + path + "'", ret);
        return false;
    }
    input_.reset(raw);
    ret = avformat_find_stream_info(input_.get(), nullptr);
    if (ret < 0) {
        error = ff::describe("Cannot read the streams of '" + path + "'", ret);
        return false;
    }
    AVFormatContext* ic = input_.get();
    int video = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0 && (ic->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) {
        video = -1; // a cover picture is not a video to play
    }
    int audio = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
    std::string why;
    if (video >= 0 && open_decoder(video, video_, why)) {
        video_index_ = video;
    }
    if (audio >= 0 && open_decoder(audio, audio_, why)) {
        audio_index_ = audio;
        if (!open_sound(why)) {
            audio_index_ = -1;
            audio_.context.reset();
        }
    }
    if (video_index_ < 0 && audio_index_ < 0) {
        error = why.empty() ? "No picture or sound to play in '" + path + "'" : why;
        return false;
    }
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const int index = static_cast<int>(i);
        if (index != video_index_ && index != audio_index_) {
            ic->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    duration_us_ = ic->duration == AV_NOPTS_VALUE ? 0 : ic->duration;
    start_s_ = ic->start_time == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(ic->start_time) / 1e6;
    max_frame_duration_ = (ic->iformat->flags & AVFMT_TS_DISCONT) != 0 ? 10.0 : 3600.0;
    if (video_index_ >= 0) {
        const AVRational rate = av_guess_frame_rate(ic, ic->streams[video_index_], nullptr);
        video_frame_duration_ = rate.num > 0 && rate.den > 0 ? av_q2d({rate.den, rate.num}) : 0.0;
    }
    return true;
}

bool Playback::open_decoder(int index, Decoder& decoder, std::string& error) {
    AVStream* st = input_->streams[index];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    const char* kind = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? "video" : "sound";
    if (codec == nullptr) {
        error = std::string("No decoder for the ") + kind + " of '" + path_ + "' (" +
                avcodec_get_name(st->codecpar->codec_id) + ")";
        return false;
    }
    decoder.context.reset(avcodec_alloc_context3(codec));
    int ret = decoder.context ? avcodec_parameters_to_context(decoder.context.get(), st->codecpar)
                              : AVERROR(ENOMEM);
    if (ret >= 0) {
        decoder.context->pkt_timebase = st->time_base;
        decoder.context->thread_count = 0;
        ff::clear_logged_error();
        ret = avcodec_open2(decoder.context.get(), codec, nullptr);
    }
    if (ret < 0) {
        error = ff::describe(
            std::string("Cannot open the ") + kind + " decoder for '" + path_ + "'", ret);
        decoder.context.reset();
        return false;
    }
    return true;
}

bool Playback::open_sound(std::string& error) {
    // SDL's sound starts its event loop, which would take SIGINT and SIGTERM over for a
    // quit event that nobody reads: Movara would no longer end when the session asks.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("Cannot start the sound output: ") + SDL_GetError();
        return false;
    }
    sdl_audio_ = true;
    const AVCodecContext* dec = audio_.context.get();
    SDL_AudioSpec want{};
    want.freq = dec->sample_rate > 0 ? dec->sample_rate : 44100;
    want.channels = static_cast<Uint8>(std::clamp(dec->ch_layout.nb_channels, 1, 2));
    want.format = AUDIO_S16SYS;
    // About 30 callbacks a second, at least 512 samples.
    want.samples =
        static_cast<Uint16>(std::max(512, 2 << av_log2(static_cast<unsigned>(want.freq / 30))));
    want.callback = &Playback::sound_callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) {
        error = std::string("Cannot open a sound device for '") + path_ + "': " + SDL_GetError();
        return false;
    }
    device_rate_ = have.freq;
    device_channels_ = have.channels;
    hw_buffer_bytes_ = static_cast<int>(have.size);
    return true;
}

int Playback::frame_width() const {
    return video_index_ < 0 ? 0 : std::max(0, input_->streams[video_index_]->codecpar->width);
}

int Playback::frame_height() const {
    return video_index_ < 0 ? 0 : std::max(0, input_->streams[video_index_]->codecpar->height);
}

void Playback::start(bool paused) {
    paused_ = paused;
    audclk_.set_paused(paused);
    vidclk_.set_paused(paused);
    extclk_.set_paused(paused);
    extclk_.set(start_s_, 0);
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, 0); // the callback plays silence while paused
    }
    play_ = std::thread(&Playback::play_thread, this);
}

void Playback::request_abort() {
    abort_ = true;
    videoq_.abort();
    audioq_.abort();
    pictq_.wake();
    sampq_.wake();
    wake_reader();
    wake_refresh();
}

void Playback::join() {
    if (play_.joinable()) {
        play_.join();
    }
}

void Playback::set_paused(bool paused) {
    if (paused == paused_) {
        return;
    }
    {
        std::lock_guard lock(refresh_mutex_);
        if (!paused) {
            // The picture due next keeps its distance to the time the pause began.
            frame_timer_ += now_seconds() - vidclk_.last_updated();
            vidclk_.set(vidclk_.get(), vidclk_.serial());
        }
        audclk_.set_paused(paused);
        vidclk_.set_paused(paused);
        extclk_.set_paused(paused);
        paused_ = paused;
        refresh_kicked_ = true;
    }
    refresh_wake_.notify_all();
    wake_reader();
}

void Playback::seek(int64_t position_us) {
    if (duration_us_ > 0) {
        position_us = std::clamp<int64_t>(position_us, 0, duration_us_);
    } else {
        position_us = std::max<int64_t>(position_us, 0);
    }
    {
        std::lock_guard lock(read_mutex_);
        seek_requested_ = true;
        seek_target_us_ = position_us;
    }
    read_wake_.notify_all();
}

// ---------------------------------------------------------------- play thread

// Runs on the play thread: reads until aborted, then ends the others.
void Playback::play_thread() {
    listener_.state(TPlayState::psPlay);
    if (video_index_ >= 0) {
        video_thread_ = std::thread(&Playback::video_decoder_thread, this);
    }
    if (audio_index_ >= 0) {
        audio_thread_ = std::thread(&Playback::audio_decoder_thread, this);
    }
    refresh_ = std::thread(&Playback::refresh_thread, this);
    read_packets();
    request_abort();
    for (std::thread* t : {&video_thread_, &audio_thread_, &refresh_}) {
        if (t->joinable()) {
            t->join();
        }
    }
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_); // waits for a running callback
        device_ = 0;
    }
    listener_.state(TPlayState::psStop);
}

// Runs on the play thread.
void Playback::read_packets() {
    ff::Packet packet = ff::make_packet();
    if (!packet) {
        return;
    }
    while (!abort_) {
        apply_seek();
        if (queues_full()) {
            wait_for_reader_wake();
            continue;
        }
        if (!paused_ && played_to_end()) {
            if (!end_reported_) {
                end_reported_ = true;
                listener_.state(TPlayState::psEnd);
            }
            wait_for_reader_wake();
            continue;
        }
        const int ret = av_read_frame(input_.get(), packet.get());
        if (ret < 0) {
            // The end, or a read error of a damaged file: play what came so far and
            // look again a little later (a seek may bring more).
            if (!eof_) {
                if (video_index_ >= 0) {
                    videoq_.put_end(video_index_);
                }
                if (audio_index_ >= 0) {
                    audioq_.put_end(audio_index_);
                }
                eof_ = true;
            }
            wait_for_reader_wake();
            continue;
        }
        eof_ = false;
        if (packet->stream_index == video_index_) {
            videoq_.put(packet.get());
        } else if (packet->stream_index == audio_index_) {
            audioq_.put(packet.get());
        } else {
            av_packet_unref(packet.get());
        }
    }
}

// Runs on the play thread.
void Playback::apply_seek() {
    int64_t target_us = 0;
    {
        std::lock_guard lock(read_mutex_);
        if (!seek_requested_) {
            return;
        }
        seek_requested_ = false;
        target_us = seek_target_us_;
    }
    const int64_t ts = target_us + static_cast<int64_t>(std::llround(start_s_ * 1e6));
    // The key picture at or before the target; the decoders skip up to the target.
    int ret = avformat_seek_file(input_.get(), -1, INT64_MIN, ts, ts, 0);
    if (ret < 0) {
        ret = av_seek_frame(input_.get(), -1, ts, AVSEEK_FLAG_BACKWARD);
    }
    if (ret < 0) {
        return;
    }
    drop_before_us_ = target_us;
    // Only this thread flushes, so the serial after the flush is the one plus one.
    video_.drop_serial = videoq_.serial() + 1;
    audio_.drop_serial = audioq_.serial() + 1;
    videoq_.flush();
    audioq_.flush();
    extclk_.set(start_s_ + static_cast<double>(target_us) / 1e6, 0);
    eof_ = false;
    end_reported_ = false;
    if (video_index_ < 0) {
        seek_report_us_ = target_us;
        seek_report_pending_ = true;
    }
    wake_refresh();
}

bool Playback::queues_full() const {
    if (videoq_.byte_size() + audioq_.byte_size() > kMaxQueueBytes) {
        return true;
    }
    auto enough = [this](int index, const PacketQueue& queue) {
        if (index < 0) {
            return true;
        }
        if (queue.packet_count() <= kMinPackets) {
            return false;
        }
        const double seconds =
            static_cast<double>(queue.duration()) * av_q2d(input_->streams[index]->time_base);
        return queue.duration() == 0 || seconds > 1.0;
    };
    return enough(video_index_, videoq_) && enough(audio_index_, audioq_);
}

bool Playback::played_to_end() const {
    const bool sound_done =
        audio_index_ < 0 || (audio_.finished == audioq_.serial() && sampq_.remaining() == 0);
    const bool video_done =
        video_index_ < 0 || (video_.finished == videoq_.serial() && pictq_.remaining() == 0);
    return sound_done && video_done;
}

void Playback::wait_for_reader_wake() {
    std::unique_lock lock(read_mutex_);
    read_wake_.wait_for(lock, std::chrono::milliseconds(10),
                        [this] { return abort_ || seek_requested_; });
}

void Playback::wake_reader() {
    { std::lock_guard lock(read_mutex_); }
    read_wake_.notify_all();
}

// ---------------------------------------------------------------- decoders

// Runs on a decoder thread. 1: a frame; 0: the stream was decoded to its end (or a
// frame failed); -1: aborted.
int Playback::decode_frame(Decoder& d, AVFrame* frame) {
    for (;;) {
        if (d.queue->serial() == d.packet_serial) {
            const int ret = avcodec_receive_frame(d.context.get(), frame);
            if (ret >= 0) {
                return 1;
            }
            if (ret == AVERROR_EOF) {
                d.finished = d.packet_serial;
                avcodec_flush_buffers(d.context.get());
                return 0;
            }
            // EAGAIN wants the next packet; other errors concern one damaged frame.
        }
        for (;;) {
            if (d.queue->packet_count() == 0) {
                wake_reader();
            }
            if (d.pending) {
                d.pending = false;
            } else {
                const int old_serial = d.packet_serial;
                if (!d.queue->get(d.packet.get(), d.packet_serial)) {
                    return -1;
                }
                if (old_serial != d.packet_serial) {
                    avcodec_flush_buffers(d.context.get());
                    d.finished = 0;
                }
            }
            if (d.queue->serial() == d.packet_serial) {
                break;
            }
            av_packet_unref(d.packet.get());
        }
        const bool end_mark = d.packet->data == nullptr;
        if (&d == &video_ && !end_mark) {
            // Pictures that no other picture refers to and that end before a seek's
            // target are not decoded at all: the way from the key picture to the
            // target is most of the wait for the new place.
            d.context->skip_frame =
                skippable_before_target(d, *d.packet) ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        }
        const int ret = avcodec_send_packet(d.context.get(), end_mark ? nullptr : d.packet.get());
        if (ret == AVERROR(EAGAIN)) {
            d.pending = true; // frames first, then this packet again
        } else {
            av_packet_unref(d.packet.get());
        }
    }
}

bool Playback::before_seek_target(const Decoder& d, double pts, double duration) const {
    if (d.packet_serial != d.drop_serial || is_nan(pts)) {
        return false;
    }
    const int64_t end_us = to_media_us(pts) + static_cast<int64_t>(std::llround(duration * 1e6));
    return end_us <= drop_before_us_;
}

// A packet whose picture would be dropped as before the seek's target once decoded.
bool Playback::skippable_before_target(const Decoder& d, const AVPacket& packet) const {
    if (packet.pts == AV_NOPTS_VALUE || video_frame_duration_ <= 0) {
        return false;
    }
    const double pts =
        static_cast<double>(packet.pts) * av_q2d(input_->streams[packet.stream_index]->time_base);
    return before_seek_target(d, pts, video_frame_duration_);
}

// Runs on the video decoder thread. A picture decoded after its time has passed on
// the master clock is dropped before it is queued and converted, so that a machine
// that decodes too slowly catches up with the sound (as FFmpeg's small player does).
// Not while paused, and not before the first picture after an open or seek is shown.
bool Playback::late_already(double pts) {
    if (paused_ || is_nan(pts) || video_.packet_serial != vidclk_.serial() ||
        videoq_.packet_count() == 0) {
        return false;
    }
    const double diff = pts - master_clock();
    if (is_nan(diff) || std::fabs(diff) >= kNoSyncThreshold || diff >= 0) {
        return false;
    }
    ++dropped_;
    return true;
}

// Runs on the video decoder thread.
void Playback::video_decoder_thread() {
    ff::Frame frame = ff::make_frame();
    AVStream* st = input_->streams[video_index_];
    const double frame_duration = video_frame_duration_;
    while (frame) {
        const int got = decode_frame(video_, frame.get());
        if (got < 0) {
            return;
        }
        if (got == 0) {
            continue;
        }
        const double pts =
            frame->best_effort_timestamp == AV_NOPTS_VALUE
                ? NAN
                : static_cast<double>(frame->best_effort_timestamp) * av_q2d(st->time_base);
        if (before_seek_target(video_, pts, frame_duration) || late_already(pts)) {
            av_frame_unref(frame.get());
            continue;
        }
        QueuedFrame* slot = pictq_.peek_writable();
        if (slot == nullptr) {
            return;
        }
        slot->pts = pts;
        slot->duration = frame_duration;
        slot->serial = video_.packet_serial;
        av_frame_unref(slot->frame.get());
        av_frame_move_ref(slot->frame.get(), frame.get());
        pictq_.push();
        wake_refresh();
    }
}

// Runs on the audio decoder thread.
void Playback::audio_decoder_thread() {
    ff::Frame frame = ff::make_frame();
    AVStream* st = input_->streams[audio_index_];
    while (frame) {
        const int got = decode_frame(audio_, frame.get());
        if (got < 0) {
            return;
        }
        if (got == 0 || frame->sample_rate <= 0) {
            continue;
        }
        const double pts = frame->pts == AV_NOPTS_VALUE
                               ? NAN
                               : static_cast<double>(frame->pts) * av_q2d(st->time_base);
        const double duration = static_cast<double>(frame->nb_samples) / frame->sample_rate;
        if (before_seek_target(audio_, pts, duration)) {
            av_frame_unref(frame.get());
            continue;
        }
        QueuedFrame* slot = sampq_.peek_writable();
        if (slot == nullptr) {
            return;
        }
        slot->pts = pts;
        slot->duration = duration;
        slot->serial = audio_.packet_serial;
        av_frame_unref(slot->frame.get());
        av_frame_move_ref(slot->frame.get(), frame.get());
        sampq_.push();
    }
}

// ---------------------------------------------------------------- pictures

// Runs on the refresh thread: shows pictures when they are due and reports the
// playing position.
void Playback::refresh_thread() {
    std::unique_lock lock(refresh_mutex_);
    while (!abort_) {
        double remaining = kRefreshPeriod;
        if (video_index_ >= 0) {
            bool first_of_serial = false;
            if (QueuedFrame* vp = refresh_video(remaining, first_of_serial)) {
                // Converted and handed over without the lock, so that neither the
                // decoder's wake-ups nor the controlling thread wait for it. Only this
                // thread takes frames out of the queue: vp stays valid meanwhile.
                lock.unlock();
                show(vp->frame.get(), vp->pts, first_of_serial);
                lock.lock();
                // Shown and reported before it leaves the queue, so that the end of
                // the media is only seen after the last position report.
                pictq_.next();
                continue;
            }
        } else {
            refresh_sound_position();
        }
        refresh_wake_.wait_for(lock, std::chrono::duration<double>(remaining),
                               [this] { return abort_ || refresh_kicked_; });
        refresh_kicked_ = false;
    }
}

// Runs on the refresh thread, refresh_mutex_ held: the picture to show now (it stays
// in the queue until shown), or null with `remaining` lowered to when one is due.
QueuedFrame* Playback::refresh_video(double& remaining, bool& first) {
    while (pictq_.remaining() > 0) {
        QueuedFrame* last = pictq_.peek_last();
        QueuedFrame* vp = pictq_.peek();
        if (vp->serial != videoq_.serial()) {
            pictq_.next(); // decoded before a seek
            continue;
        }
        const bool first_of_serial = shown_serial_ != vp->serial;
        if (last->serial != vp->serial || first_of_serial) {
            frame_timer_ = now_seconds();
        }
        if (paused_ && !first_of_serial) {
            // A paused player still shows the first picture after an open or seek.
            return nullptr;
        }
        if (!first_of_serial) {
            const double delay = target_delay(frame_gap(*last, *vp));
            const double time = now_seconds();
            if (time < frame_timer_ + delay) {
                remaining = std::min(frame_timer_ + delay - time, remaining);
                return nullptr;
            }
            frame_timer_ += delay;
            if (delay > 0 && time - frame_timer_ > kSyncThresholdMax) {
                frame_timer_ = time;
            }
            if (pictq_.remaining() > 1) {
                QueuedFrame* after = pictq_.peek_next();
                if (time > frame_timer_ + frame_gap(*vp, *after)) {
                    ++dropped_; // too late: the next one is due already
                    if (!is_nan(vp->pts)) {
                        vidclk_.set(vp->pts, vp->serial);
                    }
                    pictq_.next();
                    continue;
                }
            }
        }
        if (!is_nan(vp->pts)) {
            vidclk_.set(vp->pts, vp->serial);
            measure(vp->pts);
            if (audio_index_ < 0) {
                const double ext = extclk_.get();
                if (is_nan(ext) || std::fabs(ext - vp->pts) > kNoSyncThreshold) {
                    extclk_.set(vp->pts, 0);
                }
            }
        }
        shown_serial_ = vp->serial;
        picture_serial_ = vp->serial;
        first = first_of_serial;
        return vp;
    }
    return nullptr;
}

// Runs on the refresh thread, refresh_mutex_ held.
void Playback::refresh_sound_position() {
    if (seek_report_pending_.exchange(false)) {
        report(seek_report_us_, true);
        return;
    }
    if (paused_) {
        return;
    }
    const double clock = audclk_.get();
    if (!is_nan(clock)) {
        report(to_media_us(clock), !reported_once_);
    }
}

void Playback::show(const AVFrame* frame, double pts, bool force_report) {
    {
        std::lock_guard lock(shown_mutex_);
        av_frame_unref(shown_.get());
        av_frame_ref(shown_.get(), frame);
    }
    // The box the picture must fit, with its display aspect kept.
    const int w = frame->width;
    const int h = frame->height;
    int box_w = shared_.display_width;
    int box_h = shared_.display_height;
    if (box_w <= 0 || box_h <= 0) {
        box_w = w;
        box_h = h;
    }
    double aspect = static_cast<double>(w) / h;
    if (frame->sample_aspect_ratio.num > 0 && frame->sample_aspect_ratio.den > 0) {
        aspect *= av_q2d(frame->sample_aspect_ratio);
    }
    int out_w = box_w;
    int out_h = static_cast<int>(std::lround(box_w / aspect));
    if (out_h > box_h) {
        out_h = box_h;
        out_w = static_cast<int>(std::lround(box_h * aspect));
    }
    out_w = std::max(out_w, 1);
    out_h = std::max(out_h, 1);
    display_sws_.reset(sws_getCachedContext(
        display_sws_.release(), w, h, static_cast<AVPixelFormat>(frame->format), out_w, out_h,
        AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (display_sws_) {
        RgbPicture picture;
        picture.width = out_w;
        picture.height = out_h;
        picture.pixels.resize(static_cast<size_t>(picture.stride()) * static_cast<size_t>(out_h));
        uint8_t* dst[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
        int dst_stride[4] = {picture.stride(), 0, 0, 0};
        sws_scale(display_sws_.get(), frame->data, frame->linesize, 0, h, dst, dst_stride);
        listener_.picture(picture);
    }
    if (!is_nan(pts)) {
        report(to_media_us(pts), force_report);
    }
}

void Playback::report(int64_t position_us, bool force) {
    if (!force && reported_once_ && std::llabs(position_us - last_reported_us_) <= kReportStep) {
        return;
    }
    reported_once_ = true;
    last_reported_us_ = position_us;
    position_us_ = position_us;
    listener_.position(position_us);
}

void Playback::measure(double pts) {
    std::lock_guard lock(stats_mutex_);
    ++stats_.shown_frames;
    const double heard = audio_index_ >= 0 && !paused_ ? audclk_.get() : NAN;
    if (is_nan(heard)) {
        return;
    }
    const double diff = pts - heard;
    stats_.last_av_s = diff;
    av_sum_ += std::fabs(diff);
    ++av_count_;
    stats_.mean_abs_av_s = av_sum_ / static_cast<double>(av_count_);
    stats_.max_abs_av_s = std::max(stats_.max_abs_av_s, std::fabs(diff));
}

PlayerStats Playback::stats() const {
    std::lock_guard lock(stats_mutex_);
    PlayerStats s = stats_;
    s.dropped_frames = dropped_;
    return s;
}

double Playback::frame_gap(const QueuedFrame& a, const QueuedFrame& b) const {
    if (a.serial != b.serial) {
        return 0.0;
    }
    const double gap = b.pts - a.pts;
    if (is_nan(gap) || gap <= 0 || gap > max_frame_duration_) {
        return a.duration;
    }
    return gap;
}

double Playback::master_clock() const {
    const bool sound_running =
        audio_index_ >= 0 && !(audio_.finished == audioq_.serial() && sampq_.remaining() == 0);
    return sound_running ? audclk_.get() : extclk_.get();
}

// How long the shown picture stays, corrected towards the master clock.
double Playback::target_delay(double delay) const {
    const double diff = vidclk_.get() - master_clock();
    const double threshold = std::clamp(delay, kSyncThresholdMin, kSyncThresholdMax);
    if (!is_nan(diff) && std::fabs(diff) < max_frame_duration_) {
        if (diff <= -threshold) {
            delay = std::max(0.0, delay + diff);
        } else if (diff >= threshold && delay > kSyncThresholdMax) {
            delay += diff;
        } else if (diff >= threshold) {
            delay *= 2;
        }
    }
    return delay;
}

void Playback::wake_refresh() {
    {
        std::lock_guard lock(refresh_mutex_);
        refresh_kicked_ = true;
    }
    refresh_wake_.notify_all();
}

int64_t Playback::to_media_us(double pts) const {
    return static_cast<int64_t>(std::llround((pts - start_s_) * 1e6));
}

RgbPicture Playback::current_picture() const {
    RgbPicture picture;
    if (video_index_ < 0) {
        return picture;
    }
    std::lock_guard lock(shown_mutex_);
    const AVFrame* f = shown_.get();
    const bool have = f->width > 0 && f->height > 0 && f->data[0] != nullptr;
    picture.width = have ? f->width : frame_width();
    picture.height = have ? f->height : frame_height();
    picture.pixels.assign(static_cast<size_t>(picture.stride()) *
                              static_cast<size_t>(std::max(0, picture.height)),
                          0);
    if (!have) {
        return picture; // black until the first frame is shown
    }
    picture_sws_.reset(sws_getCachedContext(
        picture_sws_.release(), f->width, f->height, static_cast<AVPixelFormat>(f->format),
        f->width, f->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!picture_sws_) {
        return {};
    }
    uint8_t* dst[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
    int dst_stride[4] = {picture.stride(), 0, 0, 0};
    sws_scale(picture_sws_.get(), f->data, f->linesize, 0, f->height, dst, dst_stride);
    return picture;
}

// ---------------------------------------------------------------- sound

// Runs on the sound device's thread.
void Playback::sound_callback(void* self, uint8_t* stream, int length) {
    static_cast<Playback*>(self)->fill_sound(stream, length);
}

// Runs on the sound device's thread: hands out converted samples, silence when
// paused or when none are decoded yet, and sets the sound clock to what is heard.
void Playback::fill_sound(uint8_t* stream, int length) {
    const double callback_time = now_seconds();
    const int frame_bytes = device_channels_ * 2;
    while (length > 0) {
        if (sound_index_ >= sound_size_) {
            const int size = next_sound_frame();
            has_sound_ = size > 0;
            sound_size_ = has_sound_ ? size : 512 / frame_bytes * frame_bytes;
            sound_index_ = 0;
        }
        const int n = std::min(sound_size_ - sound_index_, length);
        const int volume =
            shared_.mute ? 0 : std::clamp(shared_.volume.load(), 0, SDL_MIX_MAXVOLUME);
        if (has_sound_ && volume == SDL_MIX_MAXVOLUME) {
            std::memcpy(stream, sound_buffer_.data() + sound_index_, static_cast<size_t>(n));
        } else {
            std::memset(stream, 0, static_cast<size_t>(n));
            if (has_sound_ && volume > 0) {
                SDL_MixAudioFormat(stream, sound_buffer_.data() + sound_index_, AUDIO_S16SYS,
                                   static_cast<Uint32>(n), volume);
            }
        }
        length -= n;
        stream += n;
        sound_index_ += n;
    }
    if (sound_clock_known_) {
        const int bytes_per_second = device_rate_ * frame_bytes;
        const int unplayed = 2 * hw_buffer_bytes_ + (sound_size_ - sound_index_);
        audclk_.set_at(sound_clock_ - static_cast<double>(unplayed) / bytes_per_second,
                       sound_clock_serial_, callback_time);
        const double heard = audclk_.get();
        if (!is_nan(heard)) {
            extclk_.set(heard, 0); // runs on from here when the sound ends first
        }
    }
}

// Runs on the sound device's thread: converts the next decoded frame of the current
// serial into sound_buffer_; its size in bytes, or -1 when there is none (paused,
// not decoded yet, or the end).
int Playback::next_sound_frame() {
    if (paused_ || sound_waits_for_picture()) {
        return -1;
    }
    QueuedFrame* af = nullptr;
    do {
        if (sampq_.remaining() == 0) {
            return -1;
        }
        af = sampq_.peek();
        sampq_.next();
    } while (af->serial != audioq_.serial());
    AVFrame* f = af->frame.get();
    if (!swr_ || swr_in_rate_ != f->sample_rate || swr_in_format_ != f->format ||
        av_channel_layout_compare(&swr_in_layout_, &f->ch_layout) != 0) {
        AVChannelLayout out_layout{};
        av_channel_layout_default(&out_layout, device_channels_);
        SwrContext* swr = nullptr;
        int ret =
            swr_alloc_set_opts2(&swr, &out_layout, AV_SAMPLE_FMT_S16, device_rate_, &f->ch_layout,
                                static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&out_layout);
        swr_.reset(swr);
        if (ret < 0 || swr_init(swr_.get()) < 0) {
            swr_.reset();
            return -1;
        }
        av_channel_layout_uninit(&swr_in_layout_);
        av_channel_layout_copy(&swr_in_layout_, &f->ch_layout);
        swr_in_rate_ = f->sample_rate;
        swr_in_format_ = f->format;
    }
    const int max_out =
        static_cast<int>(static_cast<int64_t>(f->nb_samples) * device_rate_ / f->sample_rate) + 256;
    sound_buffer_.resize(static_cast<size_t>(max_out) * static_cast<size_t>(device_channels_) * 2);
    uint8_t* out[1] = {sound_buffer_.data()};
    const int samples = swr_convert(swr_.get(), out, max_out,
                                    const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (samples < 0) {
        return -1;
    }
    if (!is_nan(af->pts)) {
        sound_clock_ = af->pts + af->duration;
        sound_clock_serial_ = af->serial;
        sound_clock_known_ = true;
    }
    return samples * device_channels_ * 2;
}

// Runs on the sound device's thread. After an open or a seek, the sound of the new
// place waits until its first picture is on screen: reaching that picture from the
// key picture before it can take a while for a large video, and sound running ahead
// meanwhile would leave every following picture late (dropped until the pictures
// caught up). Not when the pictures of this serial are over, nor for ever.
bool Playback::sound_waits_for_picture() {
    if (video_index_ < 0) {
        return false;
    }
    const int serial = videoq_.serial();
    if (picture_serial_ == serial || video_.finished == serial) {
        return false;
    }
    const double now = now_seconds();
    if (held_serial_ != serial) {
        held_serial_ = serial;
        held_since_ = now;
    }
    return now - held_since_ < kSoundHoldLimit;
}

} // namespace movara::media
