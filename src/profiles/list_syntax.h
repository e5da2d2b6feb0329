#pragma once
// The lists of a profile (sizes, frame rates, bit rates, sample rates, channels,
// encoders) are single texts of comma-separated items. This splits them and generates
// the item texts that a job's values are matched against.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace movara {

// Items of a list text:
// - blanks and control characters (codes 1 to 32) before the first item are skipped;
// - an item that starts with '"' ends at the next single '"'; '""' inside it is one '"';
// - any other item runs up to the next comma or the end, blanks included;
// - after an item, blanks and control characters are skipped, then a comma and the blanks
//   after it; a comma that ends the text adds one empty item.
std::vector<std::string> split_list(std::string_view text);

// Index of the first item equal to `item` without regard to (ASCII) case, or -1.
int find_list_item(const std::vector<std::string>& items, std::string_view item);

// The frame-rate item of a job that keeps the source's rate (frame rate 0).
inline constexpr std::string_view kSameAsSource = "Same as source";

// The item texts generated from a job's values.
std::string size_item(int64_t width, int64_t height);  // "320*240"
std::string video_bitrate_item(int64_t bitrate_bps);   // bit/s div 1000: "768 kbps"
std::string audio_bitrate_item(int64_t bitrate_bps);   // bit/s / 1000: "128 kbps", "7.95 kbps"
std::string frame_rate_item(double frames_per_second); // "29.97 fps"
std::string sample_rate_item(int64_t sample_rate_hz);  // "44100 Hz"
std::string channels_item(int64_t channels);           // "2 Channels Stereo", "4"
std::string encoder_item(std::string_view encoder);    // the name, or "Default" for none
// The item of `list` that shows a job's frame rate: kSameAsSource for 0 where the list
// offers it, else frame_rate_item().
std::string frame_rate_choice(double frames_per_second, const std::string& list);

} // namespace movara
