/*
 * Turns tasks, progress, preview pictures and task ends into byte frames and back, and cuts an
 * incoming byte stream into such frames. Each *_frame function fills a Writer with the payload and
 * lets frame() put the kind and length in front. On the receiving side FrameSplitter collects
 * bytes, checks each header and hands out whole payloads, which the matching read_* function
 * decodes through a Reader. Nothing on the wire names a field, so each write/read pair has to go
 * through its fields in the same order. A Reader remembers its first failure, which lets a decoder
 * read many fields in a row and ask once at the end whether they were all there.
 */
#include "conversion/worker_protocol.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace movara::worker {

namespace {

// Little-endian throughout, whatever the machine.
class Writer {
public:
    void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void boolean(bool v) { u8(v ? 1 : 0); }
    // Shifts pick the bytes from the lowest up, so the machine's own byte order plays no part:
    // 0x0102 goes out as 02 01 00 00.
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            u8(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            u8(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
    // Sends the bit pattern of the double, so the value arrives exactly, with no rounding through
    // text.
    void f64(double v) { u64(std::bit_cast<uint64_t>(v)); }
    // The length in bytes goes first and no terminator follows, so a text may hold any byte, zeros
    // included.
    void text(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        out_ += s;
    }
    // No length is written here; the reader must be able to work the size out from fields sent
    // earlier, as read_picture does from width and height.
    void bytes(const uint8_t* data, std::size_t n) {
        out_.append(reinterpret_cast<const char*>(data), n);
    }

    // Callable only on an rvalue, which makes each call site show that the Writer is finished
    // with. The header is written by a second Writer because the payload length is known only now.
    std::string frame(Kind kind) && {
        Writer h;
        h.out_.reserve(kHeaderSize + out_.size());
        h.u32(static_cast<uint32_t>(kind));
        h.u32(static_cast<uint32_t>(out_.size()));
        h.out_ += out_;
        return std::move(h.out_);
    }

private:
    std::string out_;
};

// Every read fails once the payload runs short, and stays failed.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}

    bool ok() const { return ok_; }
    // True when everything was read and nothing is left over.
    bool done() const { return ok_ && pos_ == in_.size(); }

    uint8_t u8() {
        if (!take(1)) {
            return 0;
        }
        return static_cast<uint8_t>(in_[pos_ - 1]);
    }
    // Only 0 and 1 are accepted, the two bytes the Writer makes; a 2 fails the whole read instead
    // of counting as true.
    bool boolean() {
        const uint8_t v = u8();
        if (v > 1) {
            ok_ = false;
        }
        return v == 1;
    }
    // take() has already moved pos_ past the four bytes, so they are picked up from pos_ - 4
    // onwards. The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended into the
    // higher bits.
    uint32_t u32() {
        if (!take(4)) {
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= uint32_t{static_cast<uint8_t>(in_[pos_ - 4 + static_cast<std::size_t>(i)])}
                 << (8 * i);
        }
        return v;
    }
    uint64_t u64() {
        if (!take(8)) {
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            v |= uint64_t{static_cast<uint8_t>(in_[pos_ - 8 + static_cast<std::size_t>(i)])}
                 << (8 * i);
        }
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    int64_t i64() { return static_cast<int64_t>(u64()); }
    // NaN and the infinities fail the read, so a double that comes through an ok() Reader is
    // finite.
    double f64() {
        const double v = std::bit_cast<double>(u64());
        if (!std::isfinite(v)) {
            ok_ = false;
            return 0;
        }
        return v;
    }
    // The length is checked against what is left before the string is made, so a false length
    // cannot cause a large allocation.
    std::string text() {
        const uint32_t n = u32();
        if (!take(n)) {
            return {};
        }
        return std::string(in_.substr(pos_ - n, n));
    }
    // `n` raw bytes, or nothing when fewer are left.
    std::string_view raw(std::size_t n) {
        if (!take(n)) {
            return {};
        }
        return in_.substr(pos_ - n, n);
    }
    // Gives 0 after a failure, so a count checked against it is refused as well.
    std::size_t left() const { return ok_ ? in_.size() - pos_ : 0; }

private:
    // Every read goes through here. pos_ never exceeds in_.size(), so the subtraction cannot wrap,
    // while pos_ + n could for a huge n. A failed take leaves pos_ where it was.
    bool take(std::size_t n) {
        if (!ok_ || in_.size() - pos_ < n) {
            ok_ = false;
            return false;
        }
        pos_ += n;
        return true;
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Kind has a fixed underlying type, so casting an arbitrary uint32_t to it is well defined. A new
// Kind has to be added to this switch, or FrameSplitter::next() breaks the stream when one
// arrives.
bool known(uint32_t kind) {
    switch (static_cast<Kind>(kind)) {
    case Kind::Task:
    case Kind::Pause:
    case Kind::Resume:
    case Kind::Stop:
    case Kind::Preview:
    case Kind::Progress:
    case Kind::Picture:
    case Kind::Held:
    case Kind::End:
        return true;
    }
    return false;
}

// A field added to one of these records must be written and read below too; the sizes
// (of this one build's layout) stop the build until it is.
static_assert(sizeof(media::InputOptions) == 104, "a field to write and read");
static_assert(sizeof(media::OutputOptions) == 504, "a field to write and read");
static_assert(sizeof(media::FrameEffectSettings) == 68, "a field to write and read");
static_assert(sizeof(media::TOLDLine) == 32, "a field to write and read");
static_assert(sizeof(media::TTerminateInfo) == 48, "a field to write and read");

void write_input(Writer& w, const media::InputOptions& o) {
    w.text(o.file_name);
    w.text(o.format);
    w.i64(o.start_offset_us);
    w.text(o.extended_options);
}

// Does not report a short payload itself: missing fields come back as empty or 0 and the Reader
// stays failed, which read_task finds through done().
media::InputOptions read_input(Reader& r) {
    media::InputOptions o;
    o.file_name = r.text();
    o.format = r.text();
    o.start_offset_us = r.i64();
    o.extended_options = r.text();
    return o;
}

// Field by field in declaration order; the round-trip test compares whole records,
// so a field added to OutputOptions and forgotten here shows at once.
void write_output(Writer& w, const media::OutputOptions& o) {
    w.text(o.file_name);
    w.text(o.format);
    w.text(o.audio_codec);
    w.i32(o.audio_volume);
    w.i32(o.channels);
    w.i32(o.sample_rate);
    w.i32(o.audio_bitrate);
    w.text(o.video_codec);
    w.text(o.video_preset);
    w.boolean(o.video_disabled);
    w.text(o.frame_rate);
    w.text(o.max_frame_rate);
    w.text(o.frame_size);
    w.text(o.aspect);
    w.i32(o.pad_top);
    w.i32(o.pad_bottom);
    w.i32(o.pad_left);
    w.i32(o.pad_right);
    w.i32(o.pad_color);
    w.i32(o.video_bitrate);
    w.text(o.video_tag);
    w.text(o.video_profile);
    w.text(o.video_level);
    w.boolean(o.all_audio_tracks);
    w.boolean(o.subtitles_disabled);
    w.i32(o.burn_subtitles);
    w.i64(o.start_offset_us);
    w.i64(o.recording_time_us);
    w.boolean(o.frame_hook);
    w.boolean(o.join);
    w.boolean(o.silence_without_audio);
    w.text(o.extended_options);
    w.i32(o.tag);
}

// Must follow write_output line by line. Two neighbouring fields of the same type swapped on one
// side only would still decode without an error, with their values exchanged.
media::OutputOptions read_output(Reader& r) {
    media::OutputOptions o;
    o.file_name = r.text();
    o.format = r.text();
    o.audio_codec = r.text();
    o.audio_volume = r.i32();
    o.channels = r.i32();
    o.sample_rate = r.i32();
    o.audio_bitrate = r.i32();
    o.video_codec = r.text();
    o.video_preset = r.text();
    o.video_disabled = r.boolean();
    o.frame_rate = r.text();
    o.max_frame_rate = r.text();
    o.frame_size = r.text();
    o.aspect = r.text();
    o.pad_top = r.i32();
    o.pad_bottom = r.i32();
    o.pad_left = r.i32();
    o.pad_right = r.i32();
    o.pad_color = r.i32();
    o.video_bitrate = r.i32();
    o.video_tag = r.text();
    o.video_profile = r.text();
    o.video_level = r.text();
    o.all_audio_tracks = r.boolean();
    o.subtitles_disabled = r.boolean();
    o.burn_subtitles = r.i32();
    o.start_offset_us = r.i64();
    o.recording_time_us = r.i64();
    o.frame_hook = r.boolean();
    o.join = r.boolean();
    o.silence_without_audio = r.boolean();
    o.extended_options = r.text();
    o.tag = r.i32();
    return o;
}

// The order of this list is the wire order, and read_levels has to keep to it: twelve levels of 4
// bytes, 48 in all.
void write_levels(Writer& w, const media::EffectLevels& l) {
    for (const int32_t v : {l.Brightness, l.Contrast, l.Saturation, l.Mosaic, l.Blur, l.Sharpen,
                            l.Emboss, l.Noise, l.OldFilm, l.Red, l.Green, l.Blue}) {
        w.i32(v);
    }
}

// Levels outside their ranges would index the effects' tables out of bounds.
bool read_level(Reader& r, int32_t& level, int32_t low, int32_t high) {
    // A failed read gives 0, which lies inside every range used below, so a true result does not
    // prove that the level was there. read_effects asks ok() for that.
    level = r.i32();
    return level >= low && level <= high;
}

// Stops at the first level out of range and leaves the rest unread, so the Reader is then in the
// middle of the record and the caller has to give up on the payload.
bool read_levels(Reader& r, media::EffectLevels& l) {
    return read_level(r, l.Brightness, -255, 255) && read_level(r, l.Contrast, -255, 255) &&
           read_level(r, l.Saturation, -255, 255) && read_level(r, l.Mosaic, 0, 30) &&
           read_level(r, l.Blur, 0, 10) && read_level(r, l.Sharpen, 0, 10) &&
           read_level(r, l.Emboss, 0, 10) && read_level(r, l.Noise, 0, 255) &&
           read_level(r, l.OldFilm, 0, 30) && read_level(r, l.Red, -255, 255) &&
           read_level(r, l.Green, -255, 255) && read_level(r, l.Blue, -255, 255);
}

void write_effects(Writer& w, const WorkerEffects& e) {
    const media::FrameEffectSettings& s = e.settings;
    w.boolean(s.EffectWholeFrame);
    w.i32(s.EffectLeft);
    w.i32(s.EffectTop);
    w.i32(s.EffectRight);
    w.i32(s.EffectBottom);
    write_levels(w, s.levels);
    // The count goes ahead of the lines, so that the reader can size its vector before reading
    // them.
    w.u32(static_cast<uint32_t>(e.scratch_lines.size()));
    for (const media::TOLDLine& line : e.scratch_lines) {
        w.f64(line.position);
        w.f64(line.speed);
        w.i32(line.remaining);
        w.u32(line.colour);
        w.boolean(line.dead);
    }
    w.i32(e.scratch_width);
    w.u64(e.seed);
    w.text(e.film_file);
}

// The size of one scratch line on the wire.
constexpr std::size_t kLineBytes = 8 + 8 + 4 + 4 + 1;

// Gives nothing for a level out of range, a line count the payload cannot hold, a negative scratch
// width or any failed read. It asks ok() and not done(), because the priority and preview fields
// of the task still follow.
std::optional<WorkerEffects> read_effects(Reader& r) {
    WorkerEffects e;
    media::FrameEffectSettings& s = e.settings;
    s.EffectWholeFrame = r.boolean();
    s.EffectLeft = r.i32();
    s.EffectTop = r.i32();
    s.EffectRight = r.i32();
    s.EffectBottom = r.i32();
    if (!read_levels(r, s.levels)) {
        return std::nullopt;
    }
    const uint32_t lines = r.u32();
    // Checked before the resize, so that memory is taken only for lines that could really be
    // there. With 1000 bytes left and 25 per line, a count of 41 is refused. Dividing avoids the
    // overflow that multiplying the count could bring.
    if (!r.ok() || lines > r.left() / kLineBytes) {
        return std::nullopt;
    }
    e.scratch_lines.resize(lines);
    for (media::TOLDLine& line : e.scratch_lines) {
        line.position = r.f64();
        line.speed = r.f64();
        line.remaining = r.i32();
        line.colour = r.u32();
        line.dead = r.boolean();
    }
    e.scratch_width = r.i32();
    e.seed = r.u64();
    e.film_file = r.text();
    if (!r.ok() || e.scratch_width < 0) {
        return std::nullopt;
    }
    return e;
}

} // namespace

// The payload is the input count, each input's file and options, the output file and its options,
// a flag with the effects if there are any, then priority and preview. read_task takes them in
// this order.
std::string task_frame(const WorkerTask& task) {
    Writer w;
    w.u32(static_cast<uint32_t>(task.inputs.size()));
    for (const WorkerInput& input : task.inputs) {
        w.text(input.file);
        write_input(w, input.options);
    }
    w.text(task.output_file);
    write_output(w, task.output);
    w.boolean(task.effects.has_value());
    if (task.effects) {
        write_effects(w, *task.effects);
    }
    w.u8(static_cast<uint8_t>(task.priority));
    w.boolean(task.preview);
    return std::move(w).frame(Kind::Task);
}

std::optional<WorkerTask> read_task(std::string_view payload) {
    Reader r(payload);
    WorkerTask task;
    const uint32_t inputs = r.u32();
    // An input takes at least its five lengths and its start.
    if (!r.ok() || inputs == 0 || inputs > r.left() / (5 * 4 + 8)) {
        return std::nullopt;
    }
    task.inputs.resize(inputs);
    for (WorkerInput& input : task.inputs) {
        input.file = r.text();
        input.options = read_input(r);
    }
    task.output_file = r.text();
    task.output = read_output(r);
    // On a Reader that has already failed this gives false, so the effects are skipped and the
    // payload is refused by done() below.
    if (r.boolean()) {
        task.effects = read_effects(r);
        if (!task.effects) {
            return std::nullopt;
        }
    }
    const uint8_t priority = r.u8();
    // Refused before the cast, so that no number above Highest becomes a ThreadPriority.
    if (priority > static_cast<uint8_t>(media::ThreadPriority::Highest)) {
        return std::nullopt;
    }
    task.priority = static_cast<media::ThreadPriority>(priority);
    task.preview = r.boolean();
    // The one check for all the unchecked reads above: a field cut short anywhere, a bad boolean
    // or bytes left over after the preview flag all end here.
    if (!r.done()) {
        return std::nullopt;
    }
    return task;
}

// The frame is the bare header of 8 bytes with a length of 0; Pause is 02 00 00 00 00 00 00 00.
std::string command_frame(Kind kind) {
    return Writer().frame(kind);
}

std::string preview_frame(bool on) {
    Writer w;
    w.boolean(on);
    return std::move(w).frame(Kind::Preview);
}

std::optional<bool> read_preview(std::string_view payload) {
    Reader r(payload);
    const bool on = r.boolean();
    if (!r.done()) {
        return std::nullopt;
    }
    return on;
}

std::string progress_frame(const ProgressReport& progress) {
    Writer w;
    w.i64(progress.current_us);
    w.i64(progress.total_us);
    return std::move(w).frame(Kind::Progress);
}

std::optional<ProgressReport> read_progress(std::string_view payload) {
    Reader r(payload);
    ProgressReport p;
    p.current_us = r.i64();
    p.total_us = r.i64();
    if (!r.done()) {
        return std::nullopt;
    }
    return p;
}

// The picture should have been through small_picture() first, since read_picture refuses one
// larger than the box. The largest that passes has 640 * 480 * 3 = 921600 bytes of pixels and 8 of
// sizes, well under kMaxPayload.
std::string picture_frame(const media::RgbPicture& picture) {
    Writer w;
    w.i32(picture.width);
    w.i32(picture.height);
    w.bytes(picture.pixels.data(), picture.pixels.size());
    return std::move(w).frame(Kind::Picture);
}

std::optional<media::RgbPicture> read_picture(std::string_view payload) {
    Reader r(payload);
    media::RgbPicture picture;
    picture.width = r.i32();
    picture.height = r.i32();
    // The sides are checked before they are multiplied, so the size below comes from two positive,
    // small numbers.
    if (!r.ok() || picture.width < 1 || picture.height < 1 || picture.width > kPictureMaxWidth ||
        picture.height > kPictureMaxHeight) {
        return std::nullopt;
    }
    const std::size_t size =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3;
    const std::string_view pixels = r.raw(size);
    // Together with raw() this demands exactly width * height * 3 bytes of pixels: with fewer,
    // raw() fails the Reader; with more, some are left over.
    if (!r.done()) {
        return std::nullopt;
    }
    picture.pixels.assign(pixels.begin(), pixels.end());
    return picture;
}

std::string end_frame(const media::TTerminateInfo& info) {
    Writer w;
    w.i32(info.task_index);
    w.boolean(info.finished);
    w.boolean(info.exception);
    w.text(info.error_text);
    w.i32(info.error_code);
    return std::move(w).frame(Kind::End);
}

std::optional<media::TTerminateInfo> read_end(std::string_view payload) {
    Reader r(payload);
    media::TTerminateInfo info;
    info.task_index = r.i32();
    info.finished = r.boolean();
    info.exception = r.boolean();
    info.error_text = r.text();
    info.error_code = r.i32();
    // A task cannot have finished and failed at once, so that pair is refused. Both flags false is
    // accepted.
    if (!r.done() || (info.finished && info.exception)) {
        return std::nullopt;
    }
    return info;
}

void FrameSplitter::append(std::string_view bytes) {
    if (broken()) {
        return;
    }
    // What was handed out goes before the buffer grows.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(bytes);
}

// Call it until it gives nothing, because one append() may complete several frames. Nothing means
// either that more bytes are needed or that the stream is broken; broken() tells which.
std::optional<Frame> FrameSplitter::next() {
    if (broken() || pending() < kHeaderSize) {
        return std::nullopt;
    }
    Reader header(std::string_view(buffer_).substr(start_, kHeaderSize));
    const uint32_t kind = header.u32();
    const uint32_t length = header.u32();
    // Kind and length are judged as soon as the header is in, before waiting for the payload, so
    // the buffer is never filled for a message that would be refused anyway.
    if (!known(kind)) {
        error_ = "unknown message kind " + std::to_string(kind);
        return std::nullopt;
    }
    if (length > kMaxPayload) {
        error_ = "a message of " + std::to_string(length) + " bytes";
        return std::nullopt;
    }
    // The header was found complete above, so the subtraction cannot wrap. start_ has not moved,
    // so the same header is simply read again after the next append().
    if (pending() - kHeaderSize < length) {
        return std::nullopt;
    }
    Frame frame;
    frame.kind = static_cast<Kind>(kind);
    // A copy, so the frame stays valid when a later append() or next() changes the buffer.
    frame.payload = buffer_.substr(start_ + kHeaderSize, length);
    start_ += kHeaderSize + length;
    // With everything handed out the buffer can be emptied without moving any bytes.
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    return frame;
}

media::RgbPicture small_picture(const media::RgbPicture& picture) {
    if (picture.empty() ||
        (picture.width <= kPictureMaxWidth && picture.height <= kPictureMaxHeight)) {
        return picture;
    }
    // The one scale that fits both sides, so the aspect stays.
    const double scale = std::min(static_cast<double>(kPictureMaxWidth) / picture.width,
                                  static_cast<double>(kPictureMaxHeight) / picture.height);
    media::RgbPicture out;
    // The lower bound matters for very long, thin pictures: 10000x2 is scaled by 0.064, its height
    // rounds to 0 and is raised to 1.
    out.width =
        std::clamp(static_cast<int>(std::lround(picture.width * scale)), 1, kPictureMaxWidth);
    out.height =
        std::clamp(static_cast<int>(std::lround(picture.height * scale)), 1, kPictureMaxHeight);
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) *
                      3);
    for (int y = 0; y < out.height; ++y) {
        // Source rows y0 up to but not including y1 make up output row y. Each block starts where
        // the previous one ended, so no row is skipped or counted twice: from 1080 to 360 rows,
        // row 10 covers 30 to 32. The product is taken in 64 bits so that it cannot overflow an
        // int.
        const int y0 = static_cast<int>(static_cast<int64_t>(y) * picture.height / out.height);
        const int y1 = std::max(
            y0 + 1, static_cast<int>(static_cast<int64_t>(y + 1) * picture.height / out.height));
        uint8_t* dst = out.row(y);
        for (int x = 0; x < out.width; ++x) {
            const int x0 = static_cast<int>(static_cast<int64_t>(x) * picture.width / out.width);
            // The same split for the columns. At least one column is taken, as with the rows, so
            // the count divided by below is never 0.
            const int x1 = std::max(
                x0 + 1, static_cast<int>(static_cast<int64_t>(x + 1) * picture.width / out.width));
            uint32_t sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const uint8_t* src = picture.row(sy) + static_cast<std::ptrdiff_t>(x0) * 3;
                for (int sx = x0; sx < x1; ++sx, src += 3) {
                    sum[0] += src[0];
                    sum[1] += src[1];
                    sum[2] += src[2];
                }
            }
            const auto count = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
            for (int c = 0; c < 3; ++c) {
                // Adding half the count rounds to the nearest value instead of down: a sum of 14
                // over 9 pixels gives (14 + 4) / 9 = 2, where plain division would give 1.
                dst[x * 3 + c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
            }
        }
    }
    return out;
}

} // namespace movara::worker
