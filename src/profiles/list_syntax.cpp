/*
 * Converts between the comma-separated list texts of a profile and the single item texts the
 * settings boxes show. split_list takes a list apart, the item functions spell a job's numeric
 * values the way list entries are written, and find_list_item joins the two by comparing whole
 * texts. A changed space or unit in a generated text therefore makes the lookup return -1.
 * frame_rate_choice uses all three steps; nothing here keeps state.
 */
#include "profiles/list_syntax.h"

#include "base/ascii_text.h"
#include "base/number_text.h"

namespace movara {

namespace {

// Code 0 and bytes from 128 up are not blanks, so the bytes of UTF-8 letters stay part of an item.
bool is_blank_or_control(char c) {
    auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

} // namespace

// For example, the text a, "b,c", gives three items: a, then b,c with its comma kept by the
// quotes, then an empty one for the final comma.
std::vector<std::string> split_list(std::string_view text) {
    std::vector<std::string> items;
    std::size_t pos = 0;
    const std::size_t end = text.size();
    auto skip_blanks = [&] {
        while (pos < end && is_blank_or_control(text[pos])) {
            ++pos;
        }
    };
    skip_blanks();
    while (pos < end) {
        std::string item;
        if (text[pos] == '"') {
            ++pos;
            while (pos < end) {
                if (text[pos] == '"') {
                    // A doubled quote has to be tested before the closing one, or it would end the
                    // item early. Without a closing quote the item takes the rest of the text.
                    if (pos + 1 < end && text[pos + 1] == '"') {
                        item += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos; // the closing quote
                    break;
                }
                item += text[pos++];
            }
        } else {
            std::size_t comma = text.find(',', pos);
            std::size_t stop = comma == std::string_view::npos ? end : comma;
            item.assign(text.substr(pos, stop - pos));
            pos = stop;
        }
        items.push_back(std::move(item));
        skip_blanks();
        if (pos < end && text[pos] == ',') {
            // The loop ends once pos reaches the end, so the empty item after a final comma is
            // added here.
            if (pos + 1 == end) {
                items.emplace_back();
            }
            ++pos;
            skip_blanks();
        }
    }
    return items;
}

int find_list_item(const std::vector<std::string>& items, std::string_view item) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (same_text_ignoring_case(items[i], item)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string size_item(int64_t width, int64_t height) {
    return std::to_string(width) + "*" + std::to_string(height);
}

std::string video_bitrate_item(int64_t bitrate_bps) {
    // Integer division drops the remainder: 768900 bit/s becomes "768 kbps".
    return std::to_string(bitrate_bps / 1000) + " kbps";
}

std::string audio_bitrate_item(int64_t bitrate_bps) {
    return real_text(static_cast<double>(bitrate_bps) / 1000.0) + " kbps";
}

std::string frame_rate_item(double frames_per_second) {
    return real_text(frames_per_second) + " fps";
}

// A rate of 0 on a list without kSameAsSource still goes through frame_rate_item.
std::string frame_rate_choice(double frames_per_second, const std::string& list) {
    const std::vector<std::string> items = split_list(list);
    if (frames_per_second == 0 && find_list_item(items, kSameAsSource) >= 0) {
        return std::string(kSameAsSource);
    }
    return frame_rate_item(frames_per_second);
}

std::string sample_rate_item(int64_t sample_rate_hz) {
    return std::to_string(sample_rate_hz) + " Hz";
}

std::string channels_item(int64_t channels) {
    switch (channels) {
    case 1:
        return "1 Channel Mono";
    case 2:
        return "2 Channels Stereo";
    case 6:
        return "6 Channels";
    default:
        return std::to_string(channels);
    }
}

std::string encoder_item(std::string_view encoder) {
    return encoder.empty() ? std::string("Default") : std::string(encoder);
}

} // namespace movara
