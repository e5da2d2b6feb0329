/*
 * Checks the steps that turn a source file into a conversion job, without running a conversion.
 * Made-up source facts go through job_from_source, which yields a job with no profile;
 * give_profile then either fills in the profile and marks the job ready, or refuses. Separate
 * tests cover the text line built for a profile and the check of a path on disk. The helpers at
 * the top hold the numbers from which the expected sizes follow.
 */
#include "cli/convert_job.h"
#include "jobs/new_job.h"
#include "profiles/apply_profile.h"
#include "profiles/catalogue.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace movara::cli {
namespace {

TFormat video_profile() {
    TFormat p;
    p.Name = "PSP Video";
    p.OutputExt = ".mp4";
    p.Category = 2;
    p.Width = 320;
    p.Height = 240;
    p.VideoBitrate = 768000;
    p.AudioBitrate = 128000;
    return p;
}

TFormat audio_profile() {
    TFormat p;
    p.Name = "MP3 Audio";
    p.OutputExt = ".mp3";
    p.Category = 1;
    p.AudioBitrate = 128000;
    return p;
}

SourceFacts facts(bool has_video) {
    SourceFacts f;
    f.path = "/media/Holiday 2024.avi";
    // Microseconds, so 90 s. At 768000 + 128000 bit/s that makes 896000 * 90 / 8 = 10080000 bytes,
    // the "10.08 MB" expected below; the sound profile gives 128000 * 90 / 8 = 1440000, "1.44 MB".
    f.duration_us = 90000000;
    f.has_audio = true;
    f.has_video = has_video;
    f.width = has_video ? 640 : -1;
    f.height = has_video ? 360 : -1;
    return f;
}

TEST(ConvertJob, NewJobIsFilledLikeAnAddedFile) {
    const TTree job = job_from_source(facts(true), 4);
    EXPECT_EQ(job.JobId, 4);
    EXPECT_EQ(job.SourceFile, "/media/Holiday 2024.avi");
    EXPECT_EQ(job.OutputBase, job.SourceFile);
    EXPECT_EQ(job.DisplayName, "Holiday 2024.avi");
    EXPECT_EQ(job.Duration, 90000000);
    EXPECT_TRUE(job.HasVideo);
    EXPECT_EQ(job.SourceWidth, 640);
    EXPECT_EQ(job.SourceHeight, 360);
    EXPECT_EQ(job.ProfileName, "---");
    EXPECT_EQ(job.State, JobState::NoProfile);
    EXPECT_EQ(job.ProfileIndex, -1);
    EXPECT_EQ(job.AudioVolume, -1) << "0 would silence the output";
}

TEST(ConvertJob, VideoProfilesNeverGoToSoundFiles) {
    const struct {
        bool has_video;
        bool audio_only_profile;
        bool given;
    } rows[] = {
        {true, false, true}, {true, true, true}, {false, true, true}, {false, false, false}};
    for (const auto& row : rows) {
        TTree job = job_from_source(facts(row.has_video), 1);
        const TFormat profile = row.audio_only_profile ? audio_profile() : video_profile();
        // Of the four pairings, just a video profile on a source without video is refused. A
        // refusal must leave the job as job_from_source made it, which the else branch checks.
        EXPECT_EQ(give_profile(profile, 5, job), row.given);
        if (row.given) {
            EXPECT_EQ(job.ProfileName, profile.Name);
            EXPECT_EQ(job.ProfileIndex, 5);
            EXPECT_EQ(job.State, JobState::Ready);
            EXPECT_EQ(job.EstimatedSizeText, row.audio_only_profile ? "1.44 MB" : "10.08 MB");
        } else {
            EXPECT_EQ(job.ProfileName, "---");
            EXPECT_EQ(job.State, JobState::NoProfile);
            EXPECT_EQ(job.OutputExt, "");
        }
    }
}

TEST(ConvertJob, ListLineHasFourTabSeparatedFields) {
    EXPECT_EQ(profile_list_line(video_profile(), 17), "17\tPSP Video\tPSP Video\t.mp4");
    EXPECT_EQ(profile_list_line(audio_profile(), 0), "0\tPSP Audio\tMP3 Audio\t.mp3");
    const struct {
        int category;
        const char* name;
    } rows[] = {
        {1, "PSP Audio"}, {2, "PSP Video"}, {3, "PS3 Video"}, {4, "User Defined"}, {9, "9"}};
    // Category 9 has no name, so its number is expected instead.
    for (const auto& row : rows) {
        EXPECT_EQ(category_name(row.category), row.name);
    }
}

TEST(ConvertJob, SourceProblemsAreFoundBeforeProbing) {
    test::TempDir dir;
    test::write_file(dir / "empty.mp4", "");
    test::write_file(dir / "one byte.mp4", "x");
    test::write_file(dir / "locked.mp4", "data");
    ::chmod((dir / "locked.mp4").c_str(), 0);
    std::filesystem::create_directory(dir / "folder.avi");
    // Mode 0 does not keep root from reading, so the result expected for locked.mp4 depends on who
    // runs the test.
    const bool root = ::geteuid() == 0; // root reads anything
    const struct {
        std::string name;
        std::optional<std::string> problem;
    } rows[] = {
        {"missing.mp4", "file not found"},
        {"empty.mp4", "the file is empty (0 bytes)"},
        {"folder.avi", "is a folder, not a file"},
        {"one byte.mp4", std::nullopt},
        {"locked.mp4",
         root ? std::nullopt : std::optional<std::string>("cannot be read: Permission denied")},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(source_file_problem((dir / row.name).string()), row.problem) << row.name;
    }
    // Must be refused by its kind: it exists and can be read, but is neither a folder nor a
    // regular file.
    EXPECT_EQ(source_file_problem("/dev/null"), "is not a regular file");
}

} // namespace
} // namespace movara::cli
