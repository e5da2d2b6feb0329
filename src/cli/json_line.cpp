/*
 * Builds the one-line JSON record of a finished file by joining strings directly. report_json
 * writes the fixed keys in order and sends each text value through json_string, which escapes it
 * and asks utf8_length how many bytes of valid UTF-8 can be copied at once. Nothing here adds a
 * line break, and those inside the values are escaped, so a record stays on one line.
 */
#include "cli/json_line.h"

#include <cstdint>
#include <cstdio>

namespace movara::cli {

namespace {

// Length of the valid UTF-8 sequence starting at `i`, or 0 when there is none
// (overlong forms, surrogates and code points above U+10FFFF are not valid).
std::size_t utf8_length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80) {
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; this check also keeps the loop below
    // from reading past the end.
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by length, the smallest code point that needs that many bytes. C0 AF decodes to
    // 0x2F, below 0x80 for length 2, so it is rejected as overlong.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Only an absent value becomes null; a present but empty string is written as "".
std::string optional_string(const std::optional<std::string>& text) {
    return text ? json_string(*text) : std::string("null");
}

std::string tracks_json(const std::vector<TrackReport>& tracks) {
    std::string out = "[";
    for (const TrackReport& t : tracks) {
        // Longer than the opening bracket means an object is already there, so no comma leads or
        // trails.
        if (out.size() > 1) {
            out += ',';
        }
        out += "{\"kind\":" + json_string(t.kind) + ",\"codec\":" + json_string(t.codec) +
               ",\"language\":" +
               (t.language.empty() ? std::string("null") : json_string(t.language)) +
               ",\"default\":" + (t.is_default ? "true" : "false") +
               ",\"forced\":" + (t.forced ? "true" : "false") + "}";
    }
    return out + "]";
}

} // namespace

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else if (const std::size_t length = utf8_length(text, i); length > 0) {
                out.append(text.substr(i, length));
                // The whole sequence is consumed here, so the ++i after the switch must be
                // skipped.
                i += length;
                continue;
            } else {
                // Only one byte is consumed, so a text ending in E2 82 yields two replacement
                // characters.
                out += "\xEF\xBF\xBD"; // U+FFFD REPLACEMENT CHARACTER
            }
        }
        ++i;
    }
    out += '"';
    return out;
}

std::string report_json(const FileReport& report) {
    char seconds[32];
    // A negative duration is written as 0.000.
    std::snprintf(seconds, sizeof seconds, "%.3f", report.seconds < 0 ? 0.0 : report.seconds);
    return "{\"input\":" + json_string(report.input) +
           ",\"output\":" + optional_string(report.output) +
           ",\"profile\":" + json_string(report.profile) + ",\"seconds\":" + seconds +
           ",\"result\":" + json_string(report.result) +
           ",\"reason\":" + optional_string(report.reason) +
           ",\"tracks\":" + tracks_json(report.tracks) + "}";
}

} // namespace movara::cli
