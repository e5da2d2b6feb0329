/*
 * Turns sizes, times and rates into the texts of the prober's report, with no state kept between
 * calls. Decimals go through one helper that ignores the locale and rounds, while clock times and
 * bit rates use integer division and truncate.
 */
#include "media/probe/report_format.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>

namespace movara::media {

namespace {

// Fixed notation without consulting the locale: std::to_chars never writes ",".
std::string fixed_text(double value, int decimals) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // std::to_chars() writes no terminating zero, so the end comes from its result.
    return std::string(buffer, result.ptr);
}

} // namespace

std::string file_size_text(int64_t bytes) {
    constexpr int64_t kKiB = 1024;
    constexpr int64_t kMiB = kKiB * 1024;
    constexpr int64_t kGiB = kMiB * 1024;
    // The limits are inclusive, so exactly 1048576 bytes read "1024.00 KB" and one byte more
    // starts the MB range.
    if (bytes <= kKiB) {
        return std::to_string(bytes) + " Byte";
    }
    const auto size = static_cast<double>(bytes);
    if (bytes <= kMiB) {
        return fixed_text(size / kKiB, 2) + " KB";
    }
    if (bytes <= kGiB) {
        return fixed_text(size / kMiB, 2) + " MB";
    }
    return fixed_text(size / kGiB, 2) + " GB";
}

std::string clock_text(int64_t time_us) {
    // Work on the magnitude as unsigned so that INT64_MIN has one too.
    const bool negative = time_us < 0;
    const uint64_t t =
        negative ? 0 - static_cast<uint64_t>(time_us) : static_cast<uint64_t>(time_us);
    // For 3723004000 the parts are 1, 2, 3 and 4, giving "01:02:03.004".
    const uint64_t hours = t / 3'600'000'000;
    const uint64_t minutes = t / 60'000'000 % 60;
    const uint64_t seconds = t / 1'000'000 % 60;
    const uint64_t millis = t % 1'000'000 / 1000;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%.2" PRIu64 ":%.2" PRIu64 ":%.2" PRIu64 ".%.3" PRIu64,
                  negative ? "-" : "", hours, minutes, seconds, millis);
    return buffer;
}

std::string kilobit_rate_text(int64_t bitrate_bps) {
    if (bitrate_bps <= 0) {
        return "N/A";
    }
    return std::to_string(bitrate_bps / 1000) + " kb/s";
}

std::string frame_rate_text(int num, int den) {
    if (num <= 0 || den <= 0) {
        return {};
    }
    std::string text = fixed_text(static_cast<double>(num) / den, 2);
    // The two decimals ensure a point that stops the loop before the whole digits: "30.00" becomes
    // "30." and then "30".
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

std::string report_line(const std::string& label, const std::string& value) {
    return label + value + "\r\n";
}

} // namespace movara::media
