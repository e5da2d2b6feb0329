#include "conversion/simultaneous.h"

#include "base/preferences.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace movara {

namespace {

enum class EncoderKind { SelfThreaded, OneThread, Sound, Copy };

constexpr int64_t kMiB = 1024 * 1024;
// A worker process with the media libraries loaded, its buffers and its sound.
constexpr int64_t kWorkerBase = 48 * kMiB;
// Pictures the source's decoder holds: references and one per decoding thread.
constexpr int kDecoderPictures = 24;

struct ThreadedEncoder {
    std::string_view name;
    int held_pictures; // lookahead, references and frame threads
};
constexpr ThreadedEncoder kThreaded[] = {
    {"libx264", 100},   {"libx264rgb", 100}, {"libx265", 140}, {"libsvtav1", 220},
    {"libaom-av1", 80}, {"libvpx-vp9", 60},  {"libvpx", 40},
};

const ThreadedEncoder* threaded(std::string_view codec) {
    for (const ThreadedEncoder& e : kThreaded) {
        if (e.name == codec) {
            return &e;
        }
    }
    return nullptr;
}

EncoderKind kind_of(const media::OutputOptions& o) {
    if (o.video_disabled) {
        return o.audio_codec == "copy" ? EncoderKind::Copy : EncoderKind::Sound;
    }
    if (o.video_codec == "copy") {
        return EncoderKind::Copy;
    }
    return threaded(o.video_codec) != nullptr ? EncoderKind::SelfThreaded : EncoderKind::OneThread;
}

// The cores a self-threading encoder's task keeps busy on average over a file at this
// many pixels a picture: its serial parts (reading, decoding, writing, and the
// encoder's own between frames) keep it well below the threads it starts, so the
// machine fills only with several such tasks; the more pixels, the more of its
// threads work at once.
double useful_threads(int64_t pixels) {
    if (pixels >= 1920LL * 1080 * 9 / 10) {
        return 4;
    }
    if (pixels >= 1280LL * 720 * 9 / 10) {
        return 3;
    }
    if (pixels >= 480LL * 360) {
        return 1.5;
    }
    return 1;
}

void picture_size(const media::OutputOptions& o, int source_width, int source_height, int& width,
                  int& height) {
    width = std::max(source_width, 0);
    height = std::max(source_height, 0);
    int w = 0;
    int h = 0;
    char tail = 0;
    if (std::sscanf(o.frame_size.c_str(), "%dx%d%c", &w, &h, &tail) == 2 && w > 0 && h > 0) {
        width = w;
        height = h;
    }
}

} // namespace

TaskDemand task_demand(const media::OutputOptions& options, int source_width, int source_height,
                       int cores) {
    const double machine = std::max(cores, 1);
    int width = 0;
    int height = 0;
    picture_size(options, source_width, source_height, width, height);
    const int64_t pixels = static_cast<int64_t>(width) * height;
    // 4:2:0 pictures at one and a half bytes a pixel.
    const int64_t picture_bytes = pixels * 3 / 2;

    TaskDemand demand;
    switch (kind_of(options)) {
    case EncoderKind::SelfThreaded: {
        demand.cores = std::min(useful_threads(pixels), machine * 0.75);
        const int held = threaded(options.video_codec)->held_pictures;
        demand.memory = kWorkerBase + picture_bytes * (kDecoderPictures + held);
        break;
    }
    case EncoderKind::OneThread:
        demand.cores = 0.75;
        demand.memory = kWorkerBase + picture_bytes * (kDecoderPictures + 4);
        break;
    case EncoderKind::Sound:
        demand.cores = 0.5;
        demand.memory = kWorkerBase;
        break;
    case EncoderKind::Copy:
        demand.cores = 0.25;
        demand.memory = kWorkerBase;
        break;
    }
    return demand;
}

int automatic_simultaneous(const MachineFacts& machine, std::span<const TaskDemand> tasks) {
    if (tasks.empty()) {
        return 1;
    }
    double cores = 0;
    int64_t hungriest = 0;
    for (const TaskDemand& t : tasks) {
        cores += std::max(t.cores, 0.05);
        hungriest = std::max(hungriest, t.memory);
    }
    const double average = cores / static_cast<double>(tasks.size());
    // Rounded up, so that no core is left without work; a quotient a rounding error
    // above a whole number (3 / 0.75) is that number.
    int count = static_cast<int>(std::ceil(std::max(machine.cores, 1) / average - 1e-9));
    if (machine.available_memory > 0 && hungriest > 0) {
        const auto fits = static_cast<int64_t>(static_cast<double>(machine.available_memory) *
                                               0.75 / static_cast<double>(hungriest));
        count = static_cast<int>(std::min<int64_t>(count, fits));
    }
    const auto queued = static_cast<int>(std::min<std::size_t>(tasks.size(), kMostSimultaneous));
    return std::clamp(count, 1, queued);
}

} // namespace movara
