/*
 * Turns decoded or silent sound into encoded packets through a filter graph, a sample queue and an
 * encoder. open() must come first: it settles rate, layout and sample format, which later graphs
 * are held to even when the input changes. push() feeds the graph, pull() empties it, store()
 * places the samples on the output's time line, and encode_fifo() cuts the queue into encoder
 * frames. All of them share one position, next_pts_, which is the place of the queue's first
 * sample, so next_pts_ plus the queue's size is where new sound is appended. finish() drains the
 * stages in that same order and ends the stream.
 */
#include "media/engine/audio_path.h"

#include "media/ff/ff_log.h"
#include "media/ff/filter_chain.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <cstdlib>
#include <vector>

namespace movara::media {

namespace {

// Gaps and overlaps in the sound's time stamps shorter than this are left alone;
// longer ones are filled with silence or cut, so that sound and picture stay
// together (1/50 s, about one audio frame).
constexpr int kSyncToleranceDivisor = 50;
// A gap longer than this is a broken time stamp, not silence to be written.
constexpr int64_t kLongestFilledGapSeconds = 5;
// The same for sound that starts after the pictures in a container that cannot say so.
constexpr int64_t kLongestLeadSeconds = 60;
// The downmix's peak limiter: -1 dBFS, no make-up gain, its look-ahead taken back out.
constexpr const char* kDownmixLimiter = "alimiter=limit=0.891:level=0:latency=1";
// Silence is queued and encoded in pieces of this many samples.
constexpr int64_t kSilenceChunk = 16384;

std::string layout_text(const AVChannelLayout& layout) {
    char buf[128] = {};
    av_channel_layout_describe(&layout, buf, sizeof buf);
    return buf;
}

// A null list means that the encoder names no limits, so the wanted rate stands. The list ends
// with 0, and on a tie the rate listed first wins. With 48000 and 44100 listed, a wanted 96000
// gives 48000.
int nearest_rate(const int* rates, int wanted) {
    if (rates == nullptr) {
        return wanted;
    }
    int best = rates[0];
    for (const int* r = rates; *r != 0; ++r) {
        if (std::abs(*r - wanted) < std::abs(best - wanted)) {
            best = *r;
        }
    }
    return best;
}

// The source's own layout is used only if it has exactly the wanted number of channels. An encoder
// without a list takes it, or else the default layout for that count. With a list, an exact match
// ends the search; otherwise the nearest channel count wins, so 6 wanted from mono and stereo
// gives stereo.
void choose_layout(const AVCodec* codec, const AudioPath::Source& source, int wanted,
                   AVChannelLayout& out) {
    AVChannelLayout source_layout{};
    bool source_known = source.layout_mask != 0 &&
                        av_channel_layout_from_mask(&source_layout, source.layout_mask) == 0 &&
                        source_layout.nb_channels == wanted;
    if (codec->ch_layouts == nullptr) {
        if (source_known) {
            av_channel_layout_copy(&out, &source_layout);
        } else {
            av_channel_layout_default(&out, wanted);
        }
        return;
    }
    const AVChannelLayout* best = nullptr;
    for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels != 0; ++l) {
        if (source_known && av_channel_layout_compare(l, &source_layout) == 0) {
            best = l;
            break;
        }
        if (best == nullptr ||
            std::abs(l->nb_channels - wanted) < std::abs(best->nb_channels - wanted) ||
            (best->nb_channels != wanted && l->nb_channels == wanted)) {
            best = l;
        }
    }
    av_channel_layout_copy(&out, best);
}

} // namespace

// A channel layout is a plain C struct that may own a heap-allocated channel map, so it has to be
// released by hand.
AudioPath::~AudioPath() {
    av_channel_layout_uninit(&out_layout_);
}

// The mask is a valid member of the layout's union only in native order; otherwise 0 stands for an
// unknown order. push() describes its frames by the same rule, so the two can be compared field by
// field.
AudioPath::Source AudioPath::source_of(const AVCodecContext* decoder) {
    Source s;
    s.sample_rate = decoder->sample_rate;
    s.format = decoder->sample_fmt;
    s.channels = decoder->ch_layout.nb_channels;
    s.layout_mask =
        decoder->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? decoder->ch_layout.u.mask : 0;
    return s;
}

AudioPath::Source AudioPath::silence_for(const OutputPlan& plan) {
    Source s;
    s.sample_rate = plan.sample_rate > 0 ? plan.sample_rate : 44100;
    s.format = AV_SAMPLE_FMT_FLTP;
    s.channels = plan.channels > 0 ? plan.channels : 2;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, s.channels);
    s.layout_mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
    av_channel_layout_uninit(&layout);
    return s;
}

std::string AudioPath::for_output() const {
    return " for '" + plan_->options.file_name + "'";
}

// The order of the steps matters: build_graph() writes the chosen rate and layout into its
// filters, the encoder takes the sample format the graph settled on, and frame size and padding
// are known only once the encoder is open. The plan is kept by pointer and must outlive this
// object.
Status AudioPath::open(const OutputPlan& plan, const Source& source) {
    plan_ = &plan;
    const AVCodec* codec = plan.audio_encoder;
    if (source.sample_rate <= 0 || source.channels <= 0) {
        return Failure{AVERROR(EINVAL),
                       "The sound of the input has no usable sample rate or channels" +
                           for_output()};
    }
    int wanted_rate = plan.sample_rate > 0 ? plan.sample_rate : source.sample_rate;
    out_rate_ = nearest_rate(codec->supported_samplerates, wanted_rate);
    int wanted_channels = plan.channels > 0 ? plan.channels : source.channels;
    choose_layout(codec, source, wanted_channels, out_layout_);

    if (Status built = build_graph(source); !built) {
        return built;
    }
    // Where the graph was offered several formats, its negotiation has picked one by now. Storing
    // it also makes every later build_graph() ask for this format alone.
    out_format_ = static_cast<AVSampleFormat>(av_buffersink_get_format(buffer_sink_));

    encoder_.reset(avcodec_alloc_context3(codec));
    filtered_ = ff::make_frame();
    chunk_ = ff::make_frame();
    packet_ = ff::make_packet();
    if (!encoder_ || !filtered_ || !chunk_ || !packet_) {
        return Failure{AVERROR(ENOMEM), "No memory left to open the audio encoder '" +
                                            std::string(codec->name) + "'" + for_output()};
    }
    AVCodecContext* enc = encoder_.get();
    enc->sample_fmt = out_format_;
    enc->sample_rate = out_rate_;
    av_channel_layout_copy(&enc->ch_layout, &out_layout_);
    // One tick is one sample, so the sample counts in next_pts_ serve directly as time stamps.
    enc->time_base = {1, out_rate_};
    enc->thread_count = 0;
    // The flag makes the encoder put its headers in extradata, where a container with a global
    // header looks for them. It has an effect only if set before avcodec_open2().
    if ((plan.format->flags & AVFMT_GLOBALHEADER) != 0) {
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    // avcodec_open2() removes the entries it uses and leaves the rest, so it needs a dictionary it
    // may change, while the plan is const.
    ff::Dictionary options = plan.audio_options;
    ff::clear_logged_error();
    int ret = avcodec_open2(enc, codec, options.address());
    if (ret < 0) {
        return ff::failure(
            "Cannot open the audio encoder '" + std::string(codec->name) + "'" + for_output(), ret);
    }
    // Encoders that take frames of any length, such as PCM, report 0 here; they are fed blocks of
    // 1024 samples.
    frame_size_ = enc->frame_size > 0 ? enc->frame_size : 1024;
    // With a padding of 1024, the sample for time 0 lies at -1024 in the encoder's input. store()
    // therefore cuts the first 1024 samples, and the sample for time 1024 goes in at 0 and is
    // heard in its place after the delay.
    if (plan.sound_from_start) {
        shift_ = std::max(0, enc->initial_padding);
    }
    // The size is only a start: the queue grows when a write needs more room.
    fifo_.reset(av_audio_fifo_alloc(out_format_, out_layout_.nb_channels, frame_size_ * 2));
    if (!fifo_) {
        return Failure{AVERROR(ENOMEM), "No memory left for the sound queue" + for_output()};
    }
    // The limit is in encoder input samples, hence the shift: 10 s at 48 kHz with a shift of 1024
    // ends at 480000 - 1024 = 478976.
    if (plan.recording_us >= 0) {
        window_end_ = av_rescale_q(plan.recording_us, AV_TIME_BASE_Q, {1, out_rate_}) - shift_;
    }
    return {};
}

// Runs from open() and again from push() when the input's format changes. Replacing the graph
// frees the old filters, so buffer_src_ and buffer_sink_ must be set anew here. out_rate_ and
// out_layout_ have to be chosen beforehand.
Status AudioPath::build_graph(const Source& source) {
    const OutputPlan& plan = *plan_;
    graph_.reset(avfilter_graph_alloc());
    if (!graph_) {
        return Failure{AVERROR(ENOMEM), "No memory left for the sound filters" + for_output()};
    }
    graph_source_ = source;

    std::string src_args = "time_base=1/" + std::to_string(source.sample_rate) +
                           ":sample_rate=" + std::to_string(source.sample_rate) +
                           ":sample_fmt=" + av_get_sample_fmt_name(source.format);
    AVChannelLayout in_layout{};
    if (source.layout_mask != 0 &&
        av_channel_layout_from_mask(&in_layout, source.layout_mask) == 0 &&
        in_layout.nb_channels == source.channels) {
        src_args += ":channel_layout=" + layout_text(in_layout);
    } else {
        src_args += ":channels=" + std::to_string(source.channels);
    }
    ff::clear_logged_error();
    int ret = avfilter_graph_create_filter(&buffer_src_, avfilter_get_by_name("abuffer"), "in",
                                           src_args.c_str(), nullptr, graph_.get());
    if (ret >= 0) {
        ret = avfilter_graph_create_filter(&buffer_sink_, avfilter_get_by_name("abuffersink"),
                                           "out", nullptr, nullptr, graph_.get());
    }
    if (ret < 0) {
        return ff::failure("Cannot set up the sound filters" + for_output(), ret);
    }

    std::string chain;
    // 256 is unchanged volume and leaves the filter out; 128 gives a factor of 0.5.
    if (plan.volume != 256) {
        chain += "volume=volume=" + std::to_string(plan.volume / 256.0) + ",";
    }
    const AVSampleFormat* formats = plan.audio_encoder->sample_fmts;
    // An encoder without a format list accepts the source's format as it is.
    bool source_listed = formats == nullptr;
    for (const AVSampleFormat* f = formats; f != nullptr && *f != AV_SAMPLE_FMT_NONE; ++f) {
        source_listed = source_listed || *f == source.format;
    }
    std::string format_list;
    if (out_format_ != AV_SAMPLE_FMT_NONE) {
        // The encoder is open: a later graph must give exactly what it takes.
        format_list = av_get_sample_fmt_name(out_format_);
    } else if (source_listed) {
        // Asking for the source's own format avoids a needless conversion.
        format_list = av_get_sample_fmt_name(source.format);
    } else {
        // The source's format is not on the list, so all the listed ones are offered, joined with
        // "|", and the graph chooses. The list cannot be null here, since a null list counts the
        // source as listed.
        for (const AVSampleFormat* f = formats; *f != AV_SAMPLE_FMT_NONE; ++f) {
            format_list +=
                (format_list.empty() ? "" : "|") + std::string(av_get_sample_fmt_name(*f));
        }
    }
    const std::string rate_and_layout = "sample_rates=" + std::to_string(out_rate_) +
                                        ":channel_layouts=" + layout_text(out_layout_);
    chain += "aresample=" + std::to_string(out_rate_);
    if (out_layout_.nb_channels < source.channels) {
        // A downmix adds channels up (5.1 to stereo: each side gets its front, the
        // centre and its surround at -3 dB), which goes over full scale where loud
        // channels meet. The mix keeps its level, and a limiter with its delay made up
        // holds the few peaks 1 dB under full scale, room for the encoder's ripple.
        // Mixed in floating point: FFmpeg's resampler would scale an integer mix
        // down until no sum could overflow, dialogue 8 dB quieter with it.
        chain += ",aformat=sample_fmts=dbl:" + rate_and_layout + "," + kDownmixLimiter;
    }
    // This comes last because the limiter hands on double samples, which still have to become the
    // encoder's format.
    chain += ",aformat=sample_fmts=" + format_list + ":" + rate_and_layout;

    return link_filter_chain(graph_.get(), buffer_src_, buffer_sink_, chain,
                             "sound filters" + for_output());
}

// The graph is bound to one input format, so a frame that differs in rate, format, channels or
// mask needs a new one. The queue, next_pts_ and the encoder carry on across the change, which
// keeps the output continuous.
Status AudioPath::push(AVFrame* frame, StreamEvents& events) {
    Source incoming;
    incoming.sample_rate = frame->sample_rate;
    incoming.format = static_cast<AVSampleFormat>(frame->format);
    incoming.channels = frame->ch_layout.nb_channels;
    incoming.layout_mask =
        frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame->ch_layout.u.mask : 0;
    if (incoming.sample_rate != graph_source_.sample_rate ||
        incoming.format != graph_source_.format || incoming.channels != graph_source_.channels ||
        incoming.layout_mask != graph_source_.layout_mask) {
        // A null frame marks the end of the input and makes the old graph give up what its
        // resampler and limiter hold. Without this, those samples would be lost when the graph is
        // replaced.
        int ret = av_buffersrc_add_frame_flags(buffer_src_, nullptr, 0);
        if (ret < 0) {
            return ff::failure("Cannot filter the sound" + for_output(), ret);
        }
        if (Status pulled = pull(events); !pulled) {
            return pulled;
        }
        if (Status built = build_graph(incoming); !built) {
            return built;
        }
    }
    // The graph's source counts time in input samples: 1000000 us at 44.1 kHz becomes 44100.
    if (frame->pts != AV_NOPTS_VALUE) {
        frame->pts = av_rescale_q(frame->pts, AV_TIME_BASE_Q, {1, incoming.sample_rate});
    }
    ff::clear_logged_error();
    // Without the keep-reference flag, the graph takes over the frame's reference and leaves the
    // caller's frame blank.
    int ret = av_buffersrc_add_frame_flags(buffer_src_, frame, 0);
    if (ret < 0) {
        return ff::failure("Cannot filter the sound" + for_output(), ret);
    }
    return pull(events);
}

// Reads until the graph wants more input (EAGAIN) or has ended (EOF); both are normal. Encoding
// after each stored frame keeps the queue short.
Status AudioPath::pull(StreamEvents& events) {
    int ret = 0;
    while ((ret = av_buffersink_get_frame(buffer_sink_, filtered_.get())) >= 0) {
        Status stored = store(filtered_.get(), events);
        av_frame_unref(filtered_.get());
        if (!stored) {
            return stored;
        }
        if (Status encoded = encode_fifo(false, events); !encoded) {
            return encoded;
        }
    }
    if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
        return ff::failure("Cannot filter the sound" + for_output(), ret);
    }
    return {};
}

// Works in encoder input samples: `first` is where the frame starts, and [begin, end) is the part
// of it that is kept. A frame without a time stamp follows directly on what is queued, or starts
// at 0.
Status AudioPath::store(const AVFrame* frame, StreamEvents& events) {
    int64_t queued_end =
        next_pts_ == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : next_pts_ + av_audio_fifo_size(fifo_.get());
    int64_t first =
        frame->pts != AV_NOPTS_VALUE
            ? av_rescale_q(frame->pts, av_buffersink_get_time_base(buffer_sink_), {1, out_rate_}) -
                  shift_
            : (queued_end != AV_NOPTS_VALUE ? queued_end : 0);
    // Samples before position 0 are cut: a frame starting at -300 loses its first 300.
    int64_t begin = std::max<int64_t>(0, -first);
    int64_t end = frame->nb_samples;
    if (window_end_ >= 0) {
        // With the window ending at 48000, a frame starting at 47500 keeps at most 500 samples.
        end = std::min(end, window_end_ - first);
    }
    if (end <= begin) {
        return {};
    }
    int64_t tolerance = out_rate_ / kSyncToleranceDivisor;
    if (queued_end == AV_NOPTS_VALUE && plan_->sound_from_start) {
        // The sound begins at the file's start: where it starts later than the
        // pictures, silence keeps it in its place; sound before the first picture is
        // cut above.
        next_pts_ = 0;
        // A longer lead is not filled, and the sound then starts at 0.
        if (first + begin <= kLongestLeadSeconds * out_rate_) {
            if (Status filled = fill_silence(first + begin, events); !filled) {
                return filled;
            }
        }
    } else if (queued_end == AV_NOPTS_VALUE) {
        // Here the first kept sample's own time becomes the stream's start, and no silence is
        // needed.
        next_pts_ = first + begin;
    } else {
        // At 48 kHz the tolerance is 960 samples. Sound due at 5000 with the queue ending at 7000
        // gives -2000, so 2000 more samples are cut; a gap of 4800 is filled with 4800 silent
        // ones. Otherwise the samples are simply appended. Because the queue's end is counted in
        // samples, small gaps that are left alone add up in later frames until they pass the
        // tolerance and are corrected.
        int64_t gap = first + begin - queued_end;
        if (gap < -tolerance) {
            begin = std::min(end, begin - gap);
        } else if (gap > tolerance && gap <= kLongestFilledGapSeconds * out_rate_) {
            if (Status filled = fill_silence(gap, events); !filled) {
                return filled;
            }
        }
    }
    // An overlap can use up the whole frame.
    if (end <= begin) {
        return {};
    }
    int channels = out_layout_.nb_channels;
    int bytes = av_get_bytes_per_sample(out_format_);
    bool planar = av_sample_fmt_is_planar(out_format_) != 0;
    // Planar sound has one pointer per channel, packed sound a single one with the channels
    // interleaved. Skipping 100 samples of packed 16-bit stereo means 100 * 2 * 2 = 400 bytes.
    std::vector<void*> planes(static_cast<size_t>(planar ? channels : 1));
    for (size_t i = 0; i < planes.size(); ++i) {
        planes[i] = frame->extended_data[i] + begin * bytes * (planar ? 1 : channels);
    }
    int n = static_cast<int>(end - begin);
    if (int written = av_audio_fifo_write(fifo_.get(), planes.data(), n); written < n) {
        return ff::failure("Cannot queue the sound" + for_output(),
                           written < 0 ? written : AVERROR(ENOMEM));
    }
    return {};
}

Status AudioPath::queue_silence(int samples) {
    uint8_t** silence = nullptr;
    int channels = out_layout_.nb_channels;
    int ret =
        av_samples_alloc_array_and_samples(&silence, nullptr, channels, samples, out_format_, 0);
    if (ret < 0) {
        return ff::failure("Cannot fill a gap in the sound with silence" + for_output(), ret);
    }
    // Silence is not zero bytes in every format: unsigned 8-bit samples rest at 0x80.
    av_samples_set_silence(silence, 0, samples, channels, out_format_);
    int written = av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(silence), samples);
    // The samples of all planes are one block that starts at silence[0], and the pointer array is
    // a second allocation, so both are freed, the block first.
    av_freep(&silence[0]);
    av_freep(&silence);
    if (written < samples) {
        return ff::failure("Cannot queue silence" + for_output(),
                           written < 0 ? written : AVERROR(ENOMEM));
    }
    return {};
}

// next_pts_ advances by what leaves the queue, so the queue's end stays put. With 2500 samples
// queued and frames of 1024, two frames go out and 452 samples wait; only `final` sends them as a
// short last frame.
Status AudioPath::encode_fifo(bool final, StreamEvents& events) {
    AVAudioFifo* fifo = fifo_.get();
    while (av_audio_fifo_size(fifo) >= frame_size_ || (final && av_audio_fifo_size(fifo) > 0)) {
        int n = std::min(frame_size_, av_audio_fifo_size(fifo));
        AVFrame* chunk = chunk_.get();
        // The encoder may still hold a reference to the previous buffer, so each chunk drops its
        // own and gets a fresh one instead of writing over it.
        av_frame_unref(chunk);
        chunk->nb_samples = n;
        chunk->format = out_format_;
        chunk->sample_rate = out_rate_;
        av_channel_layout_copy(&chunk->ch_layout, &out_layout_);
        if (int ret = av_frame_get_buffer(chunk, 0); ret < 0) {
            return ff::failure("Cannot make a sound frame" + for_output(), ret);
        }
        av_audio_fifo_read(fifo, reinterpret_cast<void**>(chunk->extended_data), n);
        chunk->pts = next_pts_;
        next_pts_ += n;
        if (Status encoded = encode(chunk, events); !encoded) {
            return encoded;
        }
    }
    return {};
}

// A null frame starts the encoder's draining. Packets are read until it has no more, so it has
// room for the next frame; one frame may yield no packet or several.
Status AudioPath::encode(AVFrame* frame, StreamEvents& events) {
    AVCodecContext* enc = encoder_.get();
    ff::clear_logged_error();
    int ret = avcodec_send_frame(enc, frame);
    if (ret < 0 && ret != AVERROR_EOF) {
        return ff::failure("Cannot encode the sound" + for_output(), ret);
    }
    AVPacket* pkt = packet_.get();
    while ((ret = avcodec_receive_packet(enc, pkt)) >= 0) {
        pkt->stream_index = stream_index_;
        // The encoder stamps its packets before its own delay; where a player plays
        // that delay (shift_), the packet plays at its place in the stream.
        if (shift_ != 0 && pkt->pts != AV_NOPTS_VALUE) {
            // With a shift of 1024, a packet stamped -1024 goes out at 0.
            pkt->pts += shift_;
        }
        if (shift_ != 0 && pkt->dts != AV_NOPTS_VALUE) {
            pkt->dts += shift_;
        }
        Status written = events.write_packet(pkt, enc->time_base);
        av_packet_unref(pkt);
        if (!written) {
            return written;
        }
    }
    if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
        return ff::failure("Cannot encode the sound" + for_output(), ret);
    }
    return {};
}

// Zero or a negative count does nothing, which silence_to() relies on when the sound already
// reaches its target. 100000 samples go in as six pieces of 16384 and one of 1696.
Status AudioPath::fill_silence(int64_t samples, StreamEvents& events) {
    while (samples > 0) {
        const auto n = static_cast<int>(std::min(samples, kSilenceChunk));
        if (Status queued = queue_silence(n); !queued) {
            return queued;
        }
        samples -= n;
        if (Status encoded = encode_fifo(false, events); !encoded) {
            return encoded;
        }
    }
    return {};
}

// The amount is the distance from the queue's end to the target, held within the time window. At
// 48 kHz without a shift, 2 s is 96000; with next_pts_ at 90000 and 500 samples queued, 5500 are
// added.
Status AudioPath::silence_to(int64_t to_us, StreamEvents& events) {
    int64_t target = av_rescale_q(to_us, AV_TIME_BASE_Q, {1, out_rate_}) - shift_;
    if (window_end_ >= 0) {
        target = std::min(target, window_end_);
    }
    // No sound has been queued so far, so the silence begins at the start of the output.
    if (next_pts_ == AV_NOPTS_VALUE) {
        next_pts_ = 0;
    }
    return fill_silence(target - (next_pts_ + av_audio_fifo_size(fifo_.get())), events);
}

// May leave less than one frame in the queue, which waits for later sound or for finish().
Status AudioPath::pad_to(int64_t to_us, StreamEvents& events) {
    return silence_to(to_us, events);
}

// Each stage is emptied before the next: the filters' last samples must be queued before the
// silence that follows them, and the short last frame must be sent before the encoder is drained.
// The encoder takes no more sound afterwards, so this is the last call.
Status AudioPath::finish(StreamEvents& events, int64_t pad_to_us) {
    int ret = av_buffersrc_add_frame_flags(buffer_src_, nullptr, 0);
    if (ret < 0) {
        return ff::failure("Cannot filter the sound" + for_output(), ret);
    }
    if (Status pulled = pull(events); !pulled) {
        return pulled;
    }
    if (pad_to_us >= 0) {
        if (Status filled = silence_to(pad_to_us, events); !filled) {
            return filled;
        }
    }
    if (Status encoded = encode_fifo(true, events); !encoded) {
        return encoded;
    }
    return encode(nullptr, events);
}

} // namespace movara::media
