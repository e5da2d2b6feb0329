#include "media/engine/encoder_presets.h"

#include <array>
#include <string_view>

namespace movara::media {

namespace {

// x264 and x265 share these names, fastest first.
constexpr std::array<std::string_view, 10> kX26xPresets = {
    "ultrafast", "superfast", "veryfast", "faster",   "fast",
    "medium",    "slow",      "slower",   "veryslow", "placebo"};

bool is_x26x_preset(std::string_view name) {
    for (std::string_view preset : kX26xPresets) {
        if (name == preset) {
            return true;
        }
    }
    return false;
}

// The preset name without the "<encoder>-" in front of it; as it is when the name
// has no such prefix.
std::string bare_name(const std::string& encoder, const std::string& preset) {
    const std::string prefix = encoder + "-";
    return preset.rfind(prefix, 0) == 0 ? preset.substr(prefix.size()) : preset;
}

// x264's own default: a comparison with the ffmpeg command without a preset then
// compares like with like.
std::optional<EncoderOptionList> x264_preset(const std::string& bare) {
    if (bare == "default") {
        return EncoderOptionList{{"preset", "medium"}};
    }
    if (is_x26x_preset(bare)) {
        return EncoderOptionList{{"preset", bare}};
    }
    return std::nullopt;
}

// x265's own default "medium" is tuned for archives; "faster" searches less and
// converts 1080p on two cores at a practical speed, and at the profiles' fixed bit
// rates the slower presets buy little. x265 writes its banner and statistics to the
// terminal by itself: only its errors are wanted there.
std::optional<EncoderOptionList> x265_preset(const std::string& bare) {
    const std::string name = bare == "default" ? "faster" : bare;
    if (!is_x26x_preset(name)) {
        return std::nullopt;
    }
    return EncoderOptionList{{"preset", name}, {"x265-params", "log-level=error"}};
}

// SVT-AV1 presets run from 0 (slowest) to 13; 10 keeps 1080p practical on two
// cores.
std::optional<EncoderOptionList> svtav1_preset(const std::string& bare) {
    if (bare == "default") {
        return EncoderOptionList{{"preset", "10"}};
    }
    if (!bare.empty() && bare.size() <= 2 &&
        bare.find_first_not_of("0123456789") == std::string::npos && std::stoi(bare) <= 13) {
        return EncoderOptionList{{"preset", bare}};
    }
    return std::nullopt;
}

// libvpx's defaults (deadline "good", cpu-used 1, row multithreading off) are for
// archives. cpu-used 4 (of the good mode's 0 to 5) searches much less, and row-mt
// lets both cores work on every picture.
std::optional<EncoderOptionList> vp9_preset(const std::string& bare) {
    if (bare == "default") {
        return EncoderOptionList{{"deadline", "good"}, {"cpu-used", "4"}, {"row-mt", "1"}};
    }
    return std::nullopt;
}

} // namespace

std::optional<EncoderOptionList> encoder_preset_options(const std::string& encoder,
                                                        const std::string& preset) {
    const std::string bare = bare_name(encoder, preset);
    if (encoder == "libx264") {
        return x264_preset(bare);
    }
    if (encoder == "libx265") {
        return x265_preset(bare);
    }
    if (encoder == "libsvtav1") {
        return svtav1_preset(bare);
    }
    if (encoder == "libvpx-vp9") {
        return vp9_preset(bare);
    }
    return std::nullopt;
}

} // namespace movara::media
