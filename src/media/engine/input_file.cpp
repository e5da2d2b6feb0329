/*
 * Opens one media file, picks at most one video and one main audio stream, and sets the rest to be
 * discarded by the demuxer. open() must come first, since the other steps work on its context and
 * stream indexes; take_every_audio_stream() and ignore_streams() then widen or narrow the choice
 * before decoders are opened. start_us_ and the plan's seek offset together turn file time stamps
 * into time counted from the seek point.
 */
#include "media/engine/input_file.h"

#include "media/ff/ff_log.h"

namespace movara::media {

namespace {

// Leaves the decoder either fully open or empty. open_decoders() relies on that, because it takes
// a non-empty handle for an open decoder.
Status open_decoder(AVStream* stream, AVFormatContext* ctx, ff::CodecContext& decoder,
                    const std::string& file) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) {
        return Failure{AVERROR_DECODER_NOT_FOUND,
                       "No decoder for the " +
                           std::string(av_get_media_type_string(stream->codecpar->codec_type)) +
                           " of '" + file + "' (" + avcodec_get_name(stream->codecpar->codec_id) +
                           ")"};
    }
    decoder.reset(avcodec_alloc_context3(codec));
    if (!decoder) {
        return Failure{AVERROR(ENOMEM), "No memory left to open the " + std::string(codec->name) +
                                            " decoder for '" + file + "'"};
    }
    int ret = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    if (ret >= 0) {
        // Packets carry time stamps in the stream's time base, which the codec parameters do not
        // include, so the decoder is told separately.
        decoder->pkt_timebase = stream->time_base;
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            decoder->framerate = av_guess_frame_rate(ctx, stream, nullptr);
        }
        // As the ffmpeg command does: as many threads as the machine has.
        decoder->thread_count = 0;
        ff::clear_logged_error();
        ret = avcodec_open2(decoder.get(), codec, nullptr);
    }
    if (ret < 0) {
        decoder.reset();
        return ff::failure(
            "Cannot open the " + std::string(codec->name) + " decoder for '" + file + "'", ret);
    }
    return {};
}

} // namespace

Status InputFile::open(const InputPlan& plan) {
    plan_ = plan;
    AVFormatContext* raw = nullptr;
    // avformat_open_input replaces the dictionary it is given with the options it did not use, so
    // it gets a local one rather than the constant plan's.
    ff::Dictionary options = plan.demuxer_options;
    ff::clear_logged_error();
    int ret = avformat_open_input(&raw, plan.file.c_str(), plan.format, options.address());
    if (ret < 0) {
        return ff::failure("Cannot open '" + plan.file + "'", ret);
    }
    // Ownership is taken only after success: on failure avformat_open_input leaves nothing in raw
    // to release.
    ctx_.reset(raw);
    ret = avformat_find_stream_info(ctx_.get(), nullptr);
    if (ret < 0) {
        return ff::failure("Cannot read the streams of '" + plan.file + "'", ret);
    }
    // Files need not begin at 0. An unknown start counts as 0, so that the time arithmetic below
    // still holds.
    start_us_ = ctx_->start_time != AV_NOPTS_VALUE ? ctx_->start_time : 0;

    if (!plan.no_video) {
        int best = av_find_best_stream(ctx_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        // A cover picture is stored as a video stream and can be the best one found. The first
        // video stream that is not a cover then takes its place, and with none the file counts as
        // having no video.
        if (best >= 0 && (ctx_->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) {
            best = -1;
            for (unsigned i = 0; i < ctx_->nb_streams; ++i) {
                const AVStream* st = ctx_->streams[i];
                if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                    (st->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
                    best = static_cast<int>(i);
                    break;
                }
            }
        }
        video_index_ = best >= 0 ? best : -1;
    }
    if (!plan.no_audio) {
        int best = av_find_best_stream(ctx_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        audio_index_ = best >= 0 ? best : -1;
    }
    // The demuxer can skip the data of streams nobody reads. take_every_audio_stream() lifts this
    // again for the tracks it adds.
    for (unsigned i = 0; i < ctx_->nb_streams; ++i) {
        if (static_cast<int>(i) != video_index_ && static_cast<int>(i) != audio_index_) {
            ctx_->streams[i]->discard = AVDISCARD_ALL;
        }
    }

    if (plan.seek_us > 0) {
        // The seek point is counted from the file's first time stamp: a start of 1,400,000 and a
        // seek of 10,000,000 give 11,400,000. As the target is also the upper limit, the seek
        // lands at or before it, and decoding can begin on a key frame ahead of the wanted point.
        int64_t target = start_us_ + plan.seek_us;
        // A file that cannot seek is read from its start; frames before the start
        // offset are then dropped all the same.
        avformat_seek_file(ctx_.get(), -1, INT64_MIN, target, target, 0);
    }
    return {};
}

// Can be called again: a decoder already open is kept, and asking for a stream the input does not
// have is no error.
Status InputFile::open_decoders(bool video, bool audio) {
    if (video && video_stream() != nullptr && !video_decoder_) {
        if (Status s = open_decoder(video_stream(), ctx_.get(), video_decoder_, plan_.file); !s) {
            return s;
        }
    }
    if (audio && audio_stream() != nullptr && !audio_decoder_) {
        if (Status s = open_decoder(audio_stream(), ctx_.get(), audio_decoder_, plan_.file); !s) {
            return s;
        }
    }
    if (audio && extra_decoders_.size() < extra_audio_.size()) {
        // Sized to match extra_audio_, so that index i means the same track in both lists. If one
        // decoder fails, all the extra ones are dropped, and a later call starts over instead of
        // taking a partly filled list for complete.
        extra_decoders_.resize(extra_audio_.size());
        for (size_t i = 0; i < extra_audio_.size(); ++i) {
            if (Status s =
                    open_decoder(extra_audio_stream(i), ctx_.get(), extra_decoders_[i], plan_.file);
                !s) {
                extra_decoders_.clear();
                return s;
            }
        }
    }
    return {};
}

void InputFile::take_every_audio_stream() {
    // Does nothing without a main track, or when the extra tracks were already collected, so a
    // repeated call adds no duplicates.
    if (audio_index_ < 0 || !extra_audio_.empty()) {
        return;
    }
    for (unsigned i = 0; i < ctx_->nb_streams; ++i) {
        AVStream* st = ctx_->streams[i];
        const AVCodecParameters* par = st->codecpar;
        // A track nothing can decode, or whose sound is not described, is left out
        // rather than failing the others.
        if (par->codec_type == AVMEDIA_TYPE_AUDIO && static_cast<int>(i) != audio_index_ &&
            avcodec_find_decoder(par->codec_id) != nullptr && par->sample_rate > 0 &&
            par->ch_layout.nb_channels > 0) {
            // Undoes the discard set in open(); without this the track would be listed but its
            // packets would not arrive.
            st->discard = AVDISCARD_DEFAULT;
            extra_audio_.push_back(static_cast<int>(i));
        }
    }
}

void InputFile::ignore_streams(bool video, bool audio) {
    if (video && video_index_ >= 0) {
        ctx_->streams[video_index_]->discard = AVDISCARD_ALL;
        // With the index at -1, video_stream() returns null and open_decoders() passes the stream
        // over.
        video_index_ = -1;
    }
    if (audio && audio_index_ >= 0) {
        ctx_->streams[audio_index_]->discard = AVDISCARD_ALL;
        audio_index_ = -1;
    }
    if (audio) {
        for (int index : extra_audio_) {
            ctx_->streams[index]->discard = AVDISCARD_ALL;
        }
        // Both lists are emptied together because they are matched by index.
        extra_audio_.clear();
        extra_decoders_.clear();
    }
}

// The stream choice stays, extra tracks included, so open_decoders() can open the same set again.
void InputFile::close_decoders() {
    video_decoder_.reset();
    audio_decoder_.reset();
    extra_decoders_.clear();
}

int64_t InputFile::duration_us() const {
    if (!ctx_ || ctx_->duration == AV_NOPTS_VALUE || ctx_->duration <= 0) {
        return 0;
    }
    // A file of 60 s with a seek of 10 s leaves 50 s; a seek past the end gives 0 rather than a
    // negative length.
    return std::max<int64_t>(0, ctx_->duration - plan_.seek_us);
}

int64_t InputFile::local_us(int64_t ts, AVRational time_base) const {
    // With a start of 1.4 s and a seek of 10 s, time stamp 1,035,000 in units of 1/90000 is
    // 11,500,000 microseconds, which leaves 100,000.
    return av_rescale_q(ts, time_base, AV_TIME_BASE_Q) - start_us_ - plan_.seek_us;
}

AVRational InputFile::video_frame_rate() const {
    if (video_stream() != nullptr) {
        AVRational rate = av_guess_frame_rate(ctx_.get(), video_stream(), nullptr);
        // An unknown rate comes back with a zero numerator; the check keeps it from callers that
        // would divide by it.
        if (rate.num > 0 && rate.den > 0) {
            return rate;
        }
    }
    return {25, 1};
}

} // namespace movara::media
