// The conversation with a worker process: every message comes back as it was sent,
// through a stream cut anywhere; anything else (short, long, unknown, out of range)
// is refused; preview pictures are cut down to the box with their means.

#include "conversion/worker_protocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace movara::worker {
namespace {

// A task with its optional parts filled in, used both for the round trip and as raw material for
// damaged payloads. Neighbouring fields such as the four pads get different values, so two that
// were swapped in reading or writing would show.
WorkerTask full_task() {
    WorkerTask task;
    task.inputs.push_back({"/films/ä one.mp4", {"", "mpegts", 1500000, "vn=1"}});
    // Complements the first input: here the override name is set, and the format, the time and the
    // last text are left at their empty values.
    task.inputs.push_back({"/films/two.mkv", {"/films/override.mkv", "", media::kNoTime, ""}});
    task.output_file = "/out/one_(new).avi";
    media::OutputOptions& o = task.output;
    o.file_name = task.output_file;
    o.format = "avi";
    o.audio_codec = "libmp3lame";
    o.audio_volume = 300;
    o.channels = 2;
    o.sample_rate = 44100;
    o.audio_bitrate = 128000;
    o.video_codec = "mpeg4";
    o.video_preset = "libx264-default";
    o.video_disabled = true;
    o.frame_rate = "29.97";
    o.max_frame_rate = "30";
    o.frame_size = "320x180";
    o.aspect = "16:9";
    o.pad_top = 1;
    o.pad_bottom = 2;
    o.pad_left = 3;
    o.pad_right = 4;
    o.pad_color = 0x102030;
    o.video_bitrate = 800000;
    o.video_tag = "DIVX";
    o.video_profile = "baseline";
    o.video_level = "3.0";
    o.all_audio_tracks = true;
    o.subtitles_disabled = true;
    o.burn_subtitles = 2;
    o.start_offset_us = 250000;
    o.recording_time_us = 9000000;
    o.frame_hook = true;
    o.join = true;
    o.silence_without_audio = true;
    // The line break inside the text has to survive, which it does only if texts travel by length
    // and not by line.
    o.extended_options = "croptop=8\r\ncropbottom=8";
    o.tag = 42;
    WorkerEffects e;
    e.settings.EffectWholeFrame = true;
    e.settings.EffectLeft = 10;
    e.settings.EffectTop = 20;
    e.settings.EffectRight = 300;
    e.settings.EffectBottom = 200;
    // The fourth level, Mosaic, sits at 30, the highest value that is accepted; another test
    // raises it to 31 and expects a refusal.
    e.settings.levels = {-255, 255, 10, 30, 10, 5, 3, 255, 30, -1, 2, -3};
    // These fractions have exact binary forms, and the comparison in expect_same is exact, so no
    // rounding is tolerated on the way.
    e.scratch_lines = {{12.5, -0.75, 7, 0, false}, {100.25, 1.5, 0, 0, true}};
    e.scratch_width = 640;
    // Eight different bytes, so a value cut to 32 bits or written in a mixed byte order does not
    // come back equal.
    e.seed = 0x0123456789abcdefULL;
    // ValuesOutOfTheirRangeAreRefused searches the payload for this very text, so a change here
    // has to be made there too.
    e.film_file = "/program/data/oldfilm.dat";
    task.effects = e;
    // This and the preview flag are the last two bytes of the payload; the range test below
    // overwrites them by their distance from the end.
    task.priority = media::ThreadPriority::Lowest;
    task.preview = true;
    return task;
}

void expect_same(const WorkerTask& a, const WorkerTask& b) {
    // Fatal, because the loop indexes both lists by the first one's size. An ASSERT here ends only
    // this helper, not the calling test.
    ASSERT_EQ(a.inputs.size(), b.inputs.size());
    for (std::size_t i = 0; i < a.inputs.size(); ++i) {
        EXPECT_EQ(a.inputs[i].file, b.inputs[i].file);
        EXPECT_TRUE(a.inputs[i].options == b.inputs[i].options) << i;
    }
    EXPECT_EQ(a.output_file, b.output_file);
    EXPECT_TRUE(a.output == b.output);
    // Must hold before the block below, which looks only at a.effects and then dereferences both.
    ASSERT_EQ(a.effects.has_value(), b.effects.has_value());
    if (a.effects) {
        const WorkerEffects& x = *a.effects;
        const WorkerEffects& y = *b.effects;
        EXPECT_EQ(x.settings.EffectWholeFrame, y.settings.EffectWholeFrame);
        EXPECT_EQ(x.settings.EffectLeft, y.settings.EffectLeft);
        EXPECT_EQ(x.settings.EffectTop, y.settings.EffectTop);
        EXPECT_EQ(x.settings.EffectRight, y.settings.EffectRight);
        EXPECT_EQ(x.settings.EffectBottom, y.settings.EffectBottom);
        EXPECT_TRUE(x.settings.levels == y.settings.levels);
        ASSERT_EQ(x.scratch_lines.size(), y.scratch_lines.size());
        for (std::size_t i = 0; i < x.scratch_lines.size(); ++i) {
            EXPECT_EQ(x.scratch_lines[i].position, y.scratch_lines[i].position);
            EXPECT_EQ(x.scratch_lines[i].speed, y.scratch_lines[i].speed);
            EXPECT_EQ(x.scratch_lines[i].remaining, y.scratch_lines[i].remaining);
            EXPECT_EQ(x.scratch_lines[i].dead, y.scratch_lines[i].dead);
        }
        EXPECT_EQ(x.scratch_width, y.scratch_width);
        EXPECT_EQ(x.seed, y.seed);
        EXPECT_EQ(x.film_file, y.film_file);
    }
    EXPECT_EQ(a.priority, b.priority);
    EXPECT_EQ(a.preview, b.preview);
}

// Every frame of `stream`, fed `step` bytes at a time.
std::vector<Frame> split(const std::string& stream, std::size_t step) {
    FrameSplitter splitter;
    std::vector<Frame> frames;
    for (std::size_t at = 0; at < stream.size(); at += step) {
        // substr cuts the last piece to what is left: 20 bytes at a step of 7 go in as 7, 7 and 6.
        splitter.append(std::string_view(stream).substr(at, step));
        // One append can complete several frames, as when the whole stream goes in at once, so the
        // splitter is drained before more is added.
        while (auto frame = splitter.next()) {
            frames.push_back(std::move(*frame));
        }
    }
    EXPECT_FALSE(splitter.broken()) << splitter.error();
    // No bytes may be left over once the last frame has been taken out.
    EXPECT_EQ(splitter.pending(), 0u);
    return frames;
}

media::RgbPicture picture(int width, int height, uint8_t base) {
    media::RgbPicture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        // Three bytes a pixel with no padding, in a pattern that wraps at 256: with base 1, byte
        // 37 is 1 + 259 = 260, stored as 4. Neighbouring bytes differ, so shifted data is noticed.
        p.pixels[i] = static_cast<uint8_t>(base + i * 7);
    }
    return p;
}

TEST(WorkerProtocol, EveryMessageComesBackThroughAStreamCutAnywhere) {
    // The opposite of full_task: no effects and default options, so the absent branch of the
    // optional part is written and read as well.
    WorkerTask bare;
    bare.inputs.push_back({"in.wav", {}});
    bare.output_file = "out.mp3";
    media::TTerminateInfo failed{3, false, true, "Cannot open 'x': no such file", -2};
    media::TTerminateInfo finished{0, true, false, "", 0};
    const media::RgbPicture small = picture(4, 3, 9);
    // The progress values are chosen for their width: -5 needs its sign kept, and 9000000000 does
    // not fit in 32 bits.
    const std::string stream =
        task_frame(full_task()) + task_frame(bare) + command_frame(Kind::Pause) +
        preview_frame(false) + preview_frame(true) + progress_frame({-5, 9000000000LL}) +
        picture_frame(small) + command_frame(Kind::Held) + end_frame(failed) + end_frame(finished);
    // A step of 1 cuts inside every header and payload, 7 cuts at shifting places, and the full
    // size delivers all ten frames in one append.
    for (const std::size_t step : {std::size_t{1}, std::size_t{7}, stream.size()}) {
        SCOPED_TRACE(step);
        const std::vector<Frame> frames = split(stream, step);
        ASSERT_EQ(frames.size(), 10u);
        ASSERT_EQ(frames[0].kind, Kind::Task);
        const auto task = read_task(frames[0].payload);
        ASSERT_TRUE(task);
        expect_same(*task, full_task());
        const auto second = read_task(frames[1].payload);
        ASSERT_TRUE(second);
        expect_same(*second, bare);
        EXPECT_EQ(frames[2].kind, Kind::Pause);
        EXPECT_TRUE(frames[2].payload.empty());
        // The reader returns an optional, and an empty one is not equal to false, so a refused
        // payload fails here rather than passing for "off".
        EXPECT_EQ(read_preview(frames[3].payload), false);
        EXPECT_EQ(read_preview(frames[4].payload), true);
        const auto progress = read_progress(frames[5].payload);
        ASSERT_TRUE(progress);
        EXPECT_EQ(progress->current_us, -5);
        EXPECT_EQ(progress->total_us, 9000000000LL);
        const auto got = read_picture(frames[6].payload);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->width, 4);
        EXPECT_EQ(got->height, 3);
        EXPECT_EQ(got->pixels, small.pixels);
        EXPECT_EQ(frames[7].kind, Kind::Held);
        // Pairs each frame, by pointer, with the end it was made from, so the failed and the
        // finished one go through the same checks.
        for (const auto& [frame, want] : {std::pair{&frames[8], failed}, {&frames[9], finished}}) {
            const auto end = read_end(frame->payload);
            ASSERT_TRUE(end);
            EXPECT_EQ(end->task_index, want.task_index);
            EXPECT_EQ(end->finished, want.finished);
            EXPECT_EQ(end->exception, want.exception);
            EXPECT_EQ(end->error_text, want.error_text);
            EXPECT_EQ(end->error_code, want.error_code);
        }
    }
}

// Takes off the fixed-size header, since the read functions expect the payload alone.
std::string payload_of(const std::string& frame) {
    return frame.substr(kHeaderSize);
}

// Writes a 32-bit little-endian value into `bytes` at `at`.
std::string with_u32(std::string bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    }
    return bytes;
}

TEST(WorkerProtocol, EveryShortenedOrLengthenedPayloadIsRefused) {
    const std::string task = payload_of(task_frame(full_task()));
    const std::string end = payload_of(end_frame({1, false, true, "why", -1}));
    const std::string pic = payload_of(picture_frame(picture(5, 4, 1)));
    const std::string progress = payload_of(progress_frame({1, 2}));
    struct Reader {
        const char* name;
        std::string payload;
        std::function<bool(std::string_view)> reads;
    };
    const Reader readers[] = {
        {"task", task, [](std::string_view p) { return read_task(p).has_value(); }},
        {"end", end, [](std::string_view p) { return read_end(p).has_value(); }},
        {"picture", pic, [](std::string_view p) { return read_picture(p).has_value(); }},
        {"progress", progress, [](std::string_view p) { return read_progress(p).has_value(); }},
        {"preview", payload_of(preview_frame(true)),
         [](std::string_view p) { return read_preview(p).has_value(); }},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        // The undamaged payload has to read, or the refusals that follow would prove nothing.
        ASSERT_TRUE(r.reads(r.payload));
        // Tries every cut from the empty payload to one byte short, so a missing bounds check on
        // any single field is found.
        for (std::size_t n = 0; n < r.payload.size(); ++n) {
            EXPECT_FALSE(r.reads(r.payload.substr(0, n))) << "cut to " << n;
        }
        // Readers must use up the payload exactly; leftover bytes are refused even when all fields
        // before them are good.
        EXPECT_FALSE(r.reads(r.payload + '\0')) << "one byte more";
    }
}

TEST(WorkerProtocol, ValuesOutOfTheirRangeAreRefused) {
    const std::string task = payload_of(task_frame(full_task()));
    // Where a field sits depends on the texts before it: found by what the writer put
    // there.
    const auto at = [&](const std::string& marker) {
        const std::size_t where = task.find(marker);
        EXPECT_NE(where, std::string::npos) << marker;
        return where;
    };
    std::string two_for_bool = task;
    // The payload ends with the priority byte and then this flag, hence the offsets of 1 and 2
    // from the end. A flag must be 0 or 1.
    two_for_bool[task.size() - 1] = 2; // the preview flag
    std::string bad_priority = task;
    bad_priority[task.size() - 2] = 6;
    // The payload opens with the number of inputs in four bytes, and the first input's text length
    // follows at offset 4.
    std::string no_inputs = with_u32(task, 0, 0);
    // The reader has to weigh the count against the bytes it has before it makes room for that
    // many inputs.
    std::string many_inputs = with_u32(task, 0, 0xFFFFFFFFu);
    // The first text's length, claiming more than there is.
    std::string long_text = with_u32(task, 4, 0x7FFFFFFFu);
    // The film file's name is the last text: its length sits right before it.
    const std::size_t film = at("/program/data/oldfilm.dat");
    // The name is 25 bytes long; a claim of 1000 runs past the end of the payload.
    std::string film_too_long = with_u32(task, film - 4, 1000);
    // A level beyond its range: Mosaic (the fourth level) as 31.
    WorkerTask mosaic = full_task();
    // This and the next two are written by task_frame itself: the writer passes such values on,
    // and it is read_task that refuses them.
    mosaic.effects->settings.levels.Mosaic = 31;
    WorkerTask nan_line = full_task();
    // NaN compares false with everything, so a check of the form "below the least or above the
    // most" would let it through; it has to be refused in its own right.
    nan_line.effects->scratch_lines[0].position = std::numeric_limits<double>::quiet_NaN();
    WorkerTask negative_width = full_task();
    negative_width.effects->scratch_width = -1;

    const std::pair<const char*, std::string> tasks[] = {
        {"a flag of 2", two_for_bool},
        {"priority 6", bad_priority},
        {"no input", no_inputs},
        {"more inputs than bytes", many_inputs},
        {"a text longer than the payload", long_text},
        {"the last text too long", film_too_long},
        {"mosaic 31", payload_of(task_frame(mosaic))},
        {"a line at NaN", payload_of(task_frame(nan_line))},
        {"a negative width", payload_of(task_frame(negative_width))},
    };
    for (const auto& [name, payload] : tasks) {
        EXPECT_FALSE(read_task(payload)) << name;
    }

    const std::string end = payload_of(end_frame({1, false, true, "why", -1}));
    std::string both = end;
    // The four bytes before this one are the task index. The exception flag is already set in
    // `end`, so raising this flag gives the contradictory pair.
    both[4] = 1; // finished and exception at once
    EXPECT_FALSE(read_end(both));

    const std::string pic = payload_of(picture_frame(picture(5, 4, 1)));
    EXPECT_FALSE(read_picture(with_u32(pic, 0, 0))) << "no width";
    // Read as a signed 32-bit number, all bits set is -1.
    EXPECT_FALSE(read_picture(with_u32(pic, 4, 0xFFFFFFFFu))) << "negative height";
    // The payload carries 5 x 4 x 3 = 60 bytes of pixels, while a width of 6 would need 72.
    EXPECT_FALSE(read_picture(with_u32(pic, 0, 6))) << "more pixels than bytes";
    EXPECT_FALSE(read_picture(with_u32(pic, 0, 641))) << "wider than the box";
    EXPECT_FALSE(read_preview(std::string(1, '\x02')));
}

TEST(WorkerProtocol, AnUnknownKindOrAnOversizedLengthBreaksTheStream) {
    const std::string good = command_frame(Kind::Pause);
    // A header begins with the kind in four bytes, and the payload's length follows at offset 4,
    // which the next line overwrites.
    const std::string unknown = with_u32(good, 0, 99);
    const std::string oversized = with_u32(progress_frame({1, 2}), 4, kMaxPayload + 1);
    for (const auto& [name, bad] : {std::pair{"unknown kind", unknown}, {"oversized", oversized}}) {
        SCOPED_TRACE(name);
        FrameSplitter splitter;
        // The damaged frame stands between two good ones: the first must still come out, the
        // second must not.
        splitter.append(good + bad + good);
        ASSERT_TRUE(splitter.next()) << "the frame before it";
        EXPECT_FALSE(splitter.next());
        EXPECT_TRUE(splitter.broken());
        EXPECT_FALSE(splitter.error().empty());
        // Broken is a lasting state. After a header that cannot be believed there is no telling
        // where the next one starts, so later bytes are not searched for frames.
        splitter.append(good);
        EXPECT_FALSE(splitter.next()) << "nothing after a broken header";
    }
    // A length at the limit waits for its bytes rather than refusing them.
    FrameSplitter waiting;
    waiting.append(with_u32(command_frame(Kind::Held), 4, kMaxPayload));
    // An empty result alone does not tell waiting from broken; callers have to ask broken() as
    // well.
    EXPECT_FALSE(waiting.next());
    EXPECT_FALSE(waiting.broken());
}

TEST(WorkerProtocol, PicturesAreCutDownToTheBoxWithTheirMeans) {
    // 1280 x 720 of 2 x 2 blocks, each block one value: each pixel of the 640 x 360
    // result is its block's value.
    media::RgbPicture big;
    big.width = 1280;
    big.height = 720;
    big.pixels.resize(1280u * 720u * 3u);
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 1280; ++x) {
            for (int c = 0; c < 3; ++c) {
                // x / 2 and y / 2 are the same across a block, and (x + y) % 2 adds a checkerboard
                // of 0 and 1 to it. The largest value is 250 + 1 = 251, so nothing wraps in a byte
                // and spoils the mean.
                big.row(y)[x * 3 + c] =
                    static_cast<uint8_t>((x / 2 + y / 2 * 3 + c) % 251 + ((x + y) % 2));
            }
        }
    }
    const media::RgbPicture small = small_picture(big);
    ASSERT_EQ(small.width, 640);
    ASSERT_EQ(small.height, 360);
    // Samples the result in uneven steps instead of checking each of its 230400 pixels.
    for (int y = 0; y < 360; y += 37) {
        for (int x = 0; x < 640; x += 41) {
            for (int c = 0; c < 3; ++c) {
                // The block holds v, v + 1, v + 1, v: its mean rounds to v + 1.
                const int v = (x + y * 3 + c) % 251;
                // At x = 41, y = 37, c = 0, v is 41 + 111 = 152; the block's mean is 152.5 and
                // rounds to 153. A mean that was cut off instead of rounded would give 152 and
                // fail.
                EXPECT_EQ(small.row(y)[x * 3 + c], v + 1) << x << "," << y;
            }
        }
    }
    // Tall pictures fit by their height; pictures in the box stay as they are.
    const media::RgbPicture tall = small_picture(picture(300, 960, 0));
    EXPECT_EQ(tall.width, 150);
    EXPECT_EQ(tall.height, 480);
    // Exactly the size of the box, so the limit itself counts as fitting and the pixels come back
    // untouched.
    const media::RgbPicture fits = picture(640, 480, 3);
    EXPECT_EQ(small_picture(fits).pixels, fits.pixels);
    // Ties the two sides together: what small_picture makes of an oversized picture is within the
    // bounds read_picture enforces.
    EXPECT_TRUE(read_picture(payload_of(picture_frame(small_picture(big)))));
}

} // namespace
} // namespace movara::worker
