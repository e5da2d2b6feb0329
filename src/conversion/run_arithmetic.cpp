/*
 * Works out the figures and texts of the progress window from plain numbers and strings, without
 * any state. ShortenFileText decodes its text to code points, folds folders until the limit is met
 * and encodes the result again; the other functions are single calculations. Where a total or a
 * finished share is missing they return nothing or zero instead of dividing by it.
 */
#include "conversion/run_arithmetic.h"

#include "base/number_text.h"

#include <cstdio>

namespace movara {

namespace {

// The text as code points, so that counting and cutting see characters. Bytes that
// are not valid UTF-8 count as one character each and come back unchanged.
std::u32string decode(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c >= 0x80 && c < 0xC0) {
            extra = 0;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F for two-byte, 0x0F for three-byte
        // and 0x07 for four-byte sequences. For C3 A9 that gives 3, and the next byte makes it (3
        // << 6) | 0x29 = 0xE9.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool valid = i + extra < text.size() + (extra == 0 ? 1 : 0);
        for (int k = 1; valid && k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            valid = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!valid) {
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string encode(const std::u32string& text) {
    std::string out;
    for (const char32_t cp : text) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace

std::string ShortenFileText(int task_number, int task_count, const std::string& output_file) {
    const std::string prefix =
        "Current Clip [" + std::to_string(task_number) + "/" + std::to_string(task_count) + "]: ";
    // Only the file's own part has folders: the "/" of the task counter is not one.
    const std::size_t file_start = prefix.size();
    // The prefix is plain ASCII, so its length in bytes, file_start, is also its length in code
    // points.
    std::u32string text = decode(prefix + output_file);
    const std::u32string marker = U"/..";
    // Each pass folds one more folder, from the file outwards: "/a/b/c/f.mp4" becomes
    // "/a/b/../f.mp4", and the next pass removes the marker and folds b, giving "/a/../f.mp4".
    while (text.size() > kFileTextLimit) {
        // The marker a previous pass left goes, so that the folder before it joins it.
        const std::size_t at = text.find(marker);
        if (at != std::u32string::npos && at >= file_start && at > 2) {
            text.erase(at, marker.size());
        }
        std::size_t last = std::u32string::npos;
        // Testing before the decrement lets the unsigned index stop at file_start without wrapping
        // round.
        for (std::size_t i = text.size(); i-- > file_start;) {
            if (text[i] == U'/' && (i == 0 || text[i - 1] != U'.')) {
                last = i;
                break;
            }
        }
        std::size_t before = std::u32string::npos;
        for (std::size_t i = last == std::u32string::npos ? 0 : last; i-- > file_start;) {
            if (text[i] == U'/' && i + 1 < text.size() && text[i + 1] != U'.') {
                before = i;
                break;
            }
        }
        // Without two usable slashes no folder is left to fold, and the loop would otherwise not
        // end.
        if (last == std::u32string::npos || before == std::u32string::npos) {
            break;
        }
        text.replace(before + 1, last - before - 1, U"..");
    }
    if (text.size() > kFileTextLimit) {
        // The dots come on top of the limit, so a cut text has 65 characters.
        text = text.substr(0, kFileTextLimit) + U"..";
    }
    return encode(text);
}

// 3725999999 us is cut to 3725 seconds and gives "01:02:05".
std::string format_hms(int64_t us) {
    const int64_t seconds = us / 1000000;
    char text[32];
    std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

std::optional<int> task_percent(int64_t current_us, int64_t total_us) {
    if (total_us <= 0) {
        return std::nullopt;
    }
    return static_cast<int>(
        round_half_even(static_cast<double>(current_us) / static_cast<double>(total_us) * 100.0));
}

// Each task owns an equal share of the whole. At 50 % of the second of four tasks (index 1) this
// is 12.5 + 25 = 37.5, rounded to 38. task_count must not be 0.
int overall_percent(int percent, int task_index, int task_count) {
    const double n = task_count;
    return static_cast<int>(round_half_even(percent / n + 100.0 / n * task_index));
}

int overall_percent_of(int64_t percent_sum, int task_count) {
    if (task_count <= 0) {
        return 0;
    }
    // Three tasks at 100, 50 and 0 add up to 150, which gives 50.
    return static_cast<int>(
        round_half_even(static_cast<double>(percent_sum) / static_cast<double>(task_count)));
}

// Assumes the rest goes at the pace so far: 25 of 100 done in 10 s leaves 75 / 25 * 10 = 30 s.
std::optional<int64_t> remaining_us(int done, int maximum, int64_t elapsed_us) {
    if (done == 0) {
        return std::nullopt;
    }
    return round_half_even(static_cast<double>(maximum - done) / done *
                           static_cast<double>(elapsed_us));
}

PreviewRect preview_placement(int bw, int bh, int pw, int ph) {
    if (bw <= 0 || bh <= 0 || pw <= 0 || ph <= 0) {
        return {};
    }
    const double a = static_cast<double>(pw) / bw;
    const double b = static_cast<double>(ph) / bh;
    // The side with the larger ratio fills the box and the other is centred. A 1920 x 1080 picture
    // in a 278 x 210 box has a = 6.91 and b = 5.14, so it takes the full width with an inset of 27
    // and a height of 210 - 54 = 156. Taking the height from the inset keeps both margins equal.
    if (a >= b) {
        const auto inset = static_cast<int>(round_half_even((bh - ph / a) / 2));
        return {0, inset, bw, bh - 2 * inset};
    }
    const auto inset = static_cast<int>(round_half_even((bw - pw / b) / 2));
    return {inset, 0, bw - 2 * inset, bh};
}

} // namespace movara
