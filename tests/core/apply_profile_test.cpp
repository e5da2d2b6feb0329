/*
 * Checks how a profile is copied onto a job and how the size of the output is estimated as text.
 * The first test gives each profile field a recognisable value and starts the job with values of
 * its own, so both a missed copy and an unwanted overwrite show up.
 */
#include "profiles/apply_profile.h"

#include <gtest/gtest.h>

namespace movara {
namespace {

TEST(ApplyProfile, CopiesEverySettingButAspectAndVolume) {
    TFormat p;
    p.Name = "PSP Video";
    p.ProfileKind = "PS3 ";
    p.OutputExt = ".mp4";
    p.Width = 320;
    p.Height = 240;
    p.VideoBitrate = 768000;
    p.FrameRate = 29.97;
    p.SampleRate = 48000;
    p.AudioBitrate = 128000;
    p.Channels = 2;
    p.Interpolation = 1;
    p.ResizeStyle = 2;
    p.Zoom = 3;
    p.AudioEncoder = "aac";
    p.VideoEncoder = "x264";
    p.Norm = 4;
    p.Formate = 5;
    p.Description = "not a job field";

    TTree job;
    job.SourceFile = "/v/clip.avi";
    job.AspectRatio = "4:3";
    job.AudioVolume = -1;
    // Starts at -1 so that the 12 expected below can only come from the index argument.
    job.ProfileIndex = -1;
    copy_profile_to_job(p, 12, job);

    EXPECT_EQ(job.ProfileName, "PSP Video");
    EXPECT_EQ(job.ProfileKind, "PS3 ");
    EXPECT_EQ(job.OutputExt, ".mp4");
    EXPECT_EQ(job.Width, 320);
    EXPECT_EQ(job.Height, 240);
    EXPECT_EQ(job.VideoBitrate, 768000);
    EXPECT_DOUBLE_EQ(job.FrameRate, 29.97);
    EXPECT_EQ(job.SampleRate, 48000);
    EXPECT_EQ(job.AudioBitrate, 128000);
    EXPECT_EQ(job.Channels, 2);
    EXPECT_EQ(job.Interpolation, 1);
    EXPECT_EQ(job.ResizeStyle, 2);
    EXPECT_EQ(job.Zoom, 3);
    EXPECT_EQ(job.AudioEncoder, "aac");
    EXPECT_EQ(job.VideoEncoder, "x264");
    EXPECT_EQ(job.Norm, 4);
    EXPECT_EQ(job.Formate, 5);
    EXPECT_EQ(job.ProfileIndex, 12);
    // The job's own choices and facts stay.
    EXPECT_EQ(job.AspectRatio, "4:3");
    EXPECT_EQ(job.AudioVolume, -1);
    EXPECT_EQ(job.SourceFile, "/v/clip.avi");
}

TEST(ApplyProfile, EstimatesTheOutputSize) {
    // Size is duration times the summed bit rates, over 8, in millions of bytes with two decimals.
    // The first row is 90 s * 896000 bit/s = 80640000 bits = 10080000 bytes, so 10.08 MB. Dividing
    // by 1048576 instead would give 9.61.
    const struct {
        int64_t duration_us;
        int64_t video_bps;
        int64_t audio_bps;
        const char* text;
    } rows[] = {
        {90000000, 768000, 128000, "10.08 MB"},
        {0, 768000, 128000, "0.00 MB"},
        {60000000, 0, 128000, "0.96 MB"},
        {1000000, 8000, 0, "0.00 MB"}, // 0.001 MB
        {5000000, 8000, 0, "0.01 MB"}, // 0.005 MB rounds up: 0.005 is stored above it
        {3600000000, 2000000, 192000, "986.40 MB"},
        {1500000, 1000000, 0, "0.19 MB"}, // 0.1875
    };
    for (const auto& row : rows) {
        TTree job;
        job.Duration = row.duration_us;
        EXPECT_EQ(EstimateOutputSize(job, row.video_bps, row.audio_bps), row.text)
            << row.duration_us << " us";
    }
}

} // namespace
} // namespace movara
