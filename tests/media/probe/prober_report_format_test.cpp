/*
 * Checks the helpers that turn raw numbers into the text of a media report: sizes, times, bit
 * rates, frame rates and whole lines. The table tests stream the input into the assertion, so a
 * failure names its row. Their rows sit around the edges, where a unit, a rounding rule or a
 * fallback text changes.
 */
#include "media/probe/report_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace movara::media {
namespace {

constexpr int64_t kKiB = 1024;
constexpr int64_t kMiB = 1024 * kKiB;
constexpr int64_t kGiB = 1024 * kMiB;

// The unit is chosen on the exact byte count, before rounding: 1024 stays in Byte and 1025 becomes
// 1.00 KB. GB is the last unit, even for 2048 of them.
TEST(ReportFormat, FileSizeSwitchesUnitJustAboveEachPowerOf1024) {
    const struct {
        int64_t bytes;
        const char* text;
    } rows[] = {
        {0, "0 Byte"},
        {1, "1 Byte"},
        {512, "512 Byte"},
        {1024, "1024 Byte"},
        {1025, "1.00 KB"},
        {1536, "1.50 KB"},
        {470015, "459.00 KB"},
        {kMiB - 1, "1024.00 KB"}, // rounds up without switching unit
        {kMiB, "1024.00 KB"},
        {kMiB + 1, "1.00 MB"},
        {12939428, "12.34 MB"},
        {kGiB, "1024.00 MB"},
        {kGiB + 1, "1.00 GB"},
        {5 * kGiB + kGiB / 4, "5.25 GB"},
        {2048 * kGiB, "2048.00 GB"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(file_size_text(row.bytes), row.text) << row.bytes;
    }
}

// The sign goes before the whole clock and the rest is cut toward zero. The smallest int64_t has
// no positive counterpart, so plainly negating it would overflow.
TEST(ReportFormat, ClockTextTruncatesToMillisecondsAndDoesNotWrapHours) {
    const struct {
        int64_t time_us;
        const char* text;
    } rows[] = {
        {0, "00:00:00.000"},
        {999, "00:00:00.000"},
        {1000, "00:00:00.001"},
        {2'000'000, "00:00:02.000"},
        {2'068'733, "00:00:02.068"},
        {62'500'000, "00:01:02.500"},
        {3'599'999'999, "00:59:59.999"},
        {3'600'000'000, "01:00:00.000"},
        {25 * 3'600'000'000LL, "25:00:00.000"},
        {100 * 3'600'000'000LL + 61'001'000, "100:01:01.001"},
        {-25'057, "-00:00:00.025"},
        {-3'661'000'000, "-01:01:01.000"},
        {std::numeric_limits<int64_t>::min(), "-2562047788:00:54.775"},
        {std::numeric_limits<int64_t>::max(), "2562047788:00:54.775"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(clock_text(row.time_us), row.text) << row.time_us;
    }
}

// Zero and negative rates count as unknown, while 999 b/s is known and cut to 0 kb/s.
TEST(ReportFormat, KilobitRateIsTruncatedOrNotAvailable) {
    const struct {
        int64_t bitrate_bps;
        const char* text;
    } rows[] = {
        {128000, "128 kb/s"}, {127887, "127 kb/s"},
        {1000, "1 kb/s"},     {999, "0 kb/s"},
        {1, "0 kb/s"},        {0, "N/A"},
        {-1, "N/A"},          {5'000'000'000LL, "5000000 kb/s"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(kilobit_rate_text(row.bitrate_bps), row.text) << row.bitrate_bps;
    }
}

// This one rounds: 24000/1001 is 23.976 and gives 23.98. A zero or negative term gives empty text,
// even -1/-1.
TEST(ReportFormat, FrameRateHasAtMostTwoDecimalsWithoutTrailingZeros) {
    const struct {
        int num;
        int den;
        const char* text;
    } rows[] = {
        {30000, 1001, "29.97"},
        {25, 1, "25"},
        {24000, 1001, "23.98"},
        {60000, 1001, "59.94"},
        {50, 2, "25"},
        {1, 2, "0.5"},
        {1, 3, "0.33"},
        {100, 1, "100"},
        {0, 0, ""},
        {25, 0, ""},
        {0, 1, ""},
        {-1, -1, ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(frame_rate_text(row.num, row.den), row.text) << row.num << "/" << row.den;
    }
}

TEST(ReportFormat, LinesEndInCarriageReturnLineFeed) {
    EXPECT_EQ(report_line("Bit Rate: ", "N/A"), "Bit Rate: N/A\r\n");
    EXPECT_EQ(report_line("Format Name: ", ""), "Format Name: \r\n");
}

} // namespace
} // namespace movara::media
