#pragma once
// The texts of the information dialog, cut out of the prober's report and taken from
// its stream facts. No widgets: the dialog only puts these into its boxes.

#include "media/prober.h"

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace movara {

// One text per box of the dialog, top to bottom. An empty text is an empty box.
struct FileInfoTexts {
    std::string file_name;      // without its folder
    std::string duration;       // "00:01:02.500" or "N/A"
    std::string bit_rate;       // whole file, "1880 kbps"; empty when unknown
    std::string folder;         // with the trailing "/"
    std::string file_size;      // "459.00 KB"
    std::string created;        // "2024-05-01,13:45:07", local time
    std::string video_codec;    // "h264"
    std::string picture_size;   // "640 X 360 pixels"; empty without video
    std::string frame_rate;     // "29.97 fps"; empty without video or when unknown
    std::string audio_codec;    // "aac"
    std::string audio_bit_rate; // "128 kbps"; empty when unknown
    std::string sample_rate;    // "44100 Hz"; empty when unknown
    std::string channels;       // "2"; empty when unknown
    // One line per sound track in file order, "1: eng, aac, stereo, default".
    std::vector<std::string> sound_tracks;
    // One line per subtitle track, numbered as "Burn in" counts them: "1: eng, subrip",
    // "2: deu, ass, forced".
    std::vector<std::string> subtitle_tracks;
};

// The value of `label` in `report`: the characters after the label up to, not
// including, the first `stop`, looking at most `max_chars` past the
// label (all of them when no stop comes within that reach); empty when the label is
// missing. With max_chars == npos the value runs to the stop or the report's end. A
// label counts only at a line's start or right after a stream line's
// "Stream #n: ", and only before the "File Name: " line (whose path may hold any text),
// so a label inside another value is never taken.
std::string report_value(std::string_view report, std::string_view label, char stop,
                         std::size_t max_chars);

// A frame rate with at most two decimals and no trailing zeros, followed by " fps":
// 30000/1001 -> "29.97 fps", 25/1 -> "25 fps". Empty when the fraction is no rate.
std::string frame_rate_text(int num, int den);

// "yyyy-mm-dd,hh:mm:ss" of `when` in local time.
std::string file_time_text(std::time_t when);

// When the file was created: its birth time where the file system keeps one,
// otherwise its last modification. nullopt when the file cannot be looked at.
std::optional<std::time_t> file_creation_time(const std::string& path);

// Everything but `created` from what the prober tells about the open file.
FileInfoTexts file_info_texts(const std::string& report, int64_t bitrate_bps,
                              const media::VideoStreamInfo& video,
                              const media::AudioStreamInfo& audio);

// The lines of the sound tracks box: every sound track among `tracks`, numbered from 1.
std::vector<std::string> sound_track_lines(const std::vector<media::TrackInfo>& tracks);
// The lines of the subtitles box: every subtitle track among `tracks`, numbered from 1.
std::vector<std::string> subtitle_track_lines(const std::vector<media::TrackInfo>& tracks);

// Opens `path` with `prober` and reads all the texts; the file stays open in the
// prober. False, with nothing filled in, when the prober cannot open the file.
bool read_file_info(media::Prober& prober, const std::string& path, FileInfoTexts& out);

} // namespace movara
