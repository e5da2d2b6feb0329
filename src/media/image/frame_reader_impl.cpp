/*
 * Demuxes a media file with FFmpeg, decodes its first video stream one picture at a time and hands
 * out the current picture as upright RGB. open() sets up the demuxer, the frames and the decoder;
 * decode_next_frame() pulls from the decoder and feeds it packets only when it asks for more;
 * picture() converts whatever was decoded last. end_ and draining_ record how far the stream has
 * run, and both close() and seek() reset them. A file without video leaves stream_ at -1 and
 * decoder_ null, which the other methods test before they use either.
 */
#include "media/image/frame_reader_impl.h"

#include "media/ff/ff_log.h"
#include "media/ff/ff_setup.h"

namespace movara::media {

FrameReaderImpl::FrameReaderImpl() {
    ff::set_up();
}

bool FrameReaderImpl::open(const std::string& path) {
    // The stream loop below counts up from zero and picks a stream only while stream_ is -1, so
    // the state of an earlier file has to be gone first.
    close();
    error_.clear();
    AVFormatContext* raw = nullptr;
    ff::clear_logged_error();
    int ret = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (ret < 0) {
        error_ = ff::describe("Cannot open '" + path + "'", ret);
        return false;
    }
    // From here ctx_ owns the demuxer, so the close() on the later failure paths frees it.
    ctx_.reset(raw);
    ret = avformat_find_stream_info(ctx_.get(), nullptr);
    if (ret < 0) {
        error_ = ff::describe("Cannot read the streams of '" + path + "'", ret);
        close();
        return false;
    }
    for (unsigned i = 0; i < ctx_->nb_streams; ++i) {
        AVStream* st = ctx_->streams[i];
        // Cover art is stored as a video stream holding one attached picture; leaving it out makes
        // a song with a cover count as a file without video.
        bool video = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                     (st->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
        if (video) {
            ++video_streams_;
            if (stream_ < 0) {
                stream_ = static_cast<int>(i);
            }
        }
        // Runs after the choice above, so the chosen stream is spared: with audio at 0 and video
        // at 1 and 2, stream_ becomes 1 and streams 0 and 2 are discarded.
        if (static_cast<int>(i) != stream_) {
            st->discard = AVDISCARD_ALL;
        }
    }
    frame_ = ff::make_frame();
    next_ = ff::make_frame();
    packet_ = ff::make_packet();
    if (!frame_ || !next_ || !packet_) {
        error_ = "No memory left to read the pictures of '" + path + "'";
        close();
        return false;
    }
    // Media without video still opens; decoder_ stays null, so decode_next_frame() and seek()
    // return false.
    if (stream_ < 0) {
        return true;
    }
    AVStream* st = ctx_->streams[stream_];
    orientation_ = orientation_of(st);
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (codec == nullptr) {
        error_ = "No decoder for the video of '" + path + "' (" +
                 avcodec_get_name(st->codecpar->codec_id) + ")";
        close();
        return false;
    }
    decoder_.reset(avcodec_alloc_context3(codec));
    ret = decoder_ ? avcodec_parameters_to_context(decoder_.get(), st->codecpar) : AVERROR(ENOMEM);
    if (ret >= 0) {
        decoder_->pkt_timebase = st->time_base;
        // Zero lets FFmpeg choose the number of decoding threads.
        decoder_->thread_count = 0;
        ff::clear_logged_error();
        ret = avcodec_open2(decoder_.get(), codec, nullptr);
    }
    if (ret < 0) {
        error_ = ff::describe("Cannot open the video decoder for '" + path + "'", ret);
        close();
        return false;
    }
    return true;
}

void FrameReaderImpl::close() {
    decoder_.reset();
    ctx_.reset();
    stream_ = -1;
    video_streams_ = 0;
    orientation_ = {};
    end_ = false;
    draining_ = false;
    have_picture_ = false;
    // The first open() gets here before any frame exists. Later the frame object is kept and only
    // its pixels are released.
    if (frame_) {
        av_frame_unref(frame_.get());
    }
}

int FrameReaderImpl::width() const {
    if (stream_ < 0) {
        return 0;
    }
    const AVCodecParameters* par = ctx_->streams[stream_]->codecpar;
    // A stored 1920x1080 stream that needs transposing reports 1080 here and 1920 from height().
    return std::max(0, orientation_.transpose ? par->height : par->width);
}

int FrameReaderImpl::height() const {
    if (stream_ < 0) {
        return 0;
    }
    const AVCodecParameters* par = ctx_->streams[stream_]->codecpar;
    return std::max(0, orientation_.transpose ? par->width : par->height);
}

bool FrameReaderImpl::decode_next_frame() {
    if (!decoder_ || end_) {
        return false;
    }
    for (;;) {
        // Asks the decoder first, since one packet may yield several pictures or none. Only EAGAIN
        // leads on to reading another packet.
        int ret = avcodec_receive_frame(decoder_.get(), next_.get());
        if (ret >= 0) {
            // The picture before stays until a new one has been decoded.
            av_frame_unref(frame_.get());
            av_frame_move_ref(frame_.get(), next_.get());
            have_picture_ = true;
            return true;
        }
        if (ret == AVERROR_EOF) {
            end_ = true;
            return false;
        }
        if (ret != AVERROR(EAGAIN)) {
            // A damaged picture: go on with the next one.
            continue;
        }
        if (draining_) {
            end_ = true;
            return false;
        }
        ret = av_read_frame(ctx_.get(), packet_.get());
        // Any read failure counts as the end of input. The null packet makes the decoder release
        // the pictures it still holds for reordering, and the loop goes on collecting them.
        if (ret < 0) {
            draining_ = true;
            avcodec_send_packet(decoder_.get(), nullptr);
            continue;
        }
        if (packet_->stream_index == stream_) {
            avcodec_send_packet(decoder_.get(), packet_.get());
        }
        av_packet_unref(packet_.get());
    }
}

RgbPicture FrameReaderImpl::picture() const {
    RgbPicture picture;
    if (stream_ < 0) {
        return picture;
    }
    const AVFrame* f = frame_.get();
    // After a seek the old picture still counts as decoded until the next one arrives, because
    // seek() leaves have_picture_ alone.
    bool decoded = have_picture_ && f->width > 0 && f->height > 0;
    picture.width = decoded ? f->width : width();
    picture.height = decoded ? f->height : height();
    if (decoded && orientation_.transpose) {
        std::swap(picture.width, picture.height);
    }
    picture.pixels.assign(static_cast<size_t>(picture.stride()) * std::max(0, picture.height), 0);
    if (!decoded) {
        return picture;
    }
    // sws_getCachedContext either reuses the context it is given or frees it and makes another, so
    // sws_ must give up ownership before the call and take the result back after it.
    SwsContext* sws = sws_getCachedContext(
        sws_.release(), f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
        f->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    sws_.reset(sws);
    if (sws != nullptr) {
        if (orientation_.upright()) {
            uint8_t* dst[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
            int stride[4] = {picture.stride(), 0, 0, 0};
            sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
        } else {
            // Pixels are converted in stored orientation first, in tightly packed rows, because
            // picture already has the turned size.
            std::vector<uint8_t> stored(static_cast<size_t>(f->width) * 3 * f->height);
            uint8_t* dst[4] = {stored.data(), nullptr, nullptr, nullptr};
            int stride[4] = {f->width * 3, 0, 0, 0};
            sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
            turn_upright(stored.data(), f->width, f->height, f->width * 3, orientation_, picture);
        }
    }
    return picture;
}

bool FrameReaderImpl::seek(int64_t time_us) {
    if (!decoder_) {
        return false;
    }
    AVStream* st = ctx_->streams[stream_];
    int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    // Stream timestamps need not start at zero: with a time base of 1/90000 and a start of 900,
    // two seconds become 900 + 180000 = 180900.
    int64_t target = start + av_rescale_q(time_us, AV_TIME_BASE_Q, st->time_base);
    int ret = av_seek_frame(ctx_.get(), stream_, target, AVSEEK_FLAG_BACKWARD);
    if (ret < 0) {
        // Some files only seek by bytes; the start is always at byte 0.
        if (time_us != 0 || av_seek_frame(ctx_.get(), stream_, 0, AVSEEK_FLAG_BYTE) < 0) {
            error_ = ff::describe("Cannot seek", ret);
            return false;
        }
    }
    // The decoder still holds pictures from the old position, and after draining it accepts no
    // packets until it is flushed.
    avcodec_flush_buffers(decoder_.get());
    end_ = false;
    draining_ = false;
    return true;
}

} // namespace movara::media
