/*
 * Writes one media file through FFmpeg's muxer and removes it again when it did not come out
 * whole. Calls go in the order create, add_stream, write_header, write, then finish or discard.
 * io_open_ records that a file may exist to be removed and done_ that its fate is settled; the
 * destructor discards an output that is not settled. Packets from several threads meet in write,
 * where one lock guards the muxer and the last time stamps.
 */
#include "media/engine/output_file.h"

#include "media/ff/ff_log.h"

#include <filesystem>

namespace movara::media {

OutputFile::~OutputFile() {
    if (!done_) {
        discard();
    }
    avformat_free_context(ctx_);
}

Status OutputFile::create(const AVOutputFormat* format, const std::string& file) {
    file_ = file;
    ff::clear_logged_error();
    int ret = avformat_alloc_output_context2(&ctx_, format, nullptr, file.c_str());
    if (ret < 0 || ctx_ == nullptr) {
        return ff::failure("Cannot prepare '" + file + "'", ret < 0 ? ret : AVERROR(ENOMEM));
    }
    // The ffmpeg command's default muxing delay; without it the MPEG program stream
    // muxer runs its buffer model dry.
    ctx_->max_delay = 700000;
    return {};
}

AVStream* OutputFile::add_stream() {
    AVStream* stream = avformat_new_stream(ctx_, nullptr);
    if (stream != nullptr) {
        // Grows together with the muxer's streams, so a stream index is valid for both lists.
        last_dts_.push_back(AV_NOPTS_VALUE);
    }
    return stream;
}

Status OutputFile::write_header(const ff::Dictionary& muxer_options) {
    ff::clear_logged_error();
    if ((ctx_->oformat->flags & AVFMT_NOFILE) == 0) {
        int ret = avio_open(&ctx_->pb, file_.c_str(), AVIO_FLAG_WRITE);
        if (ret < 0) {
            return ff::failure("Cannot create '" + file_ + "'", ret);
        }
    }
    // Set before the header is written, so that a failed header still gets its file removed.
    io_open_ = true;
    // avformat_write_header swaps the dictionary it is given for the options it did not use, so it
    // gets a local one.
    ff::Dictionary options = muxer_options;
    int ret = avformat_write_header(ctx_, options.address());
    if (ret < 0) {
        return ff::failure("Cannot write the header of '" + file_ + "'", ret);
    }
    header_written_ = true;
    return {};
}

Status OutputFile::write(AVPacket* pkt, AVRational time_base) {
    std::lock_guard lock(write_mutex_);
    AVStream* stream = ctx_->streams[pkt->stream_index];
    av_packet_rescale_ts(pkt, time_base, stream->time_base);
    int64_t& last = last_dts_[static_cast<size_t>(pkt->stream_index)];
    if (pkt->dts != AV_NOPTS_VALUE && last != AV_NOPTS_VALUE) {
        // Strict muxers need each decoding time above the last. With last at 100, a packet with
        // dts 98 and pts 99 leaves with 101 for both.
        int64_t least = (ctx_->oformat->flags & AVFMT_TS_NONSTRICT) != 0 ? last : last + 1;
        if (pkt->dts < least) {
            if (pkt->pts != AV_NOPTS_VALUE && pkt->pts >= pkt->dts) {
                pkt->pts = std::max(pkt->pts, least);
            }
            pkt->dts = least;
        }
    }
    if (pkt->pts != AV_NOPTS_VALUE && pkt->dts != AV_NOPTS_VALUE && pkt->pts < pkt->dts) {
        pkt->pts = pkt->dts;
    }
    // Must come before the write call, which takes the packet's data and leaves the packet blank.
    if (pkt->dts != AV_NOPTS_VALUE) {
        last = pkt->dts;
    }
    ff::clear_logged_error();
    int ret = av_interleaved_write_frame(ctx_, pkt);
    if (ret < 0) {
        return ff::failure("Cannot write to '" + file_ + "'", ret);
    }
    ++packets_written_;
    return {};
}

Status OutputFile::finish() {
    ff::clear_logged_error();
    int ret = header_written_ ? av_write_trailer(ctx_) : 0;
    // An I/O error recorded in pb counts as a failure even when the trailer call reported none.
    if (ret >= 0 && io_open_ && ctx_->pb != nullptr && ctx_->pb->error < 0) {
        ret = ctx_->pb->error;
    }
    if (ret < 0) {
        Failure failure = ff::failure("Cannot finish '" + file_ + "'", ret);
        discard();
        return failure;
    }
    close_io();
    done_ = true;
    return {};
}

void OutputFile::discard() {
    // Read before close_io() clears the flag. After finish() or an earlier discard() it is false
    // and nothing is removed.
    bool created = io_open_;
    close_io();
    if (created) {
        std::error_code ec;
        std::filesystem::remove(file_, ec);
    }
    done_ = true;
}

void OutputFile::close_io() {
    if (io_open_ && ctx_ != nullptr && (ctx_->oformat->flags & AVFMT_NOFILE) == 0) {
        avio_closep(&ctx_->pb);
    }
    io_open_ = false;
}

} // namespace movara::media
