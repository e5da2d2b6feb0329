#pragma once
// The JSON lines of movara-convert --json: one object per finished file, on one line,
// for scripts that collect the results of many runs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace movara::cli {

// `text` as a JSON string, quotes included. UTF-8 passes as it is; quotes, backslashes
// and control characters are escaped; a byte that is not part of valid UTF-8 (file
// names need not be) becomes U+FFFD, so that the line stays valid JSON.
std::string json_string(std::string_view text);

// One track of a written file.
struct TrackReport {
    std::string kind;     // "video", "audio" or "subtitle"
    std::string codec;    // "h264"
    std::string language; // "eng"; empty when untagged
    bool is_default = false;
    bool forced = false; // shown by players unasked: a film's lines in a foreign tongue
};

// What became of one file.
struct FileReport {
    std::string input;                 // as given on the command line
    std::optional<std::string> output; // the written file; none when nothing was kept
    std::string profile;               // the profile's name
    double seconds = 0;                // from taking the file up to its end
    std::string result;                // "converted", "failed" or "interrupted"
    std::optional<std::string> reason; // why it failed, or a warning about the output
    std::vector<TrackReport> tracks;   // of the written file, in its order
};

// {"input":...,"output":...,"profile":...,"seconds":...,"result":...,"reason":...,
// "tracks":[{"kind":...,"codec":...,"language":...,"default":...,"forced":...},...]}
// without a line
// ending; an absent output, reason or language is null.
std::string report_json(const FileReport& report);

} // namespace movara::cli
