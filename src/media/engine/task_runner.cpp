/*
 * Turns one queued task into one output file and reports the outcome as a TTerminateInfo. run()
 * wraps convert(), which sets up the output from the first input in prepare(), reads the inputs
 * one after another, and then finishes the encoding stages. A packet goes from demux() to route(),
 * which copies it to the output, hands it to the subtitle code or decodes it; decoded frames are
 * placed on the shared time line and pushed into a stage, whose thread encodes them and comes back
 * through write_packet(). The worker and the stage threads share stopped_ and a few atomic times,
 * while the encoding paths belong to their stage threads once start_stages() has run.
 */
#include "media/engine/task_runner.h"

#include "media/engine/chapters_tags.h"
#include "media/engine/decode_stage.h"
#include "media/engine/demux_stage.h"
#include "media/engine/output_streams.h"
#include "media/ff/ff_log.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string_view>

namespace movara::media {

namespace {

// Progress about ten times a second; preview pictures four times a second.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr auto kPreviewInterval = std::chrono::milliseconds(250);
// Decoded pictures waiting for the picture thread: enough to ride out the encoder's
// uneven pace, few enough that memory stays flat.
constexpr size_t kVideoQueue = 8;
// Sound frames are small and come several to a picture.
constexpr size_t kAudioQueue = 32;
// How far the sound may lag the pictures read before a container that needs sound with
// every picture gets silence in its place: files keep their sound within a second or
// so of its pictures, and the muxer holds the pictures written meanwhile.
constexpr int64_t kSoundLagUs = 3000000;

// Compares the files themselves, so two spellings of one path, or a link and its target, count as
// the same. An error, such as an output that does not exist yet, gives false and lets the task go
// on.
bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

} // namespace

TaskRunner::ExtraSound::ExtraSound(TaskControl& control, size_t track_index,
                                   const std::string& thread_name)
    : track(track_index), stage(control, kAudioQueue, thread_name) {}

// The task, its output plan and the control are kept as references, so they must outlive the
// runner. The stages are only built here; their threads get their work in start_stages().
TaskRunner::TaskRunner(int task_index, const QueuedTask& task, TaskControl& control,
                       EngineListener* listener)
    : index_(task_index), task_(task), plan_(*task.output), control_(control), listener_(listener),
      timeline_(plan_.start_us, plan_.recording_us),
      video_stage_(control, kVideoQueue, "movara-video"),
      audio_stage_(control, kAudioQueue, "movara-audio") {}

// Exceptions from the conversion are turned into a Failure, so the clean-up below runs whichever
// way convert() ends. There are three outcomes: finished, stopped with the partial file kept, or
// failed with the file discarded.
TTerminateInfo TaskRunner::run() {
    TTerminateInfo info;
    info.task_index = index_;
    Status result = Failure{AVERROR_BUG, ""};
    try {
        result = convert();
    } catch (const std::exception& e) {
        result = Failure{AVERROR_BUG, "Internal error converting '" + plan_.options.file_name +
                                          "': " + e.what()};
    } catch (...) {
        result =
            Failure{AVERROR_BUG, "Internal error converting '" + plan_.options.file_name + "'"};
    }
    // A stop or a failure leaves the stages where they were: they end without
    // finishing their streams, before the file is closed.
    video_stage_.abort();
    audio_stage_.abort();
    for (auto& extra : extra_sound_) {
        extra->stage.abort();
    }
    // A stop is not a failure: what was written is kept and closed properly.
    bool failed = !result && !stopped_;
    if (!failed) {
        // Closing can fail as well, for a stopped task too; the result is then replaced and the
        // file goes the way of any other failure.
        if (Status finished = output_.finish(); finished) {
            try {
                report_progress(true);
            } catch (...) {
                // The listener failed; the file is complete all the same.
            }
        } else {
            failed = true;
            result = finished;
        }
    }
    if (failed) {
        output_.discard();
        info.exception = true;
        info.error_code = result.failure().code;
        info.error_text = result.failure().message.empty()
                              ? "Converting '" + plan_.options.file_name + "' failed"
                              : result.failure().message;
    } else if (stopped_) {
        info.error_text = "Stopped";
    } else {
        info.finished = true;
    }
    return info;
}

// A stop during reading returns success early and skips the finishing of the stages; run() tells
// it from a complete conversion by stopped_.
Status TaskRunner::convert() {
    if (Status prepared = prepare(); !prepared) {
        return prepared;
    }
    for (current_ = 0; current_ < inputs_.size(); ++current_) {
        if (Status read = read_input(current_); !read) {
            return read;
        }
        if (stopped_) {
            return {};
        }
    }
    if (video_mode_ == Mode::Encode) {
        // The pictures are finished before the sound because the sound may be padded to
        // video_.end_us(), which is not final until the last picture has been encoded. The 0 has
        // no effect: the picture stage's finish callback ignores its argument.
        if (Status finished = video_stage_.finish(0); !finished) {
            return finished;
        }
    }
    if (audio_mode_ == Mode::Encode) {
        // DV interleaves sound into every picture's frame and cannot write pictures
        // past the end of the sound; the other containers take sound that ends early.
        bool pad = sound_in_every_picture_ || silence_for_missing_sound_;
        if (Status finished = audio_stage_.finish(pad ? video_.end_us() : -1); !finished) {
            return finished;
        }
    }
    for (auto& extra : extra_sound_) {
        if (Status finished = extra->stage.finish(-1); !finished) {
            return finished;
        }
    }
    // Counted after the stages have finished, so that packets an encoder held back until the end
    // are included.
    if (output_.packets_written() == 0) {
        return Failure{AVERROR_INVALIDDATA,
                       "Nothing could be converted from '" + inputs_.front()->file() + "'"};
    }
    return {};
}

Status TaskRunner::open_inputs() {
    if (task_.inputs.empty()) {
        return Failure{AVERROR(EINVAL),
                       "The task of '" + plan_.options.file_name + "' has no input"};
    }
    // Without join only the first input is read.
    size_t used = plan_.options.join ? task_.inputs.size() : 1;
    for (size_t k = 0; k < used; ++k) {
        const InputPlan& input = task_.inputs[k];
        // Tested for each input used, and before prepare() creates the output, since creating it
        // over an input would destroy the source.
        if (same_file(input.file, plan_.options.file_name)) {
            return Failure{AVERROR(EINVAL),
                           "The output '" + plan_.options.file_name + "' is the input itself"};
        }
        // All the inputs used are opened up front, so that a missing or unreadable one fails the
        // task before any output exists, and their lengths are known for chapters and progress.
        // Decoders are opened later, when an input's turn comes.
        auto file = std::make_unique<InputFile>();
        if (Status opened = file->open(input); !opened) {
            return opened;
        }
        inputs_.push_back(std::move(file));
    }
    return {};
}

// The order of the steps matters: modes come from the first input, decoders supply what the
// encoders are opened with, encoders supply what the output streams are made from, and streams,
// tags and chapters must be in place before the header. The stage threads start last, so no
// encoded packet can reach the muxer ahead of the header.
Status TaskRunner::prepare() {
    if (Status opened = open_inputs(); !opened) {
        return opened;
    }
    InputFile& first = *inputs_.front();
    // The first input alone decides the modes for the whole task. A joined input that lacks a
    // stream the first one has does not change them.
    if (plan_.wants_video() && first.video_stream() != nullptr) {
        video_mode_ = plan_.video_copy ? Mode::Copy : Mode::Encode;
    }
    if (plan_.wants_audio() && first.audio_stream() != nullptr) {
        audio_mode_ = plan_.audio_copy ? Mode::Copy : Mode::Encode;
    }
    // Pictures without sound get an encoded silent track when the options ask for it.
    // add_main_sound() then finds no decoder and opens the sound path on a source of silence.
    if (audio_mode_ == Mode::None && video_mode_ == Mode::Encode &&
        plan_.options.silence_without_audio && plan_.audio_encoder != nullptr) {
        audio_mode_ = Mode::Encode;
    }
    // Also true when the first input does have sound: a later joined input may have none, and
    // read_input() then fills its length with silence.
    silence_for_missing_sound_ = audio_mode_ == Mode::Encode && video_mode_ == Mode::Encode &&
                                 plan_.options.silence_without_audio;
    sound_in_every_picture_ = audio_mode_ == Mode::Encode && video_mode_ == Mode::Encode &&
                              std::string_view(plan_.format->name) == "dv";
    if (video_mode_ == Mode::None && audio_mode_ == Mode::None && plan_.wants_audio() &&
        !plan_.wants_video()) {
        return Failure{AVERROR_STREAM_NOT_FOUND,
                       "'" + first.file() + "' has no sound, so no sound file can be made of it"};
    }
    if (video_mode_ == Mode::None && audio_mode_ == Mode::None) {
        return Failure{AVERROR_STREAM_NOT_FOUND,
                       "'" + first.file() + "' has no " +
                           (plan_.wants_video() && !plan_.wants_audio() ? "video" : "stream") +
                           " that '" + plan_.options.file_name + "' can take"};
    }
    for (auto& input : inputs_) {
        input->ignore_streams(video_mode_ == Mode::None, audio_mode_ == Mode::None);
    }
    // Every sound track is converted from a single input only: joined inputs follow
    // each other track to track, and a copied stream is not converted at all.
    if (plan_.options.all_audio_tracks && audio_mode_ == Mode::Encode && inputs_.size() == 1) {
        first.take_every_audio_stream();
    }
    // Opened here rather than in read_input(), because the picture and sound paths below are set
    // up from these decoders. Inputs after the first get theirs in read_input().
    if (Status opened =
            first.open_decoders(video_mode_ == Mode::Encode, audio_mode_ == Mode::Encode);
        !opened) {
        return opened;
    }
    // The PSP muxer insists on one picture and one sound stream; a video without sound
    // (or sound alone) still makes a playable MP4 with the plain muxer.
    const AVOutputFormat* format = plan_.format;
    if (std::string_view(format->name) == "psp" &&
        (video_mode_ == Mode::None || audio_mode_ == Mode::None)) {
        format = av_guess_format("mp4", nullptr, nullptr);
    }
    frame_ = ff::make_frame();
    if (!frame_) {
        return Failure{AVERROR(ENOMEM),
                       "No memory left to convert into '" + plan_.options.file_name + "'"};
    }
    if (Status created = output_.create(format, plan_.options.file_name); !created) {
        return created;
    }

    if (video_mode_ == Mode::Copy) {
        Result<int> added = add_copy_stream(output_, first.video_stream(), plan_.video_tag);
        if (!added) {
            return added.failure();
        }
        video_out_ = added.value();
    }
    if (video_mode_ == Mode::Encode) {
        auto source = VideoPath::source_of(first.video_decoder(), first.video_stream(),
                                           first.video_frame_rate(), first.file());
        // Some streams do not tell their pixel format before the first picture is decoded, but the
        // path needs one now, so the commonest is assumed.
        if (source.format == AV_PIX_FMT_NONE) {
            source.format = AV_PIX_FMT_YUV420P;
        }
        if (source.width <= 0 || source.height <= 0) {
            return Failure{AVERROR_INVALIDDATA,
                           "The picture size of '" + first.file() + "' is unknown"};
        }
        // Must come before video_.open(): it fills the subtitle fields of source, or gives video_
        // the pictures to draw.
        if (Status chosen = choose_burnt_subtitles(source); !chosen) {
            return chosen;
        }
        if (Status opened = video_.open(plan_, source, plan_.options.frame_hook); !opened) {
            return opened;
        }
        Result<int> added = add_encoded_stream(output_, video_.encoder());
        if (!added) {
            return added.failure();
        }
        video_out_ = added.value();
        video_.set_stream_index(video_out_);
        // The side data belongs to the output stream, so it can be added no sooner than the stream
        // exists and no later than the header.
        if (video_.hdr_kept()) {
            if (int ret =
                    add_hdr_side_data(output_.context()->streams[video_out_], video_.hdr_light());
                ret < 0) {
                return ff::failure(
                    "Cannot describe the HDR picture of '" + plan_.options.file_name + "'", ret);
            }
        }
    }
    // The sound tracks in the order of the source, whose players number them so.
    std::vector<std::pair<int, size_t>> sound_order; // stream index, extra track or npos
    if (audio_mode_ != Mode::None) {
        sound_order.emplace_back(first.audio_index(), std::string::npos);
    }
    for (size_t i = 0; i < first.extra_audio_count(); ++i) {
        sound_order.emplace_back(first.extra_audio_index(i), i);
    }
    // Pairs sort by stream index first. With the main sound at input stream 2 and extra tracks 0
    // and 1 at streams 1 and 3, the order becomes (1, 0), (2, npos), (3, 1): extra track 0, the
    // main sound, extra track 1.
    std::sort(sound_order.begin(), sound_order.end());
    for (const auto& [stream, extra] : sound_order) {
        Status added =
            extra == std::string::npos ? add_main_sound(first) : add_extra_sound(first, extra);
        if (!added) {
            return added;
        }
    }
    mark_default_sound(output_.context(), audio_out_);
    // The tracks go with the one input they belong to; a join takes none.
    if (!plan_.subtitles_disabled && inputs_.size() == 1) {
        // Subtitles can be drawn only into pictures that are encoded; with copied pictures the
        // index stays -1 and no track counts as drawn.
        const int drawn = video_mode_ == Mode::Encode
                              ? subtitle_stream_of(first.context(), plan_.options.burn_subtitles)
                              : -1;
        if (Status opened =
                subtitles_.open(first, output_, drawn, plan_.start_us, plan_.recording_us);
            !opened) {
            return opened;
        }
    }
    if (Status described = describe_output(); !described) {
        return described;
    }
    if (Status written = output_.write_header(plan_.muxer_options); !written) {
        return written;
    }
    return start_stages();
}

Status TaskRunner::add_main_sound(InputFile& first) {
    if (audio_mode_ == Mode::Copy) {
        Result<int> added = add_copy_stream(output_, first.audio_stream(), 0);
        if (!added) {
            return added.failure();
        }
        audio_out_ = added.value();
    }
    if (audio_mode_ == Mode::Encode) {
        // Without a decoder there is no sound in the input, and this point is reached only because
        // silence was asked for; the silent source is then derived from the plan.
        const AudioPath::Source source = first.audio_decoder() != nullptr
                                             ? AudioPath::source_of(first.audio_decoder())
                                             : AudioPath::silence_for(plan_);
        if (Status opened = audio_.open(plan_, source); !opened) {
            return opened;
        }
        Result<int> added = add_encoded_stream(output_, audio_.encoder());
        if (!added) {
            return added.failure();
        }
        audio_out_ = added.value();
        audio_.set_stream_index(audio_out_);
    }
    // A silent track has no source stream to take a description from.
    if (first.audio_stream() != nullptr) {
        describe_sound_track(output_.context(), audio_out_, first.audio_stream());
    }
    return {};
}

Status TaskRunner::add_extra_sound(InputFile& first, size_t track) {
    // Thread names count the main sound as the first track, so extra track 0 runs on
    // "movara-audio-2". The object lives on the heap because start_stages() captures a reference
    // to its sound path, which must stay valid when the vector grows.
    auto extra =
        std::make_unique<ExtraSound>(control_, track, "movara-audio-" + std::to_string(track + 2));
    if (Status opened =
            extra->audio.open(plan_, AudioPath::source_of(first.extra_audio_decoder(track)));
        !opened) {
        return opened;
    }
    Result<int> added = add_encoded_stream(output_, extra->audio.encoder());
    if (!added) {
        return added.failure();
    }
    extra->out = added.value();
    extra->audio.set_stream_index(extra->out);
    describe_sound_track(output_.context(), extra->out, first.extra_audio_stream(track));
    extra_sound_.push_back(std::move(extra));
    return {};
}

Status TaskRunner::choose_burnt_subtitles(VideoPath::Source& source) {
    InputFile& first = *inputs_.front();
    const int track = plan_.options.burn_subtitles;
    const int index = subtitle_stream_of(first.context(), track);
    if (track <= 0 || index < 0 || inputs_.size() > 1) {
        // A profile that draws a track serves files without one too: their pictures
        // stay as they are.
        return {};
    }
    AVStream* stream = first.context()->streams[index];
    // Subtitles stored as pictures cannot go through the text filter. Their packets are collected
    // by route() and drawn by the picture path instead.
    if (!is_text_subtitle(stream->codecpar->codec_id)) {
        if (Status opened = subtitle_pictures_.open(stream, first.file()); !opened) {
            return opened;
        }
        // A stream marked to be discarded is dropped by the demuxer; this lets its packets
        // through, and drawn_pictures_index_ lets route() recognise them.
        stream->discard = AVDISCARD_DEFAULT;
        drawn_pictures_index_ = index;
        video_.set_subtitle_pictures(&subtitle_pictures_);
        return {};
    }
    source.subtitle_track = track;
    // Time 0 of the output expressed on the input's own clock. With a start of 10 s and an origin
    // of 1.4 s it is 11.4 s, so the filter looks up the text that belongs to that moment of the
    // source.
    source.clock_us = plan_.start_us + first.origin_us();
    return {};
}

Status TaskRunner::describe_output() {
    AVFormatContext* out = output_.context();
    if (inputs_.size() < 2) {
        if (Status tagged = copy_tags(inputs_.front()->context(), out); !tagged) {
            return tagged;
        }
        return copy_chapters(*inputs_.front(), {plan_.start_us, plan_.recording_us}, out);
    }
    // The members' own tags would misname the whole. Their lengths place the
    // chapters for now: the muxers that write chapters before the pictures need them
    // in the header; the others take the places found while reading.
    int64_t begin = -plan_.start_us;
    for (const auto& in : inputs_) {
        // With a start of 5 s, a recording of 20 s and inputs of 12 s and 30 s, begin runs from -5
        // s to 7 s to 37 s. The first chapter becomes 0 to 7 s and the second 7 s to 20 s, cut at
        // the end of the recording.
        const int64_t end = begin + in->duration_us();
        const int64_t first = std::max<int64_t>(0, begin);
        const int64_t last = plan_.recording_us >= 0 ? std::min(end, plan_.recording_us) : end;
        const unsigned before = out->nb_chapters;
        if (Status added =
                add_chapter(out, first, last, std::filesystem::path(in->file()).stem().string());
            !added) {
            return added;
        }
        // A chapter may be left out, in which case the count has not grown. The null keeps the
        // vector in step with inputs_, so that index k means the same input in both.
        member_chapters_.push_back(out->nb_chapters > before ? out->chapters[before] : nullptr);
        begin = end;
    }
    return {};
}

// Call it after timeline_.end_input(), when the time line's base is where input k ended; begin_us
// is the base noted before reading, less the start. A task with one input has no member chapters
// and returns at once.
void TaskRunner::place_member_chapter(size_t k, int64_t begin_us) {
    if (k >= member_chapters_.size() || member_chapters_[k] == nullptr) {
        return;
    }
    AVChapter* chapter = member_chapters_[k];
    const int64_t end_us = timeline_.base_us() - plan_.start_us;
    chapter->start = std::max<int64_t>(0, begin_us);
    // The end never falls before the start, even for an input that lies wholly before the start
    // time: its chapter shrinks to zero length instead of turning negative.
    chapter->end = std::max<int64_t>(
        chapter->start, plan_.recording_us >= 0 ? std::min(end_us, plan_.recording_us) : end_us);
}

// Hands each stage its callbacks, which run on that stage's thread. They capture this, so the
// runner must outlive the threads; the stages are declared last among the members for that reason.
Status TaskRunner::start_stages() {
    const std::string context = "converting '" + plan_.options.file_name + "'";
    if (video_mode_ == Mode::Encode) {
        FrameStage::Work work;
        work.context = context;
        work.take = [this](AVFrame* frame) { return encode_video_frame(frame); };
        work.finish = [this](int64_t) { return video_.finish(*this); };
        if (Status started = video_stage_.start(std::move(work)); !started) {
            return started;
        }
    }
    if (audio_mode_ == Mode::Encode) {
        FrameStage::Work work;
        work.context = context;
        work.take = [this](AVFrame* frame) { return encode_audio_frame(frame); };
        // Lets the worker ask for silence up to a given time without touching audio_ itself, which
        // belongs to the sound thread.
        work.mark = [this](int64_t to_us) { return audio_.pad_to(to_us, *this); };
        work.finish = [this](int64_t pad_to_us) { return audio_.finish(*this, pad_to_us); };
        if (Status started = audio_stage_.start(std::move(work)); !started) {
            return started;
        }
    }
    for (auto& extra : extra_sound_) {
        AudioPath& audio = extra->audio;
        FrameStage::Work work;
        work.context = context;
        // Same stop check as for the main sound, but the time handled is not recorded: progress
        // follows the pictures or the main sound.
        work.take = [this, &audio](AVFrame* frame) {
            if (!control_.checkpoint()) {
                stopped_ = true;
                return Status{Failure{AVERROR_EXIT, "Stopped"}};
            }
            return audio.push(frame, *this);
        };
        work.mark = [this, &audio](int64_t to_us) { return audio.pad_to(to_us, *this); };
        work.finish = [this, &audio](int64_t pad_to_us) { return audio.finish(*this, pad_to_us); };
        if (Status started = extra->stage.start(std::move(work)); !started) {
            return started;
        }
    }
    return {};
}

Status TaskRunner::encode_video_frame(AVFrame* frame) {
    // Pause and stop hold before every picture, not only when the encoder gives a
    // packet: an encoder that looks ahead takes many pictures first.
    if (!control_.checkpoint()) {
        stopped_ = true;
        return Failure{AVERROR_EXIT, "Stopped"};
    }
    // Read before the push, because the picture path may change or take over the frame.
    const int64_t pts = frame->pts;
    Status pushed = video_.push(frame, *this);
    // Published through an atomic for the worker, which must not ask video_ while this thread is
    // using it.
    video_end_us_ = video_.end_us();
    // Moves forward only, so a picture without a time or with an earlier one cannot set the
    // reported progress back.
    if (pts != AV_NOPTS_VALUE && pts > video_done_us_) {
        video_done_us_ = pts;
    }
    return pushed;
}

Status TaskRunner::encode_audio_frame(AVFrame* frame) {
    if (!control_.checkpoint()) {
        stopped_ = true;
        return Failure{AVERROR_EXIT, "Stopped"};
    }
    const int64_t pts = frame->pts;
    Status pushed = audio_.push(frame, *this);
    if (pts != AV_NOPTS_VALUE && pts > audio_done_us_) {
        audio_done_us_ = pts;
    }
    return pushed;
}

// Tells demux() when it may stop before the end of the input, for example once the recording
// length is reached. A stream the input lacks counts as done, and the slowest of the wanted
// streams decides. Subtitles do not keep the reading going.
bool TaskRunner::inputs_done(const InputFile& in) const {
    bool video_open =
        video_mode_ != Mode::None && in.video_stream() != nullptr && !timeline_.video_done();
    bool audio_open =
        audio_mode_ != Mode::None && in.audio_stream() != nullptr && !timeline_.audio_done();
    bool extra_open = std::any_of(extra_sound_.begin(), extra_sound_.end(),
                                  [](const auto& extra) { return !extra->done; });
    return !video_open && !audio_open && !extra_open;
}

Status TaskRunner::read_input(size_t k) {
    InputFile& in = *inputs_[k];
    if (k > 0) {
        // Copied packets of a joined input go into the stream set up from the first one, so the
        // codec must match the output's. Encoded streams need no such test, as they are decoded
        // first.
        for (auto [mode, stream, out] : {std::tuple{video_mode_, in.video_stream(), video_out_},
                                         std::tuple{audio_mode_, in.audio_stream(), audio_out_}}) {
            if (mode == Mode::Copy && stream != nullptr &&
                stream->codecpar->codec_id != output_.context()->streams[out]->codecpar->codec_id) {
                return Failure{AVERROR(EINVAL),
                               "'" + in.file() + "' cannot be joined to '" +
                                   inputs_.front()->file() + "' without converting: its " +
                                   av_get_media_type_string(stream->codecpar->codec_type) +
                                   " differs"};
            }
        }
        if (Status opened =
                in.open_decoders(video_mode_ == Mode::Encode, audio_mode_ == Mode::Encode);
            !opened) {
            return opened;
        }
    }
    timeline_.begin_input(in);
    copy_.begin_input();
    // Noted before reading, because the base moves on when the input ends, and
    // place_member_chapter() needs both ends.
    const int64_t begin_us = timeline_.base_us() - plan_.start_us;

    Result<DemuxEnd> read = demux(
        in, control_, [&] { return inputs_done(in); },
        [this](AVPacket* pkt) { return route(pkt); });
    if (!read) {
        return read.failure();
    }
    // A stop skips the draining below and returns success; convert() sees stopped_ and leaves its
    // loop.
    if (read.value().stopped) {
        stopped_ = true;
        return {};
    }
    auto take_video = [this](AVFrame* f) { return take_video_frame(f); };
    auto take_audio = [this](AVFrame* f) { return take_audio_frame(f); };
    // A null packet makes the decoder give up the frames it still holds, such as pictures kept
    // back for reordering. Without this the end of each input would be lost, and it has to happen
    // before the time line closes the input.
    if (in.video_decoder() != nullptr) {
        if (Status drained = decode_packet(in.video_decoder(), nullptr, frame_.get(), take_video);
            !drained) {
            return drained;
        }
    }
    if (in.audio_decoder() != nullptr) {
        if (Status drained = decode_packet(in.audio_decoder(), nullptr, frame_.get(), take_audio);
            !drained) {
            return drained;
        }
    }
    for (auto& extra : extra_sound_) {
        ExtraSound& e = *extra;
        if (Status drained =
                decode_packet(in.extra_audio_decoder(e.track), nullptr, frame_.get(),
                              [this, &e](AVFrame* f) { return take_extra_audio_frame(e, f); });
            !drained) {
            return drained;
        }
    }
    if (silence_for_missing_sound_ && in.audio_stream() == nullptr) {
        // The silence reaches exactly to the end of this input's pictures: the
        // picture thread first handles every one of them.
        if (Status synced = video_stage_.sync(); !synced) {
            return synced;
        }
        // video_ may be asked directly here because the sync has just let the picture thread
        // finish its queue; take_video_frame() has to use the atomic copy.
        if (Status padded = audio_stage_.mark(video_.end_us()); !padded) {
            return padded;
        }
    }
    // Closing the input on the time line moves the base to where the next one begins, so this has
    // to come before the chapter is placed.
    timeline_.end_input(video_mode_ != Mode::None && in.video_stream() != nullptr);
    place_member_chapter(k, begin_us);
    in.close_decoders();
    return {};
}

// Sends one packet to the first branch that claims its stream. A packet nobody claims, including
// one from a picture or main sound stream that is already done, is dropped and counts as success.
Status TaskRunner::route(AVPacket* pkt) {
    InputFile& in = *inputs_[current_];
    Status routed;
    if (pkt->stream_index == in.video_index() && video_mode_ != Mode::None &&
        !timeline_.video_done()) {
        routed = video_mode_ == Mode::Copy
                     ? copy_.copy(pkt, in, true, video_out_, timeline_, output_)
                     : decode_packet(in.video_decoder(), pkt, frame_.get(),
                                     [this](AVFrame* f) { return take_video_frame(f); });
    } else if (pkt->stream_index == in.audio_index() && audio_mode_ != Mode::None &&
               !timeline_.audio_done()) {
        routed = audio_mode_ == Mode::Copy
                     ? copy_.copy(pkt, in, false, audio_out_, timeline_, output_)
                     : decode_packet(in.audio_decoder(), pkt, frame_.get(),
                                     [this](AVFrame* f) { return take_audio_frame(f); });
    } else if (pkt->stream_index == drawn_pictures_index_) {
        // The track drawn into the pictures is tested before the written subtitle tracks. The
        // offset leads from the input's clock to the output's: with a base of 0, a start of 10 s
        // and an origin of 1.4 s it is -11.4 s.
        routed = subtitle_pictures_.add(pkt, timeline_.base_us() - plan_.start_us - in.origin_us());
    } else if (subtitles_.takes(pkt->stream_index)) {
        routed = subtitles_.write(pkt, in, timeline_, output_);
    } else {
        for (auto& extra : extra_sound_) {
            ExtraSound& e = *extra;
            if (pkt->stream_index == in.extra_audio_index(e.track) && !e.done) {
                routed =
                    decode_packet(in.extra_audio_decoder(e.track), pkt, frame_.get(),
                                  [this, &e](AVFrame* f) { return take_extra_audio_frame(e, f); });
                break;
            }
        }
    }
    if (routed) {
        report_progress(false);
    }
    return routed;
}

Status TaskRunner::take_video_frame(AVFrame* frame) {
    // The time line sets the frame's time on the output and refuses frames that have no place
    // there; those are dropped without an error.
    if (!timeline_.place_video(frame, *inputs_[current_])) {
        return {};
    }
    const int64_t placed_us = frame->pts;
    if (Status pushed = video_stage_.push(frame); !pushed) {
        return pushed;
    }
    // If the sound ends at 5 s and this picture lies at 10 s, 10 - 3 = 7 s is past 5 s, so silence
    // is asked for up to 7 s. The mark is remembered, and the following pictures extend the
    // silence step by step.
    if (sound_in_every_picture_ && placed_us - kSoundLagUs > sound_placed_us_) {
        // The sound has stopped (or is far behind): silence up to a little before
        // this picture, so that the muxer goes on writing frames.
        sound_placed_us_ = placed_us - kSoundLagUs;
        if (Status padded = audio_stage_.mark(sound_placed_us_); !padded) {
            return padded;
        }
    }
    // Silence for an input without sound follows the pictures, so that the muxer
    // never holds many pictures waiting for sound; a few queued pictures behind.
    if (silence_for_missing_sound_ && inputs_[current_]->audio_stream() == nullptr) {
        return audio_stage_.mark(video_end_us_);
    }
    return {};
}

Status TaskRunner::take_audio_frame(AVFrame* frame) {
    if (!timeline_.place_audio(frame, *inputs_[current_])) {
        return {};
    }
    // The end of this frame is its time plus its length: 1024 samples at 48000 Hz add 21333
    // microseconds. The maximum keeps the mark from moving back behind silence already asked for,
    // and the rate is tested because it is the divisor.
    if (frame->pts != AV_NOPTS_VALUE && frame->sample_rate > 0) {
        sound_placed_us_ =
            std::max(sound_placed_us_,
                     frame->pts + av_rescale(frame->nb_samples, AV_TIME_BASE, frame->sample_rate));
    }
    return audio_stage_.push(frame);
}

Status TaskRunner::take_extra_audio_frame(ExtraSound& extra, AVFrame* frame) {
    InputFile& in = *inputs_[current_];
    // The track's own done flag is passed along for the time line to set; inputs_done() and
    // route() then stop waiting for this track and decoding it.
    if (!timeline_.place_extra_audio(frame, in, in.extra_audio_stream(extra.track), extra.done)) {
        return {};
    }
    return extra.stage.push(frame);
}

// A recording length of 0 or more is taken as the total, whatever the inputs hold. Otherwise
// inputs of 12 s and 30 s with a start of 5 s give 37 s. One input of unknown length makes the
// whole unknown, reported as 0.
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

int64_t TaskRunner::position_us() const {
    if (video_mode_ == Mode::Encode) {
        return video_done_us_;
    }
    return audio_mode_ == Mode::Encode ? audio_done_us_.load() : timeline_.position_us();
}

// Called after each packet routed without error, so the interval keeps the listener from being
// flooded. With now set the interval is ignored, which lets the last report of a complete file
// through.
void TaskRunner::report_progress(bool now) {
    if (listener_ == nullptr) {
        return;
    }
    Clock::time_point t = Clock::now();
    if (!now && t - last_progress_ < kProgressInterval) {
        return;
    }
    last_progress_ = t;
    listener_->progress(index_, position_us(), total_us());
}

Status TaskRunner::write_packet(AVPacket* pkt, AVRational time_base) {
    // Draining an encoder at the end writes many packets without reading: pause and
    // stop hold here as well.
    if (!control_.checkpoint()) {
        // Set before the failure is returned, so that run() sees a stop and not an error when the
        // failure travels back through the encoder and its stage.
        stopped_ = true;
        return Failure{AVERROR_EXIT, "Stopped"};
    }
    return output_.write(pkt, time_base);
}

void TaskRunner::frame_hook(const RgbPictureView& picture) {
    if (listener_ != nullptr) {
        listener_->frame_hook(index_, picture);
    }
}

// A true answer uses up the interval: the next one comes 250 ms later at the earliest, whether or
// not a picture is then delivered through preview(). Without a listener, or with previews switched
// off, the interval is left untouched.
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
