/*
 * Reads a media file through FFmpeg and turns it into stored facts, a track list and a text
 * report. open() and open_bytes() first close what was open, build the format context in their own
 * way and then meet in read_streams(), which counts the streams and goes on to read_facts(). That
 * last step stores the names, size and bit rate before it writes the report from them. A failure
 * on either way goes through fail(), which leaves the object empty apart from the error text.
 * Counts, default streams and tracks share one test for cover pictures, so they agree on leaving
 * them out.
 */
#include "media/probe/prober_impl.h"

#include "media/ff/ff_log.h"
#include "media/ff/ff_setup.h"
#include "media/ff/orientation.h"
#include "media/probe/report_format.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace movara::media {

namespace {

// FFmpeg presents embedded cover art as a video stream with this disposition bit, so the codec
// type alone cannot tell it from a film.
bool is_cover(const AVStream* stream) {
    return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

bool is_media_stream(const AVStream* stream, AVMediaType type) {
    return stream->codecpar->codec_type == type && !is_cover(stream);
}

// FFmpeg's choice of stream, except that a cover picture marked as default can outrank
// the film itself; then the first moving picture is taken. When FFmpeg rejects every
// audio stream for lack of parameters, the first one still stands for the file.
int default_stream(const AVFormatContext* input, AVMediaType type, int related) {
    // The cast is there because FFmpeg's function takes a non-const context. Its error codes are
    // negative, so "not found" and "no decoder" both fall through to the loop below.
    const int best =
        av_find_best_stream(const_cast<AVFormatContext*>(input), type, -1, related, nullptr, 0);
    if (best >= 0 && is_media_stream(input->streams[best], type)) {
        return best;
    }
    // With a cover at index 0 that FFmpeg prefers and the film at index 1, the test above refuses
    // 0 and this loop returns 1. It gives -1 only when the file has no stream of the type besides
    // covers.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (is_media_stream(input->streams[i], type)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The average rate comes first and r_frame_rate is the fallback; 0/0 tells the callers that
// neither is usable.
AVRational frame_rate(const AVStream* stream) {
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) {
        rate = stream->r_frame_rate;
    }
    if (rate.num <= 0 || rate.den <= 0) {
        return {0, 0};
    }
    // Both parts already fit in an int, so the reduction is exact: 50/2 becomes 25/1.
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, INT32_MAX);
    return rate;
}

// The pixel shape of the picture turned upright; 1:1 when unknown.
AVRational upright_sample_aspect(const AVStream* stream, const Orientation& o) {
    // The container's ratio wins over the codec parameters' whenever its numerator is positive.
    AVRational sar = stream->sample_aspect_ratio.num > 0 ? stream->sample_aspect_ratio
                                                         : stream->codecpar->sample_aspect_ratio;
    if (sar.num <= 0 || sar.den <= 0) {
        return {1, 1};
    }
    av_reduce(&sar.num, &sar.den, sar.num, sar.den, INT32_MAX);
    // A quarter turn makes a pixel's width its height, so the ratio is inverted: 64:45 becomes
    // 45:64.
    return o.transpose ? av_inv_q(sar) : sar;
}

std::string codec_name(const AVStream* stream) {
    return avcodec_get_name(stream->codecpar->codec_id);
}

std::string size_text(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// The order of the entries is the order in the report line, and a fact that is unknown is left out
// rather than filled in.
std::vector<std::string> video_details(const AVStream* stream) {
    const AVCodecParameters* par = stream->codecpar;
    std::vector<std::string> details;
    // FFmpeg returns null for an unknown pixel format, such as the -1 of a stream whose parameters
    // were not found.
    if (const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format))) {
        details.emplace_back(name);
    }
    // Rotation and pixel shape are told only along with a size, so a stream without one loses all
    // three.
    if (par->width > 0 && par->height > 0) {
        const Orientation o = orientation_of(stream);
        details.push_back(o.transpose ? size_text(par->height, par->width)
                                      : size_text(par->width, par->height));
        if (!o.upright()) {
            details.push_back("rotated " + std::to_string(o.clockwise_degrees()) +
                              (o.mirrored() ? " mirrored" : ""));
        }
        const AVRational sar = upright_sample_aspect(stream, o);
        if (sar.num != sar.den) {
            AVRational dar{};
            const int w = o.transpose ? par->height : par->width;
            const int h = o.transpose ? par->width : par->height;
            // The display ratio is the upright size times the pixel shape: 720x576 with SAR 64:45
            // gives 46080:25920, reduced to 16:9. The products are made in 64 bits because an int
            // could overflow. The last argument caps both terms, so an awkward ratio is
            // approximated.
            av_reduce(&dar.num, &dar.den, static_cast<int64_t>(w) * sar.num,
                      static_cast<int64_t>(h) * sar.den, 1024 * 1024);
            details.push_back("SAR " + std::to_string(sar.num) + ":" + std::to_string(sar.den) +
                              " DAR " + std::to_string(dar.num) + ":" + std::to_string(dar.den));
        }
    }
    if (par->bit_rate > 0) {
        details.push_back(kilobit_rate_text(par->bit_rate));
    }
    // A cover is a single image, for which a frame rate would mean nothing. For a film with an
    // unknown rate the 0/0 from frame_rate() becomes an empty text and is left out as well.
    if (!is_cover(stream)) {
        const AVRational rate = frame_rate(stream);
        if (const std::string fps = frame_rate_text(rate.num, rate.den); !fps.empty()) {
            details.push_back(fps + " fps");
        }
    }
    return details;
}

std::vector<std::string> audio_details(const AVStream* stream) {
    const AVCodecParameters* par = stream->codecpar;
    std::vector<std::string> details;
    if (par->sample_rate > 0) {
        details.push_back(std::to_string(par->sample_rate) + " Hz");
    }
    if (par->ch_layout.nb_channels > 0) {
        // Containers without a channel mask (WAV, AVI) leave the order unspecified;
        // name the usual layout for that many channels ("mono", not "1 channels").
        AVChannelLayout layout = {};
        if (par->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_default(&layout, par->ch_layout.nb_channels);
        } else {
            // The copy may allocate memory for a custom channel order, which is why the layout is
            // released below on both branches.
            av_channel_layout_copy(&layout, &par->ch_layout);
        }
        char name[128] = {};
        // A negative result is an error; the layout is then missing from the line while the other
        // details stay.
        if (av_channel_layout_describe(&layout, name, sizeof name) > 0) {
            details.emplace_back(name);
        }
        av_channel_layout_uninit(&layout);
    }
    if (const char* name = av_get_sample_fmt_name(static_cast<AVSampleFormat>(par->format))) {
        details.emplace_back(name);
    }
    if (par->bit_rate > 0) {
        details.push_back(kilobit_rate_text(par->bit_rate));
    }
    return details;
}

// "Stream #0: Video: h264, yuv420p, 640x360, 1739 kb/s, 25 fps". Readers take the codec
// name up to the first ",", so video and audio lines always have one. Cover pictures
// are labelled "Cover: " so that a search for "Video: " never lands on one.
std::string stream_line(const AVStream* stream) {
    std::string kind;
    std::vector<std::string> details;
    switch (stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        kind = is_cover(stream) ? "Cover: " : "Video: ";
        details = video_details(stream);
        // A stream of which nothing but the codec is known reads "Video: h264, N/A", which keeps
        // the comma that ends the codec name.
        if (details.empty()) {
            details.emplace_back("N/A");
        }
        break;
    case AVMEDIA_TYPE_AUDIO:
        kind = "Audio: ";
        details = audio_details(stream);
        if (details.empty()) {
            details.emplace_back("N/A");
        }
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        kind = "Subtitle: ";
        break;
    case AVMEDIA_TYPE_ATTACHMENT:
        kind = "Attachment: ";
        break;
    case AVMEDIA_TYPE_DATA:
        kind = "Data: ";
        break;
    default:
        kind = "Unknown: ";
        break;
    }
    std::string value = kind + codec_name(stream);
    // Each detail brings its own leading comma, so kinds without details, such as subtitles, end
    // right after the codec name.
    for (const auto& detail : details) {
        value += ", " + detail;
    }
    return report_line("Stream #" + std::to_string(stream->index) + ": ", value);
}

std::string tag(const AVStream* stream, const char* key) {
    // Flags of 0 match the whole key without regard to case, so "LANGUAGE" is found too.
    const AVDictionaryEntry* entry = av_dict_get(stream->metadata, key, nullptr, 0);
    return entry != nullptr ? entry->value : "";
}

// The track a stream is, or nothing for streams that are none (cover pictures, data,
// attachments).
std::optional<TrackInfo> track_of(const AVStream* stream) {
    const AVCodecParameters* par = stream->codecpar;
    TrackInfo t;
    switch (par->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        if (is_cover(stream)) {
            return std::nullopt;
        }
        t.kind = "video";
        break;
    case AVMEDIA_TYPE_AUDIO:
        t.kind = "audio";
        // Only this branch fills channels and sample rate; video and subtitle tracks keep the -1
        // that TrackInfo starts with.
        t.channels = par->ch_layout.nb_channels > 0 ? par->ch_layout.nb_channels : -1;
        t.sample_rate_hz = par->sample_rate > 0 ? par->sample_rate : -1;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        t.kind = "subtitle";
        break;
    default:
        return std::nullopt;
    }
    t.codec_name = codec_name(stream);
    t.language = tag(stream, "language");
    // "und" is the ISO 639-2 code for an undetermined language; clearing it leaves callers a
    // single form of "unknown" to test for.
    if (t.language == "und") {
        t.language.clear();
    }
    t.title = tag(stream, "title");
    t.is_default = (stream->disposition & AV_DISPOSITION_DEFAULT) != 0;
    t.forced = (stream->disposition & AV_DISPOSITION_FORCED) != 0;
    t.bitrate_bps = par->bit_rate > 0 ? par->bit_rate : -1;
    return t;
}

} // namespace

void ProberImpl::InputCloser::operator()(AVFormatContext* input) const {
    // FFmpeg sets the pointer it is given to null, which here is only the parameter's copy; the
    // unique_ptr has already let go of its own.
    avformat_close_input(&input);
}

// A read-only file in memory behind FFmpeg's custom I/O.
struct ProberImpl::MemoryInput {
    // Borrowed from the caller of open_bytes() and not freed here, so the bytes must stay valid
    // while FFmpeg can still read them.
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    // Stays between 0 and size: read() subtracts it from size without a check, and seek() refuses
    // targets outside that range.
    std::size_t position = 0;
    AVIOContext* io = nullptr;

    // FFmpeg's read callback. It hands out at most what is left: 10000 bytes asked for in blocks
    // of 4096 come as 4096, 4096 and 1808, and the next call reports the end. The end has to be
    // AVERROR_EOF, as FFmpeg does not take 0 for it.
    static int read(void* opaque, uint8_t* buffer, int wanted) {
        auto* m = static_cast<MemoryInput*>(opaque);
        const std::size_t left = m->size - m->position;
        if (left == 0) {
            return AVERROR_EOF;
        }
        const std::size_t n = std::min(left, static_cast<std::size_t>(wanted));
        std::memcpy(buffer, m->data + m->position, n);
        m->position += n;
        return static_cast<int>(n);
    }

    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* m = static_cast<MemoryInput*>(opaque);
        // AVSEEK_SIZE asks for the total size and must not move the position. AVSEEK_FORCE is a
        // flag that can be combined with any mode, so it is masked out before comparing.
        if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) {
            return static_cast<int64_t>(m->size);
        }
        int64_t base = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            base = static_cast<int64_t>(m->position);
            break;
        case SEEK_END:
            base = static_cast<int64_t>(m->size);
            break;
        default:
            return AVERROR(EINVAL);
        }
        // The upper bound is tested by subtraction and first, so that base + offset is computed
        // only when it cannot overflow. With size 100, SEEK_END and -30 lead to 70, while +1 is
        // refused. A target equal to size is allowed; the next read then reports the end.
        if (offset > static_cast<int64_t>(m->size) - base || base + offset < 0) {
            return AVERROR(EINVAL);
        }
        m->position = static_cast<std::size_t>(base + offset);
        return static_cast<int64_t>(m->position);
    }
};

void ProberImpl::MemoryInputCloser::operator()(MemoryInput* memory) const {
    if (memory->io != nullptr) {
        // The buffer is freed through the context because FFmpeg may have replaced the one passed
        // in, and avio_context_free() does not free it. io is null when open_bytes() failed to
        // create the context; it frees the buffer itself in that case.
        av_freep(&memory->io->buffer);
        avio_context_free(&memory->io);
    }
    delete memory;
}

ProberImpl::ProberImpl() {
    ff::set_up();
}

ProberImpl::~ProberImpl() = default;

void ProberImpl::close() {
    // The context goes first because it may still use the memory's I/O while closing. error_ is
    // left alone on purpose of fail(), which closes and then sets it, so last_error() outlives a
    // close().
    input_.reset();
    memory_.reset();
    report_.clear();
    format_name_.clear();
    format_long_name_.clear();
    bitrate_bps_ = -1;
    file_size_bytes_ = -1;
    duration_us_ = 0;
    // The counts must return to zero here, since read_streams() adds to them.
    audio_count_ = 0;
    video_count_ = 0;
    video_ = {};
    audio_ = {};
    tracks_.clear();
}

// The result is always false, so that callers can close, record the reason and return in one
// statement.
bool ProberImpl::fail(const std::string& path, const std::string& reason) {
    close();
    error_ = "Cannot open \"" + path + "\": " + reason;
    return false;
}

bool ProberImpl::open(const std::string& path) {
    close();
    error_.clear();

    // A FIFO would block the opening thread until a writer appears, and a folder only
    // fails later with a less helpful text.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A missing path or a failed status query is let through, so that the reason in the message is
    // FFmpeg's own. Symbolic links are followed, so a link to a regular file passes.
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return fail(path, "Not a regular file");
    }

    // Only local files: "file:" keeps a relative name with a colon from being read as
    // a protocol, and the white list (FFmpeg's own for local playlists) keeps a
    // playlist or reference file from reaching the network.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file,crypto,data", 0);
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike. The context needs no such care: a failed opening has already freed it.
    av_dict_free(&options);
    if (opened < 0) {
        return fail(path, ff::error_text(opened));
    }
    input_.reset(raw);
    return read_streams(path);
}

bool ProberImpl::open_bytes(const uint8_t* data, std::size_t size, const std::string& name) {
    close();
    error_.clear();

    constexpr int kBufferSize = 4096;
    // The buffer must come from av_malloc() because FFmpeg may free or replace it while probing.
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    if (buffer == nullptr) {
        return fail(name, "Out of memory");
    }
    // The object is created before its I/O context because the callbacks receive its address as
    // their opaque pointer, which must not change afterwards.
    memory_.reset(new MemoryInput{data, size, 0, nullptr});
    memory_->io = avio_alloc_context(buffer, kBufferSize, 0, memory_.get(), &MemoryInput::read,
                                     nullptr, &MemoryInput::seek);
    if (memory_->io == nullptr) {
        // No context owns the buffer yet, so the closer run by fail() would not reach it. From
        // here on fail() releases both.
        av_free(buffer);
        return fail(name, "Out of memory");
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) {
        return fail(name, "Out of memory");
    }
    raw->pb = memory_->io;
    // The flag marks the I/O as the caller's, so closing the format context leaves it to
    // MemoryInputCloser and it is not freed twice.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Nothing a file in memory names (a playlist's entries) may be opened.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "", 0);
    const int opened = avformat_open_input(&raw, name.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        return fail(name, ff::error_text(opened)); // the context is freed on failure
    }
    input_.reset(raw);
    return read_streams(name);
}

bool ProberImpl::read_streams(const std::string& path) {
    AVFormatContext* raw = input_.get();

    // Like the ffmpeg command, go on with what could be learnt as long as there are
    // streams: a damaged or truncated file may still convert.
    const int found = avformat_find_stream_info(raw, nullptr);
    if (found < 0 && raw->nb_streams == 0) {
        return fail(path, ff::error_text(found));
    }
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        audio_count_ += is_media_stream(raw->streams[i], AVMEDIA_TYPE_AUDIO) ? 1 : 0;
        video_count_ += is_media_stream(raw->streams[i], AVMEDIA_TYPE_VIDEO) ? 1 : 0;
    }
    // Subtitle files and the like are recognised by FFmpeg but are nothing to convert.
    if (audio_count_ == 0 && video_count_ == 0) {
        return fail(path, "No audio or video stream found");
    }
    read_facts(path);
    return true;
}

void ProberImpl::read_facts(const std::string& path) {
    const AVFormatContext* input = input_.get();

    format_name_ = input->iformat->name != nullptr ? input->iformat->name : "";
    format_long_name_ = input->iformat->long_name != nullptr ? input->iformat->long_name : "";
    bitrate_bps_ = input->bit_rate > 0 ? input->bit_rate : -1;
    // Kept apart from duration_us_, where 0 stands for both an unknown and an empty duration; the
    // report uses it to write "N/A" only for the unknown one.
    const bool duration_known = input->duration != AV_NOPTS_VALUE && input->duration >= 0;
    duration_us_ = duration_known ? input->duration : 0;

    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // When the name is no file on disk, as is usual for open_bytes(), the size comes from the I/O
    // context, which for memory asks MemoryInput::seek() with AVSEEK_SIZE.
    file_size_bytes_ = !ec ? static_cast<int64_t>(size) : avio_size(input->pb);
    // avio_size() reports failure as one of several negative codes; they are folded into the
    // single -1 for unknown.
    if (file_size_bytes_ < 0) {
        file_size_bytes_ = -1;
    }

    // Video is chosen before audio because its index is passed on below, where FFmpeg prefers
    // audio from the same program. Without video the index is -1, which means no relation.
    const int video_index = default_stream(input, AVMEDIA_TYPE_VIDEO, -1);
    if (video_index >= 0) {
        const AVStream* stream = input->streams[video_index];
        const AVCodecParameters* par = stream->codecpar;
        video_.codec_name = codec_name(stream);
        const Orientation o = orientation_of(stream);
        if (par->width > 0 && par->height > 0) {
            // The same swap as in video_details(), so that these numbers and the report's size
            // agree.
            video_.width = o.transpose ? par->height : par->width;
            video_.height = o.transpose ? par->width : par->height;
        }
        const AVRational sar = upright_sample_aspect(stream, o);
        video_.sample_aspect_num = sar.num;
        video_.sample_aspect_den = sar.den;
        video_.rotation = o.clockwise_degrees();
        video_.mirrored = o.mirrored();
        const AVRational rate = frame_rate(stream);
        video_.frame_rate_num = rate.num;
        video_.frame_rate_den = rate.den;
    }
    const int audio_index = default_stream(input, AVMEDIA_TYPE_AUDIO, video_index);
    if (audio_index >= 0) {
        const AVStream* stream = input->streams[audio_index];
        const AVCodecParameters* par = stream->codecpar;
        audio_.codec_name = codec_name(stream);
        audio_.bitrate_bps = par->bit_rate > 0 ? par->bit_rate : -1;
        audio_.sample_rate_hz = par->sample_rate > 0 ? par->sample_rate : -1;
        audio_.channels = par->ch_layout.nb_channels > 0 ? par->ch_layout.nb_channels : -1;
    }

    for (unsigned i = 0; i < input->nb_streams; ++i) {
        // Covers, data and attachments yield nothing, so an index in tracks_ can differ from the
        // stream's index in the file.
        if (auto track = track_of(input->streams[i])) {
            tracks_.push_back(std::move(*track));
        }
    }

    // Readers find a label by its first occurrence in the whole text, so the path,
    // the one text not of our making, comes last where it cannot shadow another label.
    std::string text;
    text += report_line("File Size: ",
                        file_size_bytes_ >= 0 ? file_size_text(file_size_bytes_) : "N/A");
    text += report_line("Format Name: ", format_name_);
    text += report_line("Format Long Name: ", format_long_name_);
    text += report_line("Duration: ", duration_known ? clock_text(input->duration) : "N/A");
    if (input->start_time != AV_NOPTS_VALUE) {
        // A start before zero is possible and gets a leading "-" from clock_text().
        text += report_line("StartTime: ", clock_text(input->start_time));
    }
    text += report_line("Bit Rate: ", kilobit_rate_text(bitrate_bps_));
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        text += stream_line(input->streams[i]);
    }
    // The call sets ec anew, so an error left from file_size() does not count here. If no absolute
    // path can be made, the path stands as it was given.
    const auto full_path = std::filesystem::absolute(path, ec);
    text += report_line("File Name: ", !ec ? full_path.string() : path);
    report_ = std::move(text);
}

} // namespace movara::media
