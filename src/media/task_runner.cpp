/*
 * Turns one task into one output file, and says whether it finished, failed or was stopped. The
 * first input decides whether picture and sound are each encoded, copied or left out; the output's
 * streams and header are set up from that before any packet is read. Each input is then read to
 * its end or to the recording time: packets go either through a decoder into the picture or sound
 * path, which hands encoded packets back through write_packet, or straight to the output with
 * shifted timestamps. All times are microseconds on one output time line, where base_us_ marks the
 * start of the current input.
 */
#include "media/task_runner.h"

#include "media/ff_log.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <string_view>
#include <thread>

namespace movara::media {

namespace {

// Progress about ten times a second; preview pictures four times a second.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr auto kPreviewInterval = std::chrono::milliseconds(250);

// Compares the files themselves rather than the spelling of their paths, so a link or a relative
// path to the input is recognised too. An error, such as an output that does not exist yet, counts
// as "not the same".
bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

} // namespace

// Keeps references to the task, its output plan and the control, so these must outlive the runner,
// and task.output must not be null. The listener may be null; each place that calls it checks
// first.
TaskRunner::TaskRunner(int task_index, const QueuedTask& task, TaskControl& control,
                       EngineListener* listener)
    : index_(task_index), task_(task), plan_(*task.output), control_(control), listener_(listener) {
}

// Maps each ending to the result: Finished sets `finished`, Failed sets `exception`, and Stopped
// leaves both false with the text "Stopped". An exception from convert() leaves outcome at its
// initial Failed; this includes one thrown by the listener during the conversion.
TTerminateInfo TaskRunner::run() {
    TTerminateInfo info;
    info.task_index = index_;
    std::string error;
    Outcome outcome = Outcome::Failed;
    ff::install_log();
    try {
        outcome = convert(error);
        // A stop noticed in write_packet comes back through the picture or sound path as a plain
        // false, hence as Failed. The flag tells it apart from a real failure, so that the file is
        // not discarded.
        if (outcome == Outcome::Failed && stopped_) {
            outcome = Outcome::Stopped;
        }
    } catch (const std::exception& e) {
        error = "Internal error converting '" + plan_.options.file_name + "': " + e.what();
    } catch (...) {
        error = "Internal error converting '" + plan_.options.file_name + "'";
    }
    // A stopped task is finished like a complete one, so the part converted so far stays as a
    // closed file. If finishing fails, the task becomes Failed whatever it was before, and the
    // output is discarded below.
    if (outcome != Outcome::Failed) {
        std::string finish_error;
        if (output_.finish(finish_error)) {
            try {
                report_progress(true);
            } catch (...) {
                // The listener failed; the file is complete all the same.
            }
        } else {
            outcome = Outcome::Failed;
            error = finish_error;
        }
    }
    if (outcome == Outcome::Failed) {
        output_.discard();
    }
    info.finished = outcome == Outcome::Finished;
    info.exception = outcome == Outcome::Failed;
    if (outcome == Outcome::Failed) {
        info.error_text =
            error.empty() ? "Converting '" + plan_.options.file_name + "' failed" : error;
    } else if (outcome == Outcome::Stopped) {
        info.error_text = "Stopped";
    }
    return info;
}

// The loop counter is the member current_ because the functions that take frames and packets use
// it to find their input. The encoders are drained once, after the last input, so joined inputs
// form one continuous stream for them.
TaskRunner::Outcome TaskRunner::convert(std::string& error) {
    if (!prepare(error)) {
        return Outcome::Failed;
    }
    for (current_ = 0; current_ < inputs_.size(); ++current_) {
        Outcome outcome = read_input(current_, error);
        if (outcome != Outcome::Finished) {
            return outcome;
        }
    }
    if (video_mode_ == Mode::Encode && !video_.finish(*this, error)) {
        return Outcome::Failed;
    }
    if (audio_mode_ == Mode::Encode && !audio_.finish(*this, error)) {
        return Outcome::Failed;
    }
    // Inputs can be read without an error and still yield nothing, for instance when the start
    // offset lies beyond their end. That is reported as a failure instead of leaving an empty
    // file.
    if (output_.packets_written() == 0) {
        error = "Nothing could be converted from '" + inputs_.front()->file() + "'";
        return Outcome::Failed;
    }
    return Outcome::Finished;
}

// The order matters: inputs are opened before the modes are chosen, the modes before the decoders,
// and the format before the streams, since add_copy_stream reads its tag table. The header comes
// last because it describes every stream.
bool TaskRunner::prepare(std::string& error) {
    if (task_.inputs.empty()) {
        error = "The task has no input";
        return false;
    }
    // Without join only the first input is read.
    size_t used = plan_.options.join ? task_.inputs.size() : 1;
    for (size_t k = 0; k < used; ++k) {
        const InputPlan& input = task_.inputs[k];
        // Checked before the output is created, because creating it would overwrite the input. In
        // a join, each input is compared.
        if (same_file(input.file, plan_.options.file_name)) {
            error = "The output '" + plan_.options.file_name + "' is the input itself";
            return false;
        }
        auto file = std::make_unique<InputFile>();
        if (!file->open(input, error)) {
            return false;
        }
        inputs_.push_back(std::move(file));
    }

    InputFile& first = *inputs_.front();
    // Only the first input is asked. A stream that it lacks stays at Mode::None for the whole
    // task, even if a later input of a join has one.
    if (plan_.wants_video() && first.video_stream() != nullptr) {
        video_mode_ = plan_.video_copy ? Mode::Copy : Mode::Encode;
    }
    if (plan_.wants_audio() && first.audio_stream() != nullptr) {
        audio_mode_ = plan_.audio_copy ? Mode::Copy : Mode::Encode;
    }
    if (video_mode_ == Mode::None && audio_mode_ == Mode::None) {
        error = "'" + first.file() + "' has no " +
                (plan_.wants_video() && !plan_.wants_audio() ? "video" : "stream") + " that '" +
                plan_.options.file_name + "' can take";
        return false;
    }
    for (auto& input : inputs_) {
        input->ignore_streams(video_mode_ == Mode::None, audio_mode_ == Mode::None);
    }
    if (!first.open_decoders(video_mode_ == Mode::Encode, audio_mode_ == Mode::Encode, error)) {
        return false;
    }
    // The PSP muxer insists on one picture and one sound stream; a video without sound
    // (or sound alone) still makes a playable MP4 with the plain muxer.
    format_ = plan_.format;
    if (std::string_view(format_->name) == "psp" &&
        (video_mode_ == Mode::None || audio_mode_ == Mode::None)) {
        format_ = av_guess_format("mp4", nullptr, nullptr);
    }
    frame_ = ff::make_frame();
    if (!frame_ || !output_.create(format_, plan_.options.file_name, error)) {
        if (error.empty()) {
            error = "Out of memory";
        }
        return false;
    }

    if (video_mode_ == Mode::Copy && !add_copy_stream(first.video_stream(), error)) {
        return false;
    }
    if (video_mode_ == Mode::Encode) {
        auto source = VideoPath::source_of(first.video_decoder(), first.video_frame_rate());
        // A decoder may not know its pixel format before the first picture, so the common one is
        // assumed. A missing size has no such usable default and ends the task.
        if (source.format == AV_PIX_FMT_NONE) {
            source.format = AV_PIX_FMT_YUV420P;
        }
        if (source.width <= 0 || source.height <= 0) {
            error = "The picture size of '" + first.file() + "' is unknown";
            return false;
        }
        // The encoder has to be open before its stream can take over its parameters, and the
        // stream's index exists only once it is added. Hence the sequence: open the path, add the
        // stream, then tell the path its index. Sound below goes the same way.
        if (!video_.open(plan_, source, plan_.options.frame_hook, error)) {
            return false;
        }
        if (!add_encoded_stream(video_.encoder(), video_out_, error)) {
            return false;
        }
        video_.set_stream_index(video_out_);
    }
    if (audio_mode_ == Mode::Copy && !add_copy_stream(first.audio_stream(), error)) {
        return false;
    }
    if (audio_mode_ == Mode::Encode) {
        if (!audio_.open(plan_, AudioPath::source_of(first.audio_decoder()), error)) {
            return false;
        }
        if (!add_encoded_stream(audio_.encoder(), audio_out_, error)) {
            return false;
        }
        audio_.set_stream_index(audio_out_);
    }
    return output_.write_header(plan_.muxer_options, error);
}

// Describes an output stream from an encoder that is already open and stores the stream's index in
// `index`. The time base set here is a wish; the muxer may choose another when the header is
// written.
bool TaskRunner::add_encoded_stream(const AVCodecContext* encoder, int& index, std::string& error) {
    AVStream* st = output_.add_stream();
    if (st == nullptr || avcodec_parameters_from_context(st->codecpar, encoder) < 0) {
        error = "Out of memory";
        return false;
    }
    st->time_base = encoder->time_base;
    if (encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
        st->avg_frame_rate = encoder->framerate;
        st->sample_aspect_ratio = encoder->sample_aspect_ratio;
    }
    // Muxers size their buffers from the encoder's rate control facts (the MPEG
    // program stream muxer runs dry without them).
    for (int i = 0; i < encoder->nb_coded_side_data; ++i) {
        const AVPacketSideData& side = encoder->coded_side_data[i];
        // The new block belongs to the stream, so the bytes are copied and the encoder keeps its
        // own.
        uint8_t* data = av_stream_new_side_data(st, side.type, side.size);
        if (data == nullptr) {
            error = "Out of memory";
            return false;
        }
        std::memcpy(data, side.data, side.size);
    }
    index = st->index;
    return true;
}

bool TaskRunner::add_copy_stream(const AVStream* source, std::string& error) {
    AVStream* st = output_.add_stream();
    if (st == nullptr || avcodec_parameters_copy(st->codecpar, source->codecpar) < 0) {
        error = "Out of memory";
        return false;
    }
    AVCodecParameters* par = st->codecpar;
    // Keep the input's tag only where the output format knows it for this codec, as
    // the ffmpeg command does; otherwise the muxer picks its own.
    const AVCodecTag* const* tags = format_->codec_tag;
    unsigned int known_tag = 0;
    // The tag is cleared only if the format has a tag table, the table does not map this tag to
    // the codec, and it offers another tag for that codec. With no table or no entry for the
    // codec, the input's tag stays.
    if (tags != nullptr && av_codec_get_id(tags, par->codec_tag) != par->codec_id &&
        av_codec_get_tag2(tags, par->codec_id, &known_tag) != 0) {
        par->codec_tag = 0;
    }
    st->time_base = source->time_base;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        st->avg_frame_rate = source->avg_frame_rate;
        st->r_frame_rate = source->r_frame_rate;
        st->sample_aspect_ratio = source->sample_aspect_ratio;
        // Comes after the check above, so a tag asked for by the plan wins over both the input's
        // and the muxer's choice.
        if (plan_.video_tag != 0) {
            par->codec_tag = plan_.video_tag;
        }
        video_out_ = st->index;
    } else {
        if (par->codec_id == AV_CODEC_ID_MP3 && par->block_align <= 1) {
            par->block_align = 0;
        }
        audio_out_ = st->index;
    }
    return true;
}

// A stream counts as open only if the task uses it, this input has it and its recording time is
// not reached. With a limit of 10 seconds on a two-hour film, reading therefore ends soon after
// both streams pass 10 seconds. The done flags are not reset between inputs, so later inputs are
// then not read at all.
bool TaskRunner::inputs_done(const InputFile& in) const {
    bool video_open = video_mode_ != Mode::None && in.video_stream() != nullptr && !video_done_;
    bool audio_open = audio_mode_ != Mode::None && in.audio_stream() != nullptr && !audio_done_;
    return !video_open && !audio_open;
}

// Reads input k from start to end and moves base_us_ on for the next one. The end times and the
// key picture flag start afresh for each input, while base_us_, position_us_ and the done flags
// carry on through the join.
TaskRunner::Outcome TaskRunner::read_input(size_t k, std::string& error) {
    InputFile& in = *inputs_[k];
    if (k > 0) {
        for (auto [mode, stream, out] : {std::tuple{video_mode_, in.video_stream(), video_out_},
                                         std::tuple{audio_mode_, in.audio_stream(), audio_out_}}) {
            // Copied packets must fit the stream described in the header, which was made from the
            // first input, so a different codec cannot follow. Encoded streams skip this check
            // because they are decoded first.
            if (mode == Mode::Copy && stream != nullptr &&
                stream->codecpar->codec_id != output_.context()->streams[out]->codecpar->codec_id) {
                error = "'" + in.file() + "' cannot be joined to '" + inputs_.front()->file() +
                        "' without converting: its " +
                        av_get_media_type_string(stream->codecpar->codec_type) + " differs";
                return Outcome::Failed;
            }
        }
        if (!in.open_decoders(video_mode_ == Mode::Encode, audio_mode_ == Mode::Encode, error)) {
            return Outcome::Failed;
        }
    }
    AVRational rate = in.video_frame_rate();
    // The length of one picture, used to tell where the last one ends: 25 pictures a second give
    // 40000, 30000/1001 give 33367.
    video_frame_us_ = av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q);
    video_end_us_ = 0;
    audio_end_us_ = 0;
    copy_key_seen_ = false;

    ff::Packet pkt = ff::make_packet();
    if (!pkt) {
        error = "Out of memory";
        return Outcome::Failed;
    }
    while (!inputs_done(in)) {
        if (!control_.checkpoint()) {
            return Outcome::Stopped;
        }
        int ret = av_read_frame(in.context(), pkt.get());
        // No data at the moment is not the end. The short sleep avoids a busy loop, and `continue`
        // passes the checkpoint again, so a stop still takes effect while waiting.
        if (ret == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (ret < 0) {
            // The end of the file, or a damaged or cut-off file: what could be read is
            // converted, as the ffmpeg command does.
            break;
        }
        bool ok = true;
        if (pkt->stream_index == in.video_index() && video_mode_ != Mode::None && !video_done_) {
            ok = video_mode_ == Mode::Copy ? copy_packet(pkt.get(), true, error)
                                           : decode(in.video_decoder(), pkt.get(), true, error);
        } else if (pkt->stream_index == in.audio_index() && audio_mode_ != Mode::None &&
                   !audio_done_) {
            ok = audio_mode_ == Mode::Copy ? copy_packet(pkt.get(), false, error)
                                           : decode(in.audio_decoder(), pkt.get(), false, error);
        }
        av_packet_unref(pkt.get());
        if (!ok) {
            return Outcome::Failed;
        }
        report_progress(false);
    }
    // A null packet makes the decoder give out the pictures it still holds back for reordering;
    // without this the last ones of each input would be lost. Sound is flushed the same way.
    if (in.video_decoder() != nullptr && !decode(in.video_decoder(), nullptr, true, error)) {
        return Outcome::Failed;
    }
    if (in.audio_decoder() != nullptr && !decode(in.audio_decoder(), nullptr, false, error)) {
        return Outcome::Failed;
    }
    // The next input begins where this one's pictures end; the sound follows the
    // pictures (the sound path closes small gaps and cuts small overlaps, such as an
    // encoder's padding at the end of a part).
    int64_t end = video_mode_ != Mode::None && in.video_stream() != nullptr
                      ? video_end_us_
                      : std::max(video_end_us_, audio_end_us_);
    // If the last picture starts at 9.96 s and lasts 0.04 s, the next input begins 10 s later,
    // even if the sound ran to 10.02 s. The plan's start offset is not taken off here, because it
    // is subtracted wherever base_us_ is used.
    base_us_ += std::max<int64_t>(0, end);
    in.close_decoders();
    return Outcome::Finished;
}

// Sends one packet, or null to flush, and passes on each frame that comes out. Receiving goes on
// until the decoder has no more, which leaves it ready for the next packet. False comes only from
// the picture or sound path, not from a decoding error.
bool TaskRunner::decode(AVCodecContext* decoder, const AVPacket* pkt, bool video,
                        std::string& error) {
    // Damaged packets are skipped, as the ffmpeg command does: the rest still converts.
    int ret = avcodec_send_packet(decoder, pkt);
    if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
        return true;
    }
    while ((ret = avcodec_receive_frame(decoder, frame_.get())) >= 0) {
        bool ok =
            video ? take_video_frame(frame_.get(), error) : take_audio_frame(frame_.get(), error);
        av_frame_unref(frame_.get());
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool TaskRunner::take_video_frame(AVFrame* frame, std::string& error) {
    if (video_done_) {
        return true;
    }
    InputFile& in = *inputs_[current_];
    int64_t ts =
        frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    // A picture without a timestamp is placed right where the previous one ended.
    int64_t local =
        ts != AV_NOPTS_VALUE ? in.local_us(ts, in.video_stream()->time_base) : video_end_us_;
    if (local < 0) {
        return true; // before the input's start offset: decoded only to get there
    }
    // Updated before the cuts below, so pictures dropped by the plan's start offset still count
    // towards the length of this input.
    video_end_us_ = std::max(video_end_us_, local + video_frame_us_);
    // With a start offset of 5 s, a picture 2 s into an input that begins at 10 s gets output time
    // 7 s. With a recording time of 7 s it would be the first one left out.
    int64_t t = base_us_ + local - plan_.start_us;
    if (t < 0) {
        return true;
    }
    if (plan_.recording_us >= 0 && t >= plan_.recording_us) {
        video_done_ = true;
        return true;
    }
    frame->pts = t;
    position_us_ = std::max(position_us_, t);
    return video_.push(frame, *this, error);
}

bool TaskRunner::take_audio_frame(AVFrame* frame, std::string& error) {
    if (audio_done_ || frame->sample_rate <= 0) {
        return true;
    }
    InputFile& in = *inputs_[current_];
    // 1024 samples at 48000 Hz last 21333 microseconds. The sample rate was checked above, so this
    // does not divide by zero.
    int64_t duration = av_rescale(frame->nb_samples, AV_TIME_BASE, frame->sample_rate);
    int64_t ts =
        frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    int64_t local =
        ts != AV_NOPTS_VALUE ? in.local_us(ts, in.audio_stream()->time_base) : AV_NOPTS_VALUE;
    if (local != AV_NOPTS_VALUE) {
        // Unlike a picture, a sound frame is dropped only if it lies wholly before the start. One
        // that begins at -10000 and lasts 21333 still has 11333 to be heard, so it goes on with a
        // negative pts.
        if (local + duration <= 0) {
            return true;
        }
        audio_end_us_ = std::max(audio_end_us_, local + duration);
        int64_t t = base_us_ + local - plan_.start_us;
        if (t + duration <= 0) {
            return true;
        }
        if (plan_.recording_us >= 0 && t >= plan_.recording_us) {
            audio_done_ = true;
            return true;
        }
        frame->pts = t;
        position_us_ = std::max(position_us_, t);
    } else {
        // Without a timestamp no cut can be applied and audio_end_us_ stays where it is; the frame
        // goes to the sound path marked as having no time.
        frame->pts = AV_NOPTS_VALUE;
    }
    return audio_.push(frame, *this, error);
}

// Applies the start and recording cuts to a packet without decoding it, then shifts its timestamps
// to the output's time line. Returning true without writing means the packet was skipped on
// purpose.
bool TaskRunner::copy_packet(AVPacket* pkt, bool video, std::string& error) {
    InputFile& in = *inputs_[current_];
    const AVStream* source = video ? in.video_stream() : in.audio_stream();
    AVRational tb = source->time_base;
    int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    if (ts != AV_NOPTS_VALUE) {
        int64_t local = in.local_us(ts, tb);
        int64_t local_pts = pkt->pts != AV_NOPTS_VALUE ? in.local_us(pkt->pts, tb) : local;
        int64_t t = base_us_ + local_pts - plan_.start_us;
        // Negative times are dropped only when a start offset was asked for; otherwise packets
        // slightly before zero are kept.
        if (plan_.start_us > 0 && t < 0) {
            return true;
        }
        // The end is judged by the decoding time, which rises from packet to packet, while
        // presentation times jump back and forth with reordered pictures. One early pts beyond the
        // limit would otherwise end the stream too soon.
        if (plan_.recording_us >= 0 && base_us_ + local - plan_.start_us >= plan_.recording_us) {
            (video ? video_done_ : audio_done_) = true;
            return true;
        }
        int64_t duration = av_rescale_q(pkt->duration, tb, AV_TIME_BASE_Q);
        int64_t& end = video ? video_end_us_ : audio_end_us_;
        end = std::max(end, std::max(local, local_pts) + duration);
        position_us_ = std::max(position_us_, t);
    }
    // With key pictures at 4 s and 8 s and a start offset of 5 s, the one at 4 s was already
    // dropped above, so the picture begins with the one at 8 s, at output time 3 s. Each joined
    // input waits for its own first key picture.
    if (video && !copy_key_seen_) {
        if ((pkt->flags & AV_PKT_FLAG_KEY) == 0) {
            return true; // nothing before the first key picture can be decoded
        }
        copy_key_seen_ = true;
    }
    // One offset in the packet's own time base is added to both pts and dts, so their distance
    // stays exact. For a base of 10 s, no start offset, an origin of 1.4 s and a time base of
    // 1/90000 it is 774000.
    int64_t offset = av_rescale_q(base_us_ - plan_.start_us - in.origin_us(), AV_TIME_BASE_Q, tb);
    if (pkt->pts != AV_NOPTS_VALUE) {
        pkt->pts += offset;
    }
    if (pkt->dts != AV_NOPTS_VALUE) {
        pkt->dts += offset;
    }
    // The byte position refers to the input file and means nothing in the output.
    pkt->pos = -1;
    pkt->stream_index = video ? video_out_ : audio_out_;
    return output_.write(pkt, tb, error);
}

// The expected output length for the progress report; 0 means it is not known. A recording time is
// taken as it is. Otherwise one input of unknown length makes the whole sum unknown; inputs of 60
// s and 30 s with a start offset of 10 s give 80 s.
int64_t TaskRunner::total_us() const {
    if (plan_.recording_us >= 0) {
        return plan_.recording_us;
    }
    int64_t total = 0;
    for (const auto& in : inputs_) {
        int64_t d = in->duration_us();
        if (d <= 0) {
            return 0;
        }
        total += d;
    }
    return std::max<int64_t>(0, total - plan_.start_us);
}

// `now` skips the time limit, so the final report after a finished file gets through even if
// another was sent just before.
void TaskRunner::report_progress(bool now) {
    if (listener_ == nullptr) {
        return;
    }
    Clock::time_point t = Clock::now();
    if (!now && t - last_progress_ < kProgressInterval) {
        return;
    }
    last_progress_ = t;
    listener_->progress(index_, position_us_, total_us());
}

// Called by the picture and sound paths for each encoded packet. They only pass on a bool, so
// stopped_ records that this false was a stop.
bool TaskRunner::write_packet(AVPacket* pkt, AVRational time_base, std::string& error) {
    // Draining an encoder at the end writes many packets without reading: pause and
    // stop hold here as well.
    if (!control_.checkpoint()) {
        stopped_ = true;
        error = "Stopped";
        return false;
    }
    return output_.write(pkt, time_base, error);
}

void TaskRunner::frame_hook(const RgbPictureView& picture) {
    if (listener_ != nullptr) {
        listener_->frame_hook(index_, picture);
    }
}

// A true answer also restarts the interval, so it should be asked only when a picture will really
// be delivered if due.
bool TaskRunner::preview_due() {
    if (listener_ == nullptr || !control_.preview) {
        return false;
    }
    Clock::time_point t = Clock::now();
    if (t - last_preview_ < kPreviewInterval) {
        return false;
    }
    last_preview_ = t;
    return true;
}

void TaskRunner::preview(const RgbPicture& picture) {
    if (listener_ != nullptr) {
        listener_->preview(index_, picture);
    }
}

} // namespace movara::media
