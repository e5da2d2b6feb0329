/*
 * Turns the prober's text report and its numeric stream facts into the strings the information
 * dialog shows. read_file_info drives it: once the prober has the file open, file_info_texts cuts
 * the wordy values out with report_value and formats the numbers, then the track lists and the
 * creation time are added. A value that is missing or unknown ends up as an empty string. Nothing
 * is kept between calls, and a successfully opened prober is left open for the caller to close.
 */
#include "jobs/file_info.h"

#include "base/number_text.h"
#include "base/sound_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace movara {

namespace {

// How far past a label a value is looked for.
constexpr std::size_t kValueReach = 50;

// Text without a point is returned as it is, so "100" keeps its zeros. "25.00" shrinks to "25."
// and then "25"; "12.50" becomes "12.5". The loop stops at the point at the latest, so the text
// never runs empty.
std::string trim_zeros(std::string text) {
    if (text.find('.') == std::string::npos) {
        return text;
    }
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// Negative stands for unknown and gives an empty text; zero is a value and is shown, as "0 Hz".
std::string with_unit(int64_t value, const char* unit) {
    return value < 0 ? std::string() : std::to_string(value) + unit;
}

} // namespace

std::string report_value(std::string_view report, std::string_view label, char stop,
                         std::size_t max_chars) {
    static constexpr std::string_view kStream = "Stream #";
    for (std::size_t pos = 0; pos < report.size();) {
        // Either character ends a line, so a CR LF pair yields an empty line in between, which is
        // simply passed over.
        std::size_t end = report.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            end = report.size();
        }
        std::string_view line = report.substr(pos, end - pos);
        pos = end + 1;
        // The file name is the report's last line; a path may hold any text, so no
        // other label is looked for from there on.
        if (line.starts_with("File Name: ") && !label.starts_with("File Name: ")) {
            break;
        }
        // "Stream #0:1: Audio: aac, 44100 Hz" becomes "Audio: aac, 44100 Hz": the colon inside
        // "0:1" has no space after it and is not taken for the end of the prefix.
        if (line.starts_with(kStream) && !label.starts_with(kStream)) {
            const std::size_t colon = line.find(": ");
            if (colon != std::string_view::npos) {
                line.remove_prefix(colon + 2);
            }
        }
        if (!line.starts_with(label)) {
            continue;
        }
        // The value may run past the line's end (a path holding a line break).
        const std::size_t at = static_cast<std::size_t>(line.data() - report.data());
        std::string_view rest = report.substr(at + label.size());
        // The reach is cut before the stop is searched; without a stop the whole remainder up to
        // the reach is the value. "Video: h264, yuv420p" with ',' gives "h264".
        if (max_chars != std::string_view::npos) {
            rest = rest.substr(0, max_chars);
        }
        return std::string(rest.substr(0, rest.find(stop)));
    }
    return {};
}

std::string frame_rate_text(int num, int den) {
    if (num <= 0 || den <= 0) {
        return {};
    }
    // The cast keeps the fraction that integer division would drop: 24000/1001 gives "23.98", 25/2
    // gives "12.50" and, trimmed, "12.5 fps".
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(num) / den);
    return trim_zeros(text) + " fps";
}

std::string file_time_text(std::time_t when) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) {
        return {};
    }
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d,%H:%M:%S", &local);
    return text;
}

std::optional<std::time_t> file_creation_time(const std::string& path) {
    struct statx info {};
    // With flags 0 a symbolic link is followed, so the time is that of the file it points to.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) {
        return std::nullopt;
    }
    // Asking for the birth time does not guarantee it; the returned mask tells whether the file
    // system filled it in.
    if ((info.stx_mask & STATX_BTIME) != 0) {
        return static_cast<std::time_t>(info.stx_btime.tv_sec);
    }
    return static_cast<std::time_t>(info.stx_mtime.tv_sec);
}

FileInfoTexts file_info_texts(const std::string& report, int64_t bitrate_bps,
                              const media::VideoStreamInfo& video,
                              const media::AudioStreamInfo& audio) {
    FileInfoTexts t;
    // The path runs to the end of its line however long it is.
    const std::string path = report_value(report, "File Name: ", '\r', std::string::npos);
    // "/home/a/b.mp4" splits into "/home/a/" and "b.mp4"; without a slash the folder stays empty.
    const std::size_t slash = path.rfind('/');
    t.file_name = slash == std::string::npos ? path : path.substr(slash + 1);
    t.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    t.duration = report_value(report, "Duration: ", '\r', kValueReach);
    // Whole kilobits like the report's own "kb/s" figure, in the unit of the audio box.
    t.bit_rate = bitrate_bps > 0 ? std::to_string(bitrate_bps / 1000) + " kbps" : std::string();
    t.file_size = report_value(report, "File Size: ", '\r', kValueReach);

    t.video_codec = report_value(report, "Video: ", ',', kValueReach);
    if (video.width >= 0 && video.height >= 0) {
        t.picture_size =
            std::to_string(video.width) + " X " + std::to_string(video.height) + " pixels";
    }
    t.frame_rate = frame_rate_text(video.frame_rate_num, video.frame_rate_den);

    t.audio_codec = report_value(report, "Audio: ", ',', kValueReach);
    // Divided as a real number, so a part of a kilobit reaches real_text, unlike the whole-file
    // rate above.
    if (audio.bitrate_bps >= 0) {
        t.audio_bit_rate = real_text(static_cast<double>(audio.bitrate_bps) / 1000.0) + " kbps";
    }
    t.sample_rate = with_unit(audio.sample_rate_hz, " Hz");
    t.channels = with_unit(audio.channels, "");
    return t;
}

// The number comes from the lines made so far, not from the track's place in the file: with video,
// audio, subtitle, audio the sound tracks are 1 and 2. A negative channel count is passed on as 0.
std::vector<std::string> sound_track_lines(const std::vector<media::TrackInfo>& tracks) {
    std::vector<std::string> lines;
    for (const media::TrackInfo& t : tracks) {
        if (t.kind == "audio") {
            const SourceSoundTrack track{t.language, t.codec_name, std::max(0, t.channels),
                                         t.is_default};
            lines.push_back(std::to_string(lines.size() + 1) + ": " + sound_track_text(track));
        }
    }
    return lines;
}

// Counts subtitle tracks alone, in the same way. Missing facts are left out except the language,
// as in "2: no language, ass, forced".
std::vector<std::string> subtitle_track_lines(const std::vector<media::TrackInfo>& tracks) {
    std::vector<std::string> lines;
    for (const media::TrackInfo& t : tracks) {
        if (t.kind == "subtitle") {
            std::string line = std::to_string(lines.size() + 1) + ": " +
                               (t.language.empty() ? "no language" : t.language);
            if (!t.codec_name.empty()) {
                line += ", " + t.codec_name;
            }
            if (t.forced) {
                line += ", forced";
            }
            if (t.is_default) {
                line += ", default";
            }
            lines.push_back(line);
        }
    }
    return lines;
}

bool read_file_info(media::Prober& prober, const std::string& path, FileInfoTexts& out) {
    if (!prober.open(path)) {
        return false;
    }
    // Replaces the whole of `out`, so it has to come before the track lists and `created` are set.
    out = file_info_texts(prober.report(), prober.bitrate_bps(), prober.default_video(),
                          prober.default_audio());
    out.sound_tracks = sound_track_lines(prober.tracks());
    out.subtitle_tracks = subtitle_track_lines(prober.tracks());
    // The path named in the report is preferred; the caller's path serves when the report gave
    // none. If the file cannot be looked at, `created` stays empty and the call still succeeds.
    const std::string full_path = out.folder + out.file_name;
    if (auto created = file_creation_time(full_path.empty() ? path : full_path)) {
        out.created = file_time_text(*created);
    }
    return true;
}

} // namespace movara
