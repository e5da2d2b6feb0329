// How many tasks a run converts at once when left to the program: the table of
// queues and machines the choice must get right.

#include "conversion/simultaneous.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace movara {
namespace {

constexpr int64_t kGiB = 1024LL * 1024 * 1024;

media::OutputOptions output(const char* video, const char* audio, const char* size) {
    media::OutputOptions o;
    o.video_codec = video;
    o.audio_codec = audio;
    o.video_disabled = std::string(video).empty();
    o.frame_size = size;
    return o;
}

struct Queue {
    media::OutputOptions options;
    int tasks;
};

TEST(AutomaticSimultaneous, FillsTheCoresWithinMemoryAndTheQueue) {
    const media::OutputOptions wmv = output("wmv2", "wmav2", "1280x720");
    const media::OutputOptions ps3 = output("libx264", "aac", "640x480");
    const media::OutputOptions x264_720 = output("libx264", "aac", "1280x720");
    const media::OutputOptions x264_1080 = output("libx264", "aac", "1920x1080");
    const media::OutputOptions av1_1080 = output("libsvtav1", "libopus", "1920x1080");
    const media::OutputOptions mp3 = output("", "libmp3lame", "");
    const media::OutputOptions copy = output("copy", "copy", "");
    const struct Row {
        const char* name;
        std::vector<Queue> queue;
        int cores;
        int64_t memory;
        int expected;
    } rows[] = {
        // Single-threaded encoders: three to a pair of cores, up to the queue.
        {"WMV on 15 cores", {{wmv, 16}}, 15, 16 * kGiB, 16},
        {"WMV on 2 cores", {{wmv, 16}}, 2, 16 * kGiB, 3},
        {"WMV, fewer tasks than the cores allow", {{wmv, 5}}, 15, 16 * kGiB, 5},
        {"Xvid on one core still overlaps two",
         {{output("libxvid", "libmp3lame", "640x480"), 4}},
         1,
         4 * kGiB,
         2},
        // x264 threads itself: the larger the picture, the fewer at once.
        {"x264 480p on 15 cores", {{ps3, 16}}, 15, 16 * kGiB, 10},
        {"x264 480p on 2 cores", {{ps3, 16}}, 2, 16 * kGiB, 2},
        {"x264 720p on 15 cores", {{x264_720, 16}}, 15, 16 * kGiB, 5},
        {"x264 1080p on 15 cores", {{x264_1080, 16}}, 15, 16 * kGiB, 4},
        {"x264 1080p on 2 cores", {{x264_1080, 16}}, 2, 16 * kGiB, 2},
        // Memory: the hungriest task decides, and one always runs.
        {"SVT-AV1 1080p in 2 GB", {{av1_1080, 8}}, 15, 2 * kGiB, 1},
        {"SVT-AV1 1080p in 16 GB", {{av1_1080, 8}}, 15, 16 * kGiB, 4},
        {"x264 1080p in 1 GB", {{x264_1080, 8}}, 15, 1 * kGiB, 1},
        {"WMV in 1 GB", {{wmv, 16}}, 15, 1 * kGiB, 9},
        {"memory not known", {{wmv, 16}}, 2, 0, 3},
        // Sound alone and copies are light.
        {"MP3 on 2 cores", {{mp3, 10}}, 2, 16 * kGiB, 4},
        {"copies on 2 cores", {{copy, 20}}, 2, 16 * kGiB, 8},
        // A mixed queue goes by its average.
        {"WMV and x264 1080p", {{wmv, 8}, {x264_1080, 8}}, 15, 16 * kGiB, 7},
        {"one task", {{wmv, 1}}, 15, 16 * kGiB, 1},
        {"no task", {}, 15, 16 * kGiB, 1},
    };
    for (const Row& row : rows) {
        std::vector<TaskDemand> demands;
        for (const Queue& q : row.queue) {
            for (int i = 0; i < q.tasks; ++i) {
                demands.push_back(task_demand(q.options, 1920, 1080, row.cores));
            }
        }
        EXPECT_EQ(automatic_simultaneous({row.cores, row.memory}, demands), row.expected)
            << row.name;
    }
}

TEST(AutomaticSimultaneous, ThePictureSizeIsTheOutputsElseTheSources) {
    const media::OutputOptions keeps_size = output("libx264", "aac", "");
    // A 1080p source kept at its size is an HD task; the same scaled to 480p is not.
    EXPECT_EQ(task_demand(keeps_size, 1920, 1080, 15).cores, 4);
    EXPECT_EQ(task_demand(output("libx264", "aac", "640x480"), 1920, 1080, 15).cores, 1.5);
    EXPECT_GT(task_demand(keeps_size, 1920, 1080, 15).memory,
              task_demand(keeps_size, 640, 360, 15).memory);
    // A damaged size is no size: the source's counts.
    EXPECT_EQ(task_demand(output("libx264", "aac", "1280x"), 1920, 1080, 15).cores, 4);
    // Never more than three quarters of a small machine.
    EXPECT_EQ(task_demand(keeps_size, 1920, 1080, 2).cores, 1.5);
    EXPECT_EQ(task_demand(output("", "libvorbis", ""), 0, 0, 2).cores, 0.5);
}

} // namespace
} // namespace movara
