#pragma once
// What movara-convert checks of a file before it makes a job for it (the job itself is
// made by jobs/new_job.h and given its profile by give_profile), and its profile list.

#include "base/format.h"

#include <optional>
#include <string>

namespace movara::cli {

// Why `path` cannot be a source, found before the prober opens it: missing, a folder,
// unreadable or empty. Nothing when it is worth probing.
std::optional<std::string> source_file_problem(const std::string& path);

// index, category, name and extension, separated by tabs.
std::string profile_list_line(const TFormat& profile, int index);

} // namespace movara::cli
