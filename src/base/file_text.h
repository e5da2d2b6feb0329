#pragma once
// Whole files read and replaced as one piece: the settings files and the job list copy.
// A replacement goes to a temporary file in the same folder, is flushed to the disk and
// renamed over the original, so a crash or a power cut leaves either the old or the
// new file, never half of one.

#include <cstddef>
#include <limits>
#include <string>

namespace movara {

enum class ReadStatus { Ok, Missing, Failed };

// Reads the file into `content` (cleared first), at most `max_bytes` of it: a larger
// file reads as its first `max_bytes`. Missing = no such file; Failed = it exists but
// could not be read (what was read so far stays in `content`).
ReadStatus read_file_text(const std::string& path, std::string& content,
                          std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

// What replacing a file does with a symbolic link at its name.
enum class FinalLink {
    Follow,  // the file the link names is replaced (a user's linked settings file)
    Replace, // the link itself is replaced by the file, and what it named is left alone
             // (a state file: a link planted there leads nowhere); a new file is 0600
};

// Writes `content` beside `path` and renames it over `path`. Keeps the permissions of an
// existing file. False, with the original untouched, when any step fails.
bool replace_file(const std::string& path, const std::string& content,
                  FinalLink link = FinalLink::Follow);

} // namespace movara
