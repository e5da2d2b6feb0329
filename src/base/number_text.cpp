/*
 * Converts numbers to plain decimal text and back; the parsers take the input as a whole or return
 * an empty optional.
 */
#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace movara {

std::string real_text(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string text = buffer;
    // An 'e' shows that %.15g chose an exponent: 1e15 gives "1e+15" here and ends up as
    // "1000000000000000" below.
    if (text.find('e') == std::string::npos) {
        return text;
    }
    // Very large or very small values: fall back to fixed notation without trailing zeros.
    std::snprintf(buffer, sizeof buffer, "%.15f", value);
    text = buffer;
    // Zeros go only when there is a point, which also stops the loop before the zeros of the whole
    // part.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') {
            text.pop_back();
        }
        if (!text.empty() && text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

int64_t round_half_even(double value) {
    // nearbyint follows the current rounding mode, so halves go to even only while the default
    // mode is set.
    return static_cast<int64_t>(std::nearbyint(value));
}

std::optional<int64_t> parse_integer(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars takes a minus but no plus, so the plus is removed by hand; without this test
        // "+-5" would read as -5.
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            return std::nullopt;
        }
    }
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parse_real(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) {
            return std::nullopt; // no exponents, blanks, "inf" or "nan"
        }
    }
    double value = 0;
    auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // "1.2.3" passes the character test, but parsing stops at the second point and end falls
    // short.
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace movara
