/*
 * Writes one media file through an FFmpeg muxer, from context to trailer. Calls run in the order
 * create, add_stream for each stream, write_header, write for each packet, finish: the header
 * needs the streams, the packets need the header. A file that does not reach a successful finish
 * is closed and deleted, by finish itself or by the destructor.
 */
#include "media/output_file.h"

#include "media/ff_log.h"

#include <filesystem>

namespace movara::media {

OutputFile::~OutputFile() {
    // Must come before the context is freed, because closing the file goes through ctx_.
    if (!done_) {
        discard();
    }
    avformat_free_context(ctx_);
}

bool OutputFile::create(const AVOutputFormat* format, const std::string& file, std::string& error) {
    file_ = file;
    ff::clear_logged_error();
    int ret = avformat_alloc_output_context2(&ctx_, format, nullptr, file.c_str());
    if (ret < 0 || ctx_ == nullptr) {
        error = ff::describe("Cannot prepare '" + file + "'", ret);
        return false;
    }
    // The ffmpeg command's default muxing delay; without it the MPEG program stream
    // muxer runs its buffer model dry.
    ctx_->max_delay = 700000;
    return true;
}

AVStream* OutputFile::add_stream() {
    AVStream* stream = avformat_new_stream(ctx_, nullptr);
    if (stream != nullptr) {
        // Grows in step with the context's streams, so that write() can look up the last dts by
        // stream_index.
        last_dts_.push_back(AV_NOPTS_VALUE);
    }
    return stream;
}

bool OutputFile::write_header(const ff::Dictionary& muxer_options, std::string& error) {
    ff::clear_logged_error();
    if ((ctx_->oformat->flags & AVFMT_NOFILE) == 0) {
        int ret = avio_open(&ctx_->pb, file_.c_str(), AVIO_FLAG_WRITE);
        if (ret < 0) {
            error = ff::describe("Cannot create '" + file_ + "'", ret);
            return false;
        }
    }
    // Set only after a successful open, so that discard() does not delete a file that could not be
    // opened for writing.
    io_open_ = true;
    ff::Dictionary options = muxer_options;
    int ret = avformat_write_header(ctx_, options.address());
    if (ret < 0) {
        error = ff::describe("Cannot write the header of '" + file_ + "'", ret);
        return false;
    }
    header_written_ = true;
    return true;
}

bool OutputFile::write(AVPacket* pkt, AVRational time_base, std::string& error) {
    AVStream* stream = ctx_->streams[pkt->stream_index];
    av_packet_rescale_ts(pkt, time_base, stream->time_base);
    int64_t& last = last_dts_[static_cast<size_t>(pkt->stream_index)];
    if (pkt->dts != AV_NOPTS_VALUE && last != AV_NOPTS_VALUE) {
        // Within a stream dts must rise, or at least not fall where the muxer allows equal stamps.
        // With last at 100 and a strict muxer, a packet with dts 98 and pts 99 leaves with both at
        // 101.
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
    if (pkt->dts != AV_NOPTS_VALUE) {
        // Noted before the write, which takes the packet over.
        last = pkt->dts;
    }
    ff::clear_logged_error();
    int ret = av_interleaved_write_frame(ctx_, pkt);
    if (ret < 0) {
        error = ff::describe("Cannot write to '" + file_ + "'", ret);
        return false;
    }
    ++packets_written_;
    return true;
}

bool OutputFile::finish(std::string& error) {
    ff::clear_logged_error();
    int ret = header_written_ ? av_write_trailer(ctx_) : 0;
    // A failed write may show only in the I/O context, so its error counts even when the trailer
    // call succeeded.
    if (ret >= 0 && io_open_ && ctx_->pb != nullptr && ctx_->pb->error < 0) {
        ret = ctx_->pb->error;
    }
    if (ret < 0) {
        error = ff::describe("Cannot finish '" + file_ + "'", ret);
        discard();
        return false;
    }
    close_io();
    done_ = true;
    return true;
}

void OutputFile::discard() {
    // Read first, as close_io() clears it.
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
