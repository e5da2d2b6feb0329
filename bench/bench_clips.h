#pragma once
// What the job-list benchmarks share: a clock in seconds, running a command with its
// output thrown away, and a folder of many copies of one short clip made by the ffmpeg
// command.

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a command with its output thrown away; its exit status (127: not started).
inline int run_quietly(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return 127;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// `count` one-second 320x240 clips with sound in `folder`, named "clip_" and the index
// with `digits` digits: the first made with the ffmpeg command, the others copies of
// it. Files already there are kept, so a second run starts at once.
inline bool make_clip_copies(const std::filesystem::path& folder, int count, int digits) {
    namespace fs = std::filesystem;
    auto name_of = [digits](int i) {
        char name[32];
        std::snprintf(name, sizeof name, "clip_%0*d.mp4", digits, i);
        return std::string(name);
    };
    fs::create_directories(folder);
    const fs::path first = folder / name_of(0);
    if (!fs::exists(first)) {
        const fs::path part = folder / "clip.part.mp4";
        if (run_quietly({"ffmpeg",
                         "-nostdin",
                         "-y",
                         "-f",
                         "lavfi",
                         "-i",
                         "testsrc2=size=320x240:rate=25:duration=1",
                         "-f",
                         "lavfi",
                         "-i",
                         "sine=frequency=440:sample_rate=44100:duration=1",
                         "-c:v",
                         "libx264",
                         "-preset",
                         "ultrafast",
                         "-pix_fmt",
                         "yuv420p",
                         "-c:a",
                         "aac",
                         "-shortest",
                         part.string()}) != 0) {
            return false;
        }
        fs::rename(part, first);
    }
    for (int i = 1; i < count; ++i) {
        if (!fs::exists(folder / name_of(i))) {
            fs::copy_file(first, folder / name_of(i));
        }
    }
    return true;
}

} // namespace bench
