// movara-convert --jobs auto: the window's Automatic choice for the jobs the files make
// with the profile, read from the files themselves.

#include "cli/convert_run.h"

#include "core/job_list_fixture.h"
#include "media/prober.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace movara::cli {
namespace {

TEST(AutomaticJobs, ChoosesForWhatTheProfileMakesOfTheFiles) {
    const TProfileTable table = test::small_profile_table();
    const auto prober = test::make_prober();
    ASSERT_NE(prober, nullptr);
    const std::vector<std::string> clips = {
        test::fixture("clip_640x360.mp4").string(), test::fixture("clip_ntsc.avi").string(),
        test::fixture("clip_4s.mp4").string(), test::fixture("clip_bframes.mp4").string(),
        test::fixture("tone.mp3").string()};
    const struct Row {
        const char* name;
        int profile;
        std::vector<std::string> files;
        int cores;
        int expected;
    } rows[] = {
        // Video with a one-thread encoder: three to two cores.
        {"video on 2 cores", 0, clips, 2, 3},
        {"video on 1 core", 0, clips, 1, 2},
        // The sound-only file cannot become video and does not count.
        {"video, only the sound file", 0, {clips[4]}, 15, 1},
        // Sound only: light, every file at once.
        {"sound on 2 cores", 1, clips, 2, 4},
        {"nothing readable", 0, {"/no/such/file.mp4", "/"}, 15, 1},
    };
    for (const Row& row : rows) {
        RunRequest request;
        request.table = &table;
        request.profile = row.profile;
        request.files = row.files;
        request.settings.output_dir = "/tmp/";
        EXPECT_EQ(automatic_jobs(*prober, request, {row.cores, 16LL << 30}), row.expected)
            << row.name;
    }
}

} // namespace
} // namespace movara::cli
