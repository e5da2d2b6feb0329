#pragma once
// The job record: what the prober found, the settings taken from the profile and
// adjusted by the user, the editing tools' settings and the six column texts.
// It is the whole contract between the job list, the profile code, the editors and
// the conversion: the option builder reads nothing else.

#include "base/output_settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace movara {

// Where a job stands. The column "States" shows it through job_state_text.
enum class JobState {
    Blank,      // "": member and detail nodes
    NoProfile,  // "---": a job no profile was given yet
    Ready,      // "Ready"
    Waiting,    // "Waiting": a merge job's parts are done, its join is not
    Converting, // "Converting"
    Done,       // "Done"
};

constexpr std::string_view job_state_text(JobState state) {
    switch (state) {
    case JobState::Blank:
        return "";
    case JobState::NoProfile:
        return "---";
    case JobState::Ready:
        return "Ready";
    case JobState::Waiting:
        return "Waiting";
    case JobState::Converting:
        return "Converting";
    case JobState::Done:
        return "Done";
    }
    return "";
}

// One sound track of a source as the prober found it.
struct SourceSoundTrack {
    std::string language; // "eng"; empty when untagged
    std::string codec;    // "aac"
    int32_t channels = 0; // 0 when unknown
    bool is_default = false;

    bool operator==(const SourceSoundTrack&) const = default;
};

// What ProfileName and EstimatedSizeText say while no profile is applied.
inline constexpr const char* kNoProfileText = "---";

// All texts are UTF-8. A fresh record is all zeros and empty texts. The settings a
// profile gives it (Width to Formate, but AspectRatio and AudioVolume) are its
// OutputSettings.
struct TTree : OutputSettings {
    std::string SourceFile;  // full path; a merge job's typed name; empty in detail nodes
    std::string DisplayName; // column "File Name"; a detail node's caption
    int32_t JobId = 0;       // 0 in detail nodes
    std::string DurationText;
    std::string SizeText;
    std::string ProfileName;          // "---" while no profile is applied
    std::string EstimatedSizeText;    // "12.34 MB" or "---"
    JobState State = JobState::Blank; // shown as StateText()
    std::string OutputBase;           // its file-name part without extension names the output
    int64_t Duration = 0;             // microseconds
    int32_t ProfileIndex = 0;         // -1 = no profile
    bool HasAudio = false;
    bool HasVideo = false;
    int32_t SourceWidth = 0;
    int32_t SourceHeight = 0;
    // The shape of one source pixel, width over height (64:45 = 1.4222 for a 16:9 PAL
    // DVD); the picture is shown SourceWidth * SourceSampleAspect wide. 1 = square.
    double SourceSampleAspect = 1;
    std::vector<SourceSoundTrack> SourceSoundTracks; // in file order
    std::string ProfileKind;
    std::string OutputExt;
    std::string AspectRatio;      // "Auto" or empty = automatic
    int32_t AudioVolume = 0;      // -1 = leave the source volume unchanged; 256 = unchanged factor
    std::string H264ProfileLevel; // from the profile: "Baseline 3.0"; empty = no constraint

    bool HasEffect = false;
    bool EffectWholeFrame = false;
    double EffectScaleX = 0;
    double EffectScaleY = 0;
    int32_t EffectLeft = 0;
    int32_t EffectTop = 0;
    int32_t EffectRight = 0;
    int32_t EffectBottom = 0;
    int32_t EffectViewLeft = 0;
    int32_t EffectViewTop = 0;
    int32_t EffectViewRight = 0;
    int32_t EffectViewBottom = 0;
    int32_t Brightness = 0;
    int32_t Mosaic = 0;
    int32_t Contrast = 0;
    int32_t Saturation = 0;
    int32_t Blur = 0;
    int32_t Sharpen = 0;
    int32_t Emboss = 0;
    int32_t Noise = 0;
    int32_t OldFilm = 0;
    int32_t Red = 0;
    int32_t Green = 0;
    int32_t Blue = 0;

    bool IsMerge = false;

    bool HasClip = false;
    int64_t ClipStart = 0; // microseconds from the start of the file
    int64_t ClipEnd = 0;

    bool HasCrop = false;
    int32_t CropLastLeft = 0; // frame pixels; note the order left, right, top, bottom
    int32_t CropLastRight = 0;
    int32_t CropLastTop = 0;
    int32_t CropLastBottom = 0;
    int32_t CropViewLeft = 0; // preview coordinates, same order
    int32_t CropViewRight = 0;
    int32_t CropViewTop = 0;
    int32_t CropViewBottom = 0;
    double CropScaleX = 0;
    double CropScaleY = 0;
    int32_t CropLeft = 0; // source pixels: x of the left edge, x of the right edge,
    int32_t CropRight = 0;
    int32_t CropTop = 0; // y of the top edge, y of the bottom edge
    int32_t CropBottom = 0;

    // The text of the column "States".
    std::string_view StateText() const { return job_state_text(State); }

    bool operator==(const TTree&) const = default;
};

// Whether a job goes into a run: it has a profile and is not done yet.
inline bool is_convertible(const TTree& job) {
    return job.ProfileName != kNoProfileText && job.State != JobState::Done;
}

} // namespace movara
