#pragma once
// The command line of movara-convert.

#include "base/output_settings.h"

#include <optional>
#include <string>
#include <vector>

namespace movara::cli {

enum class Command { Help, ListProfiles, Convert };

// The most files --jobs converts at once: each conversion already keeps several
// threads busy, and a number beyond this is a typing error rather than a plan.
inline constexpr int kMaxJobs = 64;
// --jobs auto: as many as the program's Automatic choice says (automatic_jobs).
inline constexpr int kAutomaticJobs = 0;

// --subtitles: what becomes of each file's subtitle tracks.
struct SubtitleChoice {
    bool keep = false; // "copy": into containers that take them
    int burn = 0;      // "burn:N": track N drawn into the picture; 0 = none

    bool operator==(const SubtitleChoice&) const = default;
};

// The highest track "burn:N" takes: beyond it is a typing error.
inline constexpr int kMaxSubtitleTrack = 99;

struct ConvertArgs {
    Command command = Command::Help;
    int profile = -1;
    std::optional<std::string> output_dir; // --output-dir wins over Setup.ini
    bool json = false;                     // --json: one JSON object per finished file
    int jobs = 1;             // --jobs N: files converted at once; kAutomaticJobs for --jobs auto
    bool source_rate = false; // --rate source: the source's frame rate
    std::optional<SubtitleChoice> subtitles; // --subtitles; unset = the profile's choice
    // --audio default|all: which sound tracks; none = the profile's choice.
    std::optional<SoundTrackChoice> sound_tracks;
    std::vector<std::string> files;
};

struct ArgsResult {
    std::optional<ConvertArgs> args;
    std::string error; // why the command line was refused, when args is empty
};

// argv without the program name. Options may come before, between or after the files;
// "--" ends the options so that a file may begin with "-".
ArgsResult parse_convert_args(const std::vector<std::string>& argv);

std::string usage_text();

} // namespace movara::cli
