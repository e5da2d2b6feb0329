#pragma once
// The texts of the prober's report. The job list and the information dialog cut
// values out of these lines by position, so the formats are fixed: the decimal point
// is always "." whatever the locale, and every line ends in CR LF.

#include <cstdint>
#include <string>

namespace movara::media {

// "%d Byte" up to 1024 bytes, then "%.2f KB" up to 1 MiB, "%.2f MB" up to 1 GiB and
// "%.2f GB" above, in powers of 1024: 1024 -> "1024 Byte", 1025 -> "1.00 KB".
std::string file_size_text(int64_t bytes);

// "%.2d:%.2d:%.2d.%.3d": hours (not wrapped at 24), minutes, seconds and milliseconds,
// truncated toward zero like the player's time texts. A negative time gets a leading
// "-" before the same text of its magnitude.
std::string clock_text(int64_t time_us);

// "128 kb/s" (bit/s divided by 1000, truncated), or "N/A" when not positive.
std::string kilobit_rate_text(int64_t bitrate_bps);

// A frame rate with at most two decimals and no trailing zeros: 30000/1001 -> "29.97",
// 25/1 -> "25". Empty when the fraction is not a positive rate.
std::string frame_rate_text(int num, int den);

// One report line: `label` (which carries its own ": "), `value`, CR LF.
std::string report_line(const std::string& label, const std::string& value);

} // namespace movara::media
