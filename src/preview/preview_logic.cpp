/*
 * Stateless conversions between media times, slider steps, pixels and names. SliderValueFor and
 * SeekPositionFor are inverse up to truncation, PlayBarWidth turns a slider value into pixels, and
 * EnablingFor turns an event into a set of control changes for the view to apply. The slider
 * functions answer 0 for a range of zero or less instead of dividing by it.
 */
#include "preview/preview_logic.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <iterator>

namespace movara {

std::string FormatPlayTime(int64_t t) {
    const int64_t hours = t / 3600000000;
    const int64_t minutes = (t / 60000000) % 60;
    const int64_t seconds = (t / 1000000) % 60;
    const int64_t millis = (t % 1000000) * 1000 / 1000000;
    char text[48];
    std::snprintf(text, sizeof text, "%.2" PRId64 ":%.2" PRId64 ":%.2" PRId64 ".%.3" PRId64, hours,
                  minutes, seconds, millis);
    return text;
}

// The initialisers are positional, in the member order of PreviewEnabling (play, pause, stop,
// snapshot, slider, slider_value, volume), so a reordered struct would change these rows.
PreviewEnabling EnablingFor(PreviewMoment moment) {
    switch (moment) {
    case PreviewMoment::ProgramStart:
        return {false, false, false, false, false, std::nullopt, false};
    case PreviewMoment::NewFile:
        return {true, false, false, false, std::nullopt, std::nullopt, std::nullopt};
    case PreviewMoment::NothingSelected:
        return {false, false, false, false, false, 0, false};
    case PreviewMoment::FileOpen:
        return {true, false, false, false, true, 0, true};
    case PreviewMoment::PlayPressed:
        return {false, true, true, true, true, std::nullopt, std::nullopt};
    case PreviewMoment::Paused:
        return {true, false, true, true, std::nullopt, std::nullopt, std::nullopt};
    case PreviewMoment::Stopped:
        return {true, false, false, false, false, 0, std::nullopt};
    case PreviewMoment::ResumedAfterDrag:
        return {false, true, true, true, std::nullopt, std::nullopt, std::nullopt};
    }
    return {};
}

int SliderValueFor(int64_t position_us, int64_t duration_us, int max) {
    if (duration_us <= 0 || max <= 0) {
        return 0;
    }
    const int64_t value = max * position_us / duration_us;
    return static_cast<int>(std::clamp<int64_t>(value, 0, max));
}

// Slider step 146 of 270 in 120 s seeks to 64888888 us. Both directions truncate, so
// SliderValueFor gives 145 for that time, one step lower.
int64_t SeekPositionFor(int value, int64_t duration_us, int max) {
    return max > 0 ? duration_us * value / max : 0;
}

int PlayBarWidth(int value, int max) {
    if (max <= 0) {
        return 0;
    }
    // v - 297 v / (10 max) as one fraction of whole numbers, so that halves are exact.
    const int64_t numerator = int64_t{value} * (int64_t{10} * max - 297);
    const int64_t denominator = int64_t{10} * max;
    int64_t whole = numerator / denominator;
    int64_t rest = numerator % denominator;
    // Division truncates towards zero, and a max below 30 makes the numerator negative. This turns
    // the quotient into a floor so that the rounding below sees a rest in 0..denominator.
    if (rest < 0) {
        rest += denominator;
        whole -= 1;
    }
    // With max 270, value 50 is exactly 44.5 and stays 44, while 150 is 133.5 and becomes 134.
    if (2 * rest > denominator || (2 * rest == denominator && whole % 2 != 0)) {
        whole += 1;
    }
    return static_cast<int>(std::max<int64_t>(whole, 0));
}

std::string SnapshotExtension(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kSnapshotExtensions))) {
        index = 0;
    }
    return kSnapshotExtensions[index];
}

std::string SnapshotFileName(const std::string& folder, const std::string& played_file,
                             int64_t count, int format_index) {
    std::string name = folder;
    if (name.empty() || name.back() != '/') {
        name += '/';
    }
    name += std::filesystem::path(played_file).stem().string();
    name += '_' + std::to_string(count + 1) + SnapshotExtension(format_index);
    return name;
}

} // namespace movara
