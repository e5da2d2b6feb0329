#pragma once
// Turns one job record into what the engine is given for it: the input options of its
// source file, the output options and the output file name. Pure functions of the job
// and the settings below; the only change made to the job is the normalisation of its
// encoder names ("Default" becomes empty, then lower case).

#include "base/job_record.h"
#include "effects/frame_effects.h"
#include "media/task_options.h"

#include <functional>
#include <optional>
#include <string>

namespace movara {

// The kind tag of profiles meant for web pages: their MP4 output carries its index at
// the front ("movflags=+faststart"), so that playback starts while the file loads.
inline constexpr const char* kWebKind = "web";

// The clip cutting preference: "Accuracy" decodes from the start and skips exactly,
// "Speed" seeks the input directly to the clip start.
enum class ClipMode { Accuracy, Speed };

struct BuilderSettings {
    std::string output_dir; // the user's output folder; "/" is appended when missing
    std::string merge_dir;  // the folder merge jobs write their parts to (merge_temp_folder)
    ClipMode clip_mode = ClipMode::Accuracy;
    bool join = false;       // the run's join flag: on for good after the first join step
    bool join_phase = false; // a join step is being built
};

// Whether a file of that name exists; injected so the free name can be found without
// touching the disk.
using FileExistsFn = std::function<bool(const std::string& path)>;

// The real file system.
bool file_exists_on_disk(const std::string& path);

media::InputOptions build_input_options(const TTree& job, const BuilderSettings& settings);

// Nothing for a job that is not convertible (is_convertible). Writes the
// normalised encoder names back into `job`.
std::optional<media::OutputOptions>
build_output_options(TTree& job, const BuilderSettings& settings,
                     const FileExistsFn& exists = file_exists_on_disk);

// The effect fields of the job that its frame hook applies: the rectangle or the whole
// frame and the twelve levels. The conversion takes this copy when it queues the job.
media::FrameEffectSettings effect_settings_of(const TTree& job);

// folder + base + "_(new)" + ext, or "_(new_N)" with the smallest N from 1 for which no
// file exists. `folder` must end with "/".
std::string free_output_name(const std::string& folder, const std::string& base,
                             const std::string& ext, const FileExistsFn& exists);

// Maps of the job's encoder names onto the engine's encoders; a name not in the table
// is passed on as it is.
std::string video_codec_for(const std::string& video_encoder);
std::string audio_codec_for(const std::string& audio_encoder);

} // namespace movara
