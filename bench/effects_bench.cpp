// effects-bench: the frame effects per 1920 x 1080 picture, each effect alone and all
// twelve, against the nearest FFmpeg filters run in the same process on the same
// picture; then 1080p conversions with all twelve effects against the same
// conversions without them: to MPEG-4, the fastest encoder of the catalogue, where the
// effects weigh most, and to H.264 as the catalogue's "HD MP4 (H.264 1080p)" makes it.
//   effects-bench [PROGRAM_DIR] [WORK_DIR] [--pictures | --mpeg4 | --h264]
// (--pictures: the per-picture table only, no conversion; --mpeg4 / --h264: only that
// conversion).
// Prints milliseconds per picture and ratios (ours / FFmpeg: below 1 is faster; the
// conversion as speed with effects / speed without).

#include "effects/effect_bands.h"
#include "effects/frame_effects.h"
#include "media/engine.h"
#include "media/frame_reader.h"
#include "media/media_api.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace movara;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;

media::RgbPicture test_picture() {
    media::RgbPicture p{kW, kH, std::vector<uint8_t>(static_cast<std::size_t>(kW) * kH * 3)};
    uint32_t r = 12345;
    for (int y = 0; y < kH; ++y) {
        uint8_t* row = p.row(y);
        for (int x = 0; x < kW; ++x) {
            r = r * 1664525u + 1013904223u;
            row[3 * x] = static_cast<uint8_t>((x * 255) / kW);
            row[3 * x + 1] = static_cast<uint8_t>((y * 255) / kH);
            row[3 * x + 2] = static_cast<uint8_t>(((x + y) & 0x7F) + (r >> 28));
        }
    }
    return p;
}

// CPU time of the whole process (every thread), in milliseconds: steadier than the
// clock on a busy machine, and it counts the work of every thread a side starts.
double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Milliseconds per picture (seconds for a whole conversion).
struct Timing {
    double wall_ms = 0;  // by the clock
    double cpu_ms = 0;   // CPU time of all threads
    double chain_ms = 0; // of a conversion: seconds its picture thread spent in the chain
};

// Median of `rounds` timings of `frames` runs, per run. `setup` runs before each run,
// off the clock.
template <typename F, typename S>
Timing per_frame(F&& run, S&& setup, int frames = 10, int rounds = 5) {
    setup();
    run(); // warm up
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int r = 0; r < rounds; ++r) {
        Clock::duration total{};
        double cpu_total = 0;
        for (int i = 0; i < frames; ++i) {
            setup();
            const double cpu_start = process_cpu_ms();
            const auto start = Clock::now();
            run();
            total += Clock::now() - start;
            cpu_total += process_cpu_ms() - cpu_start;
        }
        wall.push_back(std::chrono::duration<double, std::milli>(total).count() / frames);
        cpu.push_back(cpu_total / frames);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

template <typename F> Timing per_frame(F&& run) {
    return per_frame(std::forward<F>(run), [] {});
}

// A filter graph buffer -> `chain` -> buffersink in `format`, fed the same picture.
class FfmpegFilter {
public:
    FfmpegFilter(const std::string& chain, AVPixelFormat format) {
        graph_ = avfilter_graph_alloc();
        // As the ffmpeg command runs a filter graph: its own threads, one per core
        // (0 = automatic), for the filters that split a picture into slices.
        graph_->nb_threads = 0;
        char args[256];
        std::snprintf(args, sizeof args,
                      "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1", kW, kH,
                      static_cast<int>(format));
        AVFilterContext* src = nullptr;
        AVFilterContext* sink = nullptr;
        ok_ = avfilter_graph_create_filter(&src, avfilter_get_by_name("buffer"), "in", args,
                                           nullptr, graph_) >= 0 &&
              avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out",
                                           nullptr, nullptr, graph_) >= 0;
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = src;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        ok_ = ok_ &&
              avfilter_graph_parse_ptr(graph_, chain.c_str(), &inputs, &outputs, nullptr) >= 0 &&
              avfilter_graph_config(graph_, nullptr) >= 0;
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        src_ = src;
        sink_ = sink;
        frame_ = av_frame_alloc();
        frame_->format = format;
        frame_->width = kW;
        frame_->height = kH;
        av_frame_get_buffer(frame_, 0);
        // A picture with detail in every plane.
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
        for (int plane = 0; plane < 3; ++plane) {
            const int h = plane == 0 ? kH : AV_CEIL_RSHIFT(kH, d->log2_chroma_h);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < frame_->linesize[plane]; ++x) {
                    frame_->data[plane][y * frame_->linesize[plane] + x] =
                        static_cast<uint8_t>((x * 7 + y * 3 + plane * 50) ^ (x >> 3));
                }
            }
        }
        out_ = av_frame_alloc();
    }
    ~FfmpegFilter() {
        av_frame_free(&frame_);
        av_frame_free(&out_);
        avfilter_graph_free(&graph_);
    }
    bool ok() const { return ok_; }
    void run() {
        AVFrame* in = av_frame_clone(frame_);
        in->pts = pts_++;
        const int added = av_buffersrc_add_frame_flags(src_, in, AV_BUFFERSRC_FLAG_KEEP_REF);
        av_frame_free(&in);
        if (added < 0) {
            ok_ = false;
            return;
        }
        while (av_buffersink_get_frame(sink_, out_) >= 0) {
            av_frame_unref(out_);
        }
    }

private:
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* src_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* out_ = nullptr;
    int64_t pts_ = 0;
    bool ok_ = false;
};

// A film clip for the bench: the real one from the program folder when the media
// layer is there, else none.
struct Media {
    void* handle = nullptr;
    media::MediaApi* api = nullptr;
    explicit Media(const std::string& program_dir) {
        const std::string lib = program_dir + "/LibAV/libmovara_media.so";
        handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            return;
        }
        using Entry = media::MediaApi* (*)(int);
        auto entry = reinterpret_cast<Entry>(dlsym(handle, "movara_media_api"));
        api = entry != nullptr ? entry(media::kMediaApiVersion) : nullptr;
    }
};

struct Case {
    const char* name;
    media::EffectLevels levels;
    const char* ffmpeg; // nearest filter chain
    AVPixelFormat format;
};

media::EffectLevels one(int media::EffectLevels::*field, int v) {
    media::EffectLevels l;
    l.*field = v;
    return l;
}

// The encoder of a conversion, at 8 Mbit/s and the clip's own size.
struct Encoder {
    const char* title;
    const char* codec;
    const char* preset; // the engine's speed settings, as the catalogue's profile asks
    const char* extension;
};

// Runs a conversion of `clip` with `encoder`; with `effects` every decoded picture goes
// through the chain. Returns seconds by the clock and of CPU time, or negative numbers
// on failure.
Timing convert_seconds(media::MediaApi& api, const std::string& clip, const std::string& out,
                       const Encoder& encoder, const media::EffectLevels* effects,
                       media::OldFilmState& state) {
    struct Listener : media::EngineListener {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        bool ok = false;
        const media::EffectLevels* effects = nullptr;
        media::OldFilmState* state = nullptr;
        void frame_hook(int, const media::RgbPictureView& picture) override {
            media::FrameEffectSettings s;
            s.EffectWholeFrame = true;
            s.levels = *effects;
            const auto start = Clock::now();
            media::ApplyFrameEffects(picture, s, *state);
            in_chain += Clock::now() - start;
        }
        Clock::duration in_chain{};
        void end(const media::TTerminateInfo& info) override {
            if (info.task_index == -1) {
                std::lock_guard lock(m);
                done = true;
                ok = info.finished;
                cv.notify_all();
            } else if (!info.finished) {
                std::fprintf(stderr, "task failed: %s\n", info.error_text.c_str());
            }
        }
    } listener;
    listener.effects = effects;
    listener.state = &state;
    auto engine = api.create_engine();
    engine->set_listener(&listener);
    std::filesystem::remove(out);
    const int task = engine->AddTask(clip, media::InputOptions{});
    media::OutputOptions o;
    o.file_name = out;
    o.video_codec = encoder.codec;
    o.video_preset = encoder.preset;
    o.video_bitrate = 8000000;
    o.frame_hook = effects != nullptr;
    if (task < 0 || !engine->SetOutputFile(task, out, o)) {
        std::fprintf(stderr, "engine refused the task: %s\n", engine->last_error().c_str());
        return {-1, -1};
    }
    const double cpu_start = process_cpu_ms();
    const auto start = Clock::now();
    engine->StartTask();
    std::unique_lock lock(listener.m);
    listener.cv.wait(lock, [&] { return listener.done; });
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu_s = (process_cpu_ms() - cpu_start) / 1000;
    lock.unlock();
    engine->stop(true);
    return listener.ok ? Timing{s, cpu_s, std::chrono::duration<double>(listener.in_chain).count()}
                       : Timing{-1, -1};
}

} // namespace

int main(int argc, char** argv) {
    const std::string program_dir = argc > 1 ? argv[1] : "build/release/Movara";
    const std::string work = argc > 2 ? argv[2] : "build/release/bench/effects-work";
    std::filesystem::create_directories(work);
    av_log_set_level(AV_LOG_ERROR);

    Media media(program_dir);
    std::unique_ptr<media::FrameReader> film;
    media::OldFilmState state;
    state.random.reseed(1);
    if (media.api != nullptr) {
        film = media.api->create_frame_reader();
        if (film->open(program_dir + "/data/oldfilm.dat")) {
            state.film = film.get();
        }
    }
    std::printf("film texture: %s\n", state.film ? "data/oldfilm.dat" : "none (no media layer)");

    const media::EffectLevels mid{128, 60, 100, 15, 5, 5, 5, 128, 15, 128, 128, 128};
    const std::vector<Case> cases = {
        {"Brightness 128", one(&media::EffectLevels::Brightness, 128), "eq=brightness=0.25",
         AV_PIX_FMT_YUV444P},
        {"Contrast 60", one(&media::EffectLevels::Contrast, 60), "eq=contrast=1.5",
         AV_PIX_FMT_YUV444P},
        // The same tables on every byte of the same packed RGB picture (eq above
        // changes only the luma plane of a planar YUV picture, a third of the bytes).
        {"Brightness 128 (RGB)", one(&media::EffectLevels::Brightness, 128),
         "lutrgb=r=128+val/2:g=128+val/2:b=128+val/2", AV_PIX_FMT_RGB24},
        {"Contrast 60 (RGB)", one(&media::EffectLevels::Contrast, 60),
         "lutrgb=r=(val-60)*255/135:g=(val-60)*255/135:b=(val-60)*255/135", // lut clips
         AV_PIX_FMT_RGB24},
        {"Saturation 100", one(&media::EffectLevels::Saturation, 100), "hue=s=1.4",
         AV_PIX_FMT_YUV444P},
        {"Mosaic 15", one(&media::EffectLevels::Mosaic, 15),
         "scale=128:72:flags=neighbor,scale=1920:1080:flags=neighbor", AV_PIX_FMT_RGB24},
        {"Blur 5", one(&media::EffectLevels::Blur, 5), "boxblur=5:1", AV_PIX_FMT_GBRP},
        {"Sharpen 5", one(&media::EffectLevels::Sharpen, 5),
         "convolution=0 -1 0 -1 5 -1 0 -1 0:0 -1 0 -1 5 -1 0 -1 0:0 -1 0 -1 5 -1 0 -1 0:"
         "0 -1 0 -1 5 -1 0 -1 0",
         AV_PIX_FMT_GBRP},
        {"Sharpen 5 (unsharp)", one(&media::EffectLevels::Sharpen, 5), "unsharp=5:5:1.0:5:5:1.0",
         AV_PIX_FMT_YUV444P},
        {"Emboss 5", one(&media::EffectLevels::Emboss, 5),
         "convolution=-2 -1 0 -1 1 1 0 1 2:-2 -1 0 -1 1 1 0 1 2:-2 -1 0 -1 1 1 0 1 2:"
         "-2 -1 0 -1 1 1 0 1 2",
         AV_PIX_FMT_GBRP},
        {"Noise 128", one(&media::EffectLevels::Noise, 128), "noise=alls=50:allf=t",
         AV_PIX_FMT_GBRP},
        {"Old Film 15", one(&media::EffectLevels::OldFilm, 15), "noise=alls=20:allf=t,hue=s=0.5",
         AV_PIX_FMT_YUV444P},
        {"Red 128", one(&media::EffectLevels::Red, 128), "lutrgb=r=128+val/2", AV_PIX_FMT_RGB24},
        {"Green 128", one(&media::EffectLevels::Green, 128), "lutrgb=g=128+val/2",
         AV_PIX_FMT_RGB24},
        {"Blue 128", one(&media::EffectLevels::Blue, 128), "lutrgb=b=128+val/2", AV_PIX_FMT_RGB24},
        {"All twelve", mid,
         "format=yuv444p,eq=brightness=0.25:contrast=1.5,hue=s=1.4,format=gbrp,"
         "scale=128:72:flags=neighbor,scale=1920:1080:flags=neighbor,boxblur=5:1,"
         "convolution=0 -1 0 -1 5 -1 0 -1 0:0 -1 0 -1 5 -1 0 -1 0:0 -1 0 -1 5 -1 0 -1 0:"
         "0 -1 0 -1 5 -1 0 -1 0,"
         "convolution=-2 -1 0 -1 1 1 0 1 2:-2 -1 0 -1 1 1 0 1 2:-2 -1 0 -1 1 1 0 1 2:"
         "-2 -1 0 -1 1 1 0 1 2,noise=alls=50:allf=t,lutrgb=r=128+val/2:g=128+val/2:b=128+val/2",
         AV_PIX_FMT_GBRP},
    };

    const media::RgbPicture source = test_picture();
    media::RgbPicture work_picture = source;
    std::printf("threads: ours %d bands per pass, FFmpeg's graph automatic (%u cores)\n",
                media::EffectBands(0, kW, kH), std::thread::hardware_concurrency());
    std::printf("copy of a 1920x1080 RGB picture (not in the figures): %.2f ms\n",
                per_frame([&] {
                    std::memcpy(work_picture.pixels.data(), source.pixels.data(),
                                source.pixels.size());
                }).wall_ms);
    std::printf("\nwall: ms per picture by the clock; cpu: ms of CPU time of all threads\n");
    std::printf("%-22s %8s %8s %6s  %8s %8s %6s   %s\n", "effect (1920x1080)", "ours", "ffmpeg",
                "ratio", "ours", "ffmpeg", "ratio", "ffmpeg filters");
    std::printf("%-22s %8s %8s %6s  %8s %8s %6s\n", "", "wall", "wall", "wall", "cpu", "cpu",
                "cpu");
    for (const Case& c : cases) {
        media::RebuildScratchLines(state, c.levels.OldFilm / 5 + 1, kW);
        // The chain works in place on the engine's picture; the fresh copy of the source
        // before each run is off the clock (its cost is printed once below).
        const Timing ours = per_frame(
            [&] {
                media::RgbPictureView v{work_picture.pixels.data(), kW, kH, kW * 3};
                media::ApplyEffectChain(v, c.levels, state);
            },
            [&] {
                std::memcpy(work_picture.pixels.data(), source.pixels.data(), source.pixels.size());
            });
        FfmpegFilter filter(c.ffmpeg, c.format);
        if (!filter.ok()) {
            std::printf("%-22s %8.2f %8s %6s  %8.2f %8s %6s   %s (not available)\n", c.name,
                        ours.wall_ms, "-", "-", ours.cpu_ms, "-", "-", c.ffmpeg);
            continue;
        }
        const Timing theirs = per_frame([&] { filter.run(); });
        if (!filter.ok()) {
            std::printf("%-22s %8.2f %8s %6s  %8.2f %8s %6s   %s (refused a picture)\n", c.name,
                        ours.wall_ms, "-", "-", ours.cpu_ms, "-", "-", c.ffmpeg);
            continue;
        }
        std::printf("%-22s %8.2f %8.2f %6.2f  %8.2f %8.2f %6.2f   %s\n", c.name, ours.wall_ms,
                    theirs.wall_ms, ours.wall_ms / theirs.wall_ms, ours.cpu_ms, theirs.cpu_ms,
                    ours.cpu_ms / theirs.cpu_ms, c.ffmpeg);
    }

    if (argc > 3 && std::strcmp(argv[3], "--pictures") == 0) {
        return 0;
    }
    if (media.api == nullptr) {
        std::printf("\nno media layer in %s: conversion skipped\n", program_dir.c_str());
        return 0;
    }
    // A 1080p clip made by ffmpeg's own test source, once.
    const std::string clip = work + "/clip_1080p.mp4";
    if (!std::filesystem::exists(clip)) {
        const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                "testsrc2=size=1920x1080:rate=25:duration=8 -c:v libx264 "
                                "-preset veryfast -pix_fmt yuv420p '" +
                                clip + "'";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "could not make %s\n", clip.c_str());
            return 1;
        }
    }
    const std::vector<Encoder> encoders = {
        {"MPEG-4", "mpeg4", "", ".avi"},
        {"H.264 (HD MP4 (H.264 1080p))", "libx264", "libx264-default", ".mp4"},
    };
    const std::string only = argc > 3 ? argv[3] : "";
    for (const Encoder& encoder : encoders) {
        if ((only == "--mpeg4" && std::strcmp(encoder.codec, "mpeg4") != 0) ||
            (only == "--h264" && std::strcmp(encoder.codec, "libx264") != 0)) {
            continue;
        }
        std::printf("\nconversion of 8 s 1080p (H.264 -> %s at 1080p), median of 3\n",
                    encoder.title);
        std::vector<Timing> plain;
        std::vector<Timing> hook_only;
        std::vector<Timing> with;
        const media::EffectLevels none;
        const std::string ext = encoder.extension;
        for (int round = 0; round < 3; ++round) {
            plain.push_back(
                convert_seconds(*media.api, clip, work + "/plain" + ext, encoder, nullptr, state));
            // The pictures to RGB and back through the hook, with every level 0.
            hook_only.push_back(
                convert_seconds(*media.api, clip, work + "/hook" + ext, encoder, &none, state));
            media::RebuildScratchLines(state, mid.OldFilm / 5 + 1, kW);
            with.push_back(
                convert_seconds(*media.api, clip, work + "/effects" + ext, encoder, &mid, state));
        }
        auto median = [](std::vector<Timing> t, double Timing::*field) {
            std::sort(t.begin(), t.end(),
                      [field](const Timing& a, const Timing& b) { return a.*field < b.*field; });
            return t[1].*field;
        };
        const double plain_s = median(plain, &Timing::wall_ms);
        const double with_s = median(with, &Timing::wall_ms);
        const double plain_cpu = median(plain, &Timing::cpu_ms);
        const double with_cpu = median(with, &Timing::cpu_ms);
        const double hook_s = median(hook_only, &Timing::wall_ms);
        const double hook_cpu = median(hook_only, &Timing::cpu_ms);
        std::printf("without effects %.2f s, with all twelve %.2f s: speed ratio %.2f\n", plain_s,
                    with_s, plain_s / with_s);
        std::printf("CPU time of all threads: without %.2f s, with %.2f s: ratio %.2f\n", plain_cpu,
                    with_cpu, plain_cpu / with_cpu);
        std::printf("through the hook with every level 0 (RGB there and back): %.2f s, CPU %.2f "
                    "s\n",
                    hook_s, hook_cpu);
        // What is left of the difference is the encoder's own extra work on the changed
        // pictures: noise costs an encoder dearly.
        const double chain_s = median(with, &Timing::chain_ms);
        std::printf("of which the picture thread in the chain: %.2f s; the chain and the RGB "
                    "round trip alone would give a speed ratio of %.2f\n",
                    chain_s, plain_s / (hook_s + chain_s));
    }
    film.reset();
    return 0;
}
