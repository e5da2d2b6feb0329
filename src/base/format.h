#pragma once
// One output profile of the catalogue, and the table every part of the program
// addresses profiles through.

#include "base/output_settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace movara {

// Field order and meaning follow format.dat; a fresh entry is all zeros and empty texts.
// The settings it gives a job (Width to Formate) are its OutputSettings.
struct TFormat : OutputSettings {
    int32_t Id = 0;
    std::string OutputExt;   // with the dot: ".mp4", ".rm10"
    std::string ProfileKind; // "mpg1", "mpg2", "PS3 " (trailing blank is significant)
    std::string IconName;    // picture shown beside the profile in the profile menu
    int32_t Category = 0;    // 1..4 after renumbering
    std::string Name;
    std::string Description;
    std::string SizeList; // the lists use the list syntax of list_syntax.h
    std::string FrameRateList;
    std::string VideoBitrateList;
    std::string AudioBitrateList;
    std::string SampleRateList;
    std::string ChannelList;
    std::string AudioEncoderList; // empty until first shown, then "Default"
    std::string VideoEncoderList;
    // The H.264 profile and level the device plays, "Baseline 3.0"; empty = no
    // constraint. A field of Movara's own in format.dat (<H264ProfileLevel>).
    std::string H264ProfileLevel;

    // Width 0 marks an audio-only profile.
    bool is_audio_only() const { return Width == 0; }
};

using TProfileTable = std::vector<TFormat>;

} // namespace movara
