/*
 * Sets up the output's subtitle streams and writes their events. open() chooses a codec for each
 * input stream, and add_track() opens a decoder and an encoder only where that codec differs from
 * the source's. write() finds a packet's track by its input index and either retimes the packet or
 * passes it through convert(); both ways end in write_event(), which fits the event into the
 * output's window. open() must come first, since it sets the window, the tracks and the packet
 * that converted events share.
 */
#include "media/engine/subtitle_tracks.h"

#include "media/ff/ff_log.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace movara::media {

namespace {

// Room for one encoded event, as the ffmpeg command gives it.
constexpr size_t kEventBytes = 1024 * 1024;

// Compares the muxer's whole name, so "matroska" does not match "webm", which has its own rule.
bool named(const AVOutputFormat* format, std::initializer_list<std::string_view> names) {
    const std::string_view name = format->name;
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The flags that say what a track is for; the others describe the old file.
constexpr int kKeptDispositions =
    AV_DISPOSITION_DEFAULT | AV_DISPOSITION_FORCED | AV_DISPOSITION_HEARING_IMPAIRED |
    AV_DISPOSITION_VISUAL_IMPAIRED | AV_DISPOSITION_COMMENT | AV_DISPOSITION_LYRICS |
    AV_DISPOSITION_KARAOKE | AV_DISPOSITION_ORIGINAL | AV_DISPOSITION_DUB |
    AV_DISPOSITION_CAPTIONS | AV_DISPOSITION_DESCRIPTIONS;

// A key the source lacks stays unset. av_dict_set copies the value here, so the local string may
// end with the loop.
void describe_track(const AVStream* source, AVStream* st, const AVOutputFormat* format) {
    for (const char* key : {"language", "title"}) {
        if (const AVDictionaryEntry* e = av_dict_get(source->metadata, key, nullptr, 0)) {
            const std::string value = std::string_view(key) == "language" && named(format, {"mov"})
                                          ? quicktime_language(e->value)
                                          : e->value;
            av_dict_set(&st->metadata, key, value.c_str(), 0);
        }
    }
    st->disposition = source->disposition & kKeptDispositions;
}

std::string what_for(const OutputFile& output) {
    return "Cannot write the subtitles into '" + output.file() + "'";
}

} // namespace

// The pairs do not all go the same way: "deu" becomes the bibliographic "ger", but "cze" becomes
// the terminological "ces". The table therefore cannot be applied in reverse. A code not listed on
// the left, such as "eng", comes back unchanged.
std::string quicktime_language(const std::string& code) {
    // QuickTime's list has some languages under the other of their two ISO 639-2
    // codes.
    static constexpr std::pair<std::string_view, std::string_view> kOther[] = {
        {"deu", "ger"}, {"nld", "dut"}, {"zho", "chi"}, {"ell", "gre"}, {"isl", "ice"},
        {"fas", "per"}, {"cym", "wel"}, {"sqi", "alb"}, {"hye", "arm"}, {"eus", "baq"},
        {"mkd", "mac"}, {"msa", "may"}, {"kat", "geo"}, {"bod", "tib"}, {"mya", "bur"},
        {"cze", "ces"}, {"rum", "ron"}, {"slo", "slk"}};
    for (const auto& [from, to] : kOther) {
        if (code == from) {
            return std::string(to);
        }
    }
    return code;
}

// A codec FFmpeg has no descriptor for counts as not text, so it is never chosen for conversion.
bool is_text_subtitle(AVCodecID codec) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(codec);
    return d != nullptr && d->type == AVMEDIA_TYPE_SUBTITLE && (d->props & AV_CODEC_PROP_TEXT_SUB);
}

AVCodecID subtitle_codec_in(const AVOutputFormat* format, AVCodecID source) {
    const bool text = is_text_subtitle(source);
    if (named(format, {"matroska"})) {
        // The query can also return a negative value when the muxer does not say what it holds;
        // only a clear yes keeps the codec.
        if (avformat_query_codec(format, source, FF_COMPLIANCE_NORMAL) == 1) {
            return source;
        }
        return text ? AV_CODEC_ID_SUBRIP : AV_CODEC_ID_NONE;
    }
    if (named(format, {"mp4", "mov", "ipod"})) {
        // A source that is already mov_text gets its own codec back, which makes add_track() copy
        // it.
        return text ? AV_CODEC_ID_MOV_TEXT : AV_CODEC_ID_NONE;
    }
    if (named(format, {"webm"})) {
        return text ? AV_CODEC_ID_WEBVTT : AV_CODEC_ID_NONE;
    }
    // A ".vob" file is written by the muxer FFmpeg picks for the name, "svcd".
    if (named(format, {"vob", "dvd", "svcd"})) {
        return source == AV_CODEC_ID_DVD_SUBTITLE ? source : AV_CODEC_ID_NONE;
    }
    // The others (AVI, MPEG-TS, the PSP's MP4, 3GP, Flash, ...) carry none of ours.
    return AV_CODEC_ID_NONE;
}

// Counts subtitle streams alone. With video, audio and two subtitle streams, track 2 gives index
// 3. A track of 0 or less skips the loop and gives -1.
int subtitle_stream_of(const AVFormatContext* input, int track) {
    int seen = 0;
    for (unsigned i = 0; track > 0 && i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE && ++seen == track) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

Status SubtitleTracks::open(InputFile& in, OutputFile& output, int skip_index, int64_t start_us,
                            int64_t recording_us) {
    start_us_ = start_us;
    recording_us_ = recording_us;
    AVFormatContext* ctx = in.context();
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        AVStream* st = ctx->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE ||
            static_cast<int>(i) == skip_index) {
            continue;
        }
        const AVCodecID codec =
            subtitle_codec_in(output.context()->oformat, st->codecpar->codec_id);
        if (codec == AV_CODEC_ID_NONE) {
            continue;
        }
        // Success does not mean that a track was added: one that cannot be converted is left out
        // without an error.
        if (Status added = add_track(st, codec, output); !added) {
            return added;
        }
        st->discard = AVDISCARD_DEFAULT;
    }
    if (!tracks_.empty()) {
        // Holds one converted event at a time and is reused for the next; copied tracks write the
        // demuxer's packet instead.
        packet_.reset(av_packet_alloc());
        if (!packet_) {
            return Failure{AVERROR(ENOMEM), what_for(output) + ": no memory left"};
        }
    }
    return {};
}

// The output stream is added only after both codecs have opened, so a track left out on the way
// leaves no empty stream behind. Once the stream exists, an error is returned as a failure.
Status SubtitleTracks::add_track(const AVStream* source, AVCodecID codec, OutputFile& output) {
    const std::string what = what_for(output);
    Track track;
    track.in_index = source->index;
    if (codec != source->codecpar->codec_id) {
        const AVCodec* decoder = avcodec_find_decoder(source->codecpar->codec_id);
        const AVCodec* encoder = avcodec_find_encoder(codec);
        if (decoder == nullptr || encoder == nullptr) {
            // A track FFmpeg cannot turn into the container's (Blu-ray's text, say)
            // is left out; the film is converted all the same.
            return {};
        }
        track.decoder.reset(avcodec_alloc_context3(decoder));
        track.encoder.reset(avcodec_alloc_context3(encoder));
        if (!track.decoder || !track.encoder) {
            return Failure{AVERROR(ENOMEM), what + ": no memory left"};
        }
        int ret = avcodec_parameters_to_context(track.decoder.get(), source->codecpar);
        if (ret >= 0) {
            // Lets the decoder give sub.pts in microseconds; convert() also reads it to rescale a
            // packet's duration.
            track.decoder->pkt_timebase = source->time_base;
            ff::clear_logged_error();
            ret = avcodec_open2(track.decoder.get(), decoder, nullptr);
        }
        if (ret < 0) {
            return {}; // left out, as above
        }
        AVCodecContext* enc = track.encoder.get();
        enc->time_base = AV_TIME_BASE_Q;
        // The text encoders take the styles from the decoder's ASS header.
        if (track.decoder->subtitle_header != nullptr) {
            const int size = track.decoder->subtitle_header_size;
            // The extra zeroed byte ends the header as a C string. It has to come from FFmpeg's
            // allocator, because the encoder context owns it and frees it, and it must be set
            // before the encoder is opened.
            enc->subtitle_header = static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(size) + 1));
            if (enc->subtitle_header == nullptr) {
                return Failure{AVERROR(ENOMEM), what + ": no memory left"};
            }
            std::memcpy(enc->subtitle_header, track.decoder->subtitle_header,
                        static_cast<size_t>(size));
            enc->subtitle_header_size = size;
        }
        ff::clear_logged_error();
        if (ret = avcodec_open2(enc, encoder, nullptr); ret < 0) {
            return {}; // its styles do not fit the container's codec: left out
        }
    }
    AVStream* st = output.add_stream();
    if (st == nullptr) {
        return Failure{AVERROR(ENOMEM), what + ": no memory left"};
    }
    // A converted track is described by the opened encoder, a copied one by the source's
    // parameters, extradata included.
    int ret = track.encoder ? avcodec_parameters_from_context(st->codecpar, track.encoder.get())
                            : avcodec_parameters_copy(st->codecpar, source->codecpar);
    if (ret < 0) {
        return ff::failure(what, ret);
    }
    st->codecpar->codec_tag = 0; // the muxer's own tag for the codec
    // Only a wish: the muxer may choose another time base when the header is written.
    st->time_base = track.encoder ? track.encoder->time_base : source->time_base;
    describe_track(source, st, output.context()->oformat);
    // Must be set before the track is moved into the list.
    track.out_index = st->index;
    tracks_.push_back(std::move(track));
    if (buffer_.empty()) {
        buffer_.resize(kEventBytes);
    }
    return {};
}

bool SubtitleTracks::takes(int index) const {
    return std::any_of(tracks_.begin(), tracks_.end(),
                       [index](const Track& t) { return t.in_index == index; });
}

// Brings the packet's time to microseconds on the output's time line. A packet of a stream without
// a track is ignored with success.
Status SubtitleTracks::write(AVPacket* pkt, const InputFile& in, const TaskTimeline& timeline,
                             OutputFile& output) {
    auto track = std::find_if(tracks_.begin(), tracks_.end(),
                              [pkt](const Track& t) { return t.in_index == pkt->stream_index; });
    if (track == tracks_.end()) {
        return {};
    }
    const AVRational tb = in.context()->streams[pkt->stream_index]->time_base;
    // Where the input being read begins on the output's time line, in its own time.
    const int64_t begin_us = timeline.base_us() - start_us_ - in.origin_us();
    if (track->decoder) {
        return convert(*track, pkt, begin_us, output);
    }
    // A copied packet without pts is placed by its dts; with neither it is dropped.
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts == AV_NOPTS_VALUE) {
        return {};
    }
    // For example, 90000 in a time base of 1/90000 is 1000000; with begin_us 48000000 the event
    // lands at 49000000.
    const int64_t at = av_rescale_q(ts, tb, AV_TIME_BASE_Q) + begin_us;
    // Length 0 stands for unknown from here on.
    const int64_t length = pkt->duration > 0 ? av_rescale_q(pkt->duration, tb, AV_TIME_BASE_Q) : 0;
    return write_event(*track, pkt, at, length, output);
}

// Decodes one event and encodes it again for the container. Once decoding has succeeded, errors
// are kept in `written` rather than returned at once, so that the subtitle is freed on every path.
Status SubtitleTracks::convert(Track& track, AVPacket* pkt, int64_t begin_us, OutputFile& output) {
    AVSubtitle sub{};
    int got = 0;
    ff::clear_logged_error();
    if (avcodec_decode_subtitle2(track.decoder.get(), &sub, &got, pkt) < 0 || got == 0) {
        return {}; // a damaged event is left out, as a player would
    }
    Status written;
    // An event without rectangles, which only clears the screen, writes nothing.
    if (sub.num_rects > 0 && sub.pts != AV_NOPTS_VALUE) {
        // The start delay is folded into the event's time: a start of 200 and an end of 2200 move
        // it by 200000 and give a length of 2000000.
        const int64_t at = sub.pts + int64_t{sub.start_display_time} * 1000 + begin_us;
        int64_t length = (int64_t{sub.end_display_time} - sub.start_display_time) * 1000;
        // Some events carry no usable end; the packet's duration then stands in, and without one
        // the length stays 0 or less.
        if (length <= 0 && pkt->duration > 0) {
            length = av_rescale_q(pkt->duration, track.decoder->pkt_timebase, AV_TIME_BASE_Q);
        }
        sub.pts = at;
        // avcodec_encode_subtitle refuses an event whose start is not 0, which is why the delay
        // went into `at`.
        sub.start_display_time = 0;
        // The field is unsigned, so a negative length would wrap into a huge one without the lower
        // bound.
        sub.end_display_time = static_cast<uint32_t>(std::max<int64_t>(0, length / 1000));
        ff::clear_logged_error();
        const int size = avcodec_encode_subtitle(track.encoder.get(), buffer_.data(),
                                                 static_cast<int>(buffer_.size()), &sub);
        // An event the container's codec cannot hold (a teletext page of pictures
        // for a text track) is left out, like a damaged one.
        if (size > 0) {
            AVPacket* out = packet_.get();
            // The event needs a buffer of its own, as buffer_ is overwritten by the next one.
            if (av_new_packet(out, size) < 0) {
                written = Failure{AVERROR(ENOMEM), what_for(output) + ": no memory left"};
            } else {
                std::memcpy(out->data, buffer_.data(), static_cast<size_t>(size));
                // The event's times are now on the output's time line: no more offset.
                written = write_event(track, out, at, length, output);
                // Empties the shared packet whether or not the write succeeded, so the next event
                // can allocate into it.
                av_packet_unref(out);
            }
        }
    }
    avsubtitle_free(&sub);
    return written;
}

// Cuts the event to the window, which runs from 0 up to but not including recording_us_, and
// stamps the packet in microseconds.
Status SubtitleTracks::write_event(const Track& track, AVPacket* pkt, int64_t at_us,
                                   int64_t length_us, OutputFile& output) {
    if (at_us < 0) {
        // Begun before the window: what is left of it from the window's start, when
        // its length is known (a picture event's is not).
        if (length_us <= 0 || at_us + length_us <= 0) {
            return {};
        }
        // at_us is negative, so this shortens the length: an event at -3000000 lasting 5000000
        // starts at 0 and lasts 2000000.
        length_us += at_us;
        at_us = 0;
    }
    // A negative recording_us_ means the window has no end.
    if (recording_us_ >= 0) {
        if (at_us >= recording_us_) {
            return {};
        }
        if (length_us > 0) {
            // With a window of 10000000, an event at 8000000 lasting 5000000 is cut to 2000000. An
            // unknown length is left alone.
            length_us = std::min(length_us, recording_us_ - at_us);
        }
    }
    pkt->pts = at_us;
    // Subtitle events are not reordered, so decoding and display time are the same.
    pkt->dts = at_us;
    pkt->duration = length_us;
    // The byte position in the input means nothing in the output; -1 marks it as unknown.
    pkt->pos = -1;
    pkt->stream_index = track.out_index;
    return output.write(pkt, AV_TIME_BASE_Q);
}

} // namespace movara::media
