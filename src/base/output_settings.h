#pragma once
// The output settings a profile gives a job: the profile, the job record and the
// settings dialog's snapshot all hold them as this one struct, so they are copied as
// one piece and a new setting cannot be forgotten in one of the copies.

#include "base/ascii_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace movara {

// Which of its source's sound tracks a job writes: the default one, or every one
// into a container that holds several (sound_tracks.h says which do).
enum class SoundTrackChoice : int32_t { Default, All };

// "Default" and "All": the setting's text in the settings dialog, the job list copy
// and User.ini.
constexpr std::string_view sound_tracks_text(SoundTrackChoice choice) {
    return choice == SoundTrackChoice::All ? "All" : "Default";
}

// The choice a text names, without regard to case; nothing for any other text.
constexpr std::optional<SoundTrackChoice> sound_tracks_named(std::string_view text) {
    for (const auto choice : {SoundTrackChoice::Default, SoundTrackChoice::All}) {
        if (same_text_ignoring_case(text, sound_tracks_text(choice))) {
            return choice;
        }
    }
    return std::nullopt;
}
inline constexpr int32_t kSubtitlesNone = 0;
inline constexpr int32_t kSubtitlesKeep = 1;

// A fresh value is all zeros and empty texts.
struct OutputSettings {
    int32_t Width = 0; // output picture size; 0 x 0 = audio only
    int32_t Height = 0;
    int64_t VideoBitrate = 0; // bit/s
    double FrameRate = 0;     // frames per second; in a job, 0 = keep the source's
    int64_t SampleRate = 0;   // Hz
    int64_t AudioBitrate = 0; // bit/s
    int32_t Channels = 0;
    int32_t Interpolation = 0; // kept with the job and user profiles; no conversion use
    int32_t ResizeStyle = 0;
    int32_t Zoom = 0;
    std::string AudioEncoder; // "Default" or empty = the container's default
    std::string VideoEncoder;
    int32_t Norm = 0; // TV norm selector 0, 1 or 2; no effect on the conversion
    int32_t Formate = 0;
    SoundTrackChoice SoundTracks = SoundTrackChoice::Default; // ours; format.dat has none
    // The source's subtitle tracks: kSubtitlesKeep writes them into containers that
    // take them; anything else (0, and -1 from files of older versions) leaves them out.
    int32_t Subtitles = 0;
    // The subtitle track (1 = the first) drawn into the picture; 0 or less: none.
    int32_t BurnSubtitles = 0;

    OutputSettings& output_settings() { return *this; }
    const OutputSettings& output_settings() const { return *this; }

    bool operator==(const OutputSettings&) const = default;
};

} // namespace movara
