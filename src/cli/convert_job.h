#pragma once
// A job for one file of the command line, made the way the program makes a job for
// an added file and gives it the default profile.

#include "base/format.h"
#include "base/job_record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace movara::cli {

// What the prober found in a source file.
struct SourceFacts {
    std::string path;
    int64_t duration_us = 0;
    bool has_audio = false;
    bool has_video = false;
    int32_t width = -1; // -1 without a video stream
    int32_t height = -1;
};

// Why `path` cannot be a source, found before the prober opens it: missing, a folder,
// unreadable or empty. Nothing when it is worth probing.
std::optional<std::string> source_file_problem(const std::string& path);

// A fresh job for the file: no profile yet ("---"), volume untouched.
TTree job_from_source(const SourceFacts& facts, int32_t job_id);

// Copies profile `index` into the job, estimates its size and makes it "Ready". A
// video profile is never given to a file without video: false, the job unchanged.
bool give_profile(const TFormat& profile, int index, TTree& job);

// The name of a profile category as the profile menu shows it.
std::string category_name(int category);

// index, category, name and extension, separated by tabs.
std::string profile_list_line(const TFormat& profile, int index);

} // namespace movara::cli
