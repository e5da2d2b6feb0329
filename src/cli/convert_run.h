#pragma once
// Converting the command line's files with the media layer's prober and an engine per
// file (movara-convert's is a WorkerEngine: each file in a worker process): one after
// another, or up to `jobs` at once, each on a thread of its own with its own prober and
// engine. Only the calling thread writes to the console.

#include "base/format.h"
#include "cli/convert_args.h"
#include "conversion/option_builder.h"
#include "platform/machine.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace movara::media {
class Engine;
class MediaApi;
class Prober;
} // namespace movara::media

namespace movara::cli {

struct Console {
    std::FILE* out = stdout; // one output path per converted file
    std::FILE* err = stderr; // progress and failures
    bool bar = false;        // redraw a bar in place (a terminal) or print plain lines
    int columns = 80;
};

struct RunRequest {
    const TProfileTable* table = nullptr;
    int profile = 0;
    BuilderSettings settings;
    std::vector<std::string> files;
    int jobs = 1;             // files converted at once (automatic_jobs for --jobs auto)
    bool json = false;        // a JSON line per finished file on `out` instead of its path
    bool source_rate = false; // keep each source's frame rate instead of the profile's
    std::optional<SubtitleChoice> subtitles;      // instead of the profile's subtitle choice
    std::optional<SoundTrackChoice> sound_tracks; // which sound tracks; none = the profile's
    // Makes the engine of one file; empty: the media layer's own, in this process.
    std::function<std::unique_ptr<media::Engine>()> make_engine;
};

// Exit statuses of movara-convert.
inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInstallation = 3;
inline constexpr int kExitInterrupted = 130;

// Converts every file of the request; a file that fails is reported on the console
// with its reason and the others go on. Outputs never replace a file: each takes the
// first free name, stepping over names this run gave out and holding the chosen name
// on disk at once, so that another movara-convert writing into the same folder (a
// cluster's shared disk) cannot take it too. Returns kExitOk, kExitSomeFailed or, when
// `interrupted` was raised, kExitInterrupted after stopping the running conversions.
// How many of the request's files to convert at once for --jobs auto: what the
// window's Automatic chooses for the jobs these files make with the request's profile
// on `machine`. A file that cannot be read, or that the profile cannot convert, does
// not count; without any, 1.
int automatic_jobs(media::Prober& prober, const RunRequest& request, const MachineFacts& machine);

int convert_files(media::MediaApi& api, const RunRequest& request, const Console& console,
                  const std::atomic<bool>& interrupted);

} // namespace movara::cli
