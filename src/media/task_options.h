#pragma once
// The options of one conversion task, in the manner of the ffmpeg command line: what
// the option builder makes of a job and what the engine is given. Plain values; every
// field left at its default means "not set".

#include <cstdint>
#include <limits>
#include <string>

namespace movara::media {

// The marker of an unset time.
inline constexpr int64_t kNoTime = std::numeric_limits<int64_t>::min();

struct InputOptions {
    std::string file_name;             // UTF-8 path; empty = the file given with the call
    std::string format;                // force the container format; empty = detect
    int64_t start_offset_us = kNoTime; // fast seek before reading (-ss before -i)
    // Option lines "name=value" separated by CR LF, LF or the five characters "<CRLF>";
    // names compare without regard to case. The program uses "vn=1".
    std::string extended_options;

    bool operator==(const InputOptions&) const = default;
};

struct OutputOptions {
    std::string file_name;     // UTF-8 path
    std::string format;        // container; empty = from the file's extension
    std::string audio_codec;   // encoder name, "copy", or empty = the format's default
    int32_t audio_volume = -1; // 256 = unchanged
    int32_t channels = -1;
    int32_t sample_rate = -1;    // Hz
    int32_t audio_bitrate = -1;  // "ab", bit/s
    std::string video_codec;     // encoder name, "copy", or empty
    std::string video_preset;    // e.g. "libx264-default"
    bool video_disabled = false; // -vn
    std::string frame_rate;      // -r, e.g. "29.97"
    // Without frame_rate: the source's own rate when it is at most this one, else the
    // source's rate divided by the least whole number that brings it under (every
    // second, third, ... picture), so that motion keeps its cadence. Empty = no limit.
    std::string max_frame_rate;
    std::string frame_size; // -s "320x180": the scaled picture, without the bands
    std::string aspect;     // -aspect: "1.33333333333333" or "4:3"
    int32_t pad_top = -1;   // bands around the scaled picture; -1 = none
    int32_t pad_bottom = -1;
    int32_t pad_left = -1;
    int32_t pad_right = -1;
    int32_t pad_color = 0;      // RGB of the bands
    int32_t video_bitrate = -1; // "vb", bit/s
    std::string video_tag;      // FourCC, e.g. "DIVX"
    // The H.264 profile and level a device plays ("baseline", "3.0"); empty = no
    // constraint. Used by encoders that know these options (libx264), ignored by others.
    std::string video_profile;
    std::string video_level;
    // Every sound track of the first input, in its order, each converted with the same
    // settings and keeping its language and default flag ("-map 0:a"); false = only
    // the input's default track. Always one track in a join.
    bool all_audio_tracks = false;
    // -sn. Without it, the input's subtitle tracks go into containers that take them:
    // Matroska as they are, MP4 and MOV as mov_text, WebM as WebVTT, DVD's MPEG as
    // DVD pictures; any other container gets none.
    bool subtitles_disabled = false;
    // The input's subtitle track drawn into the picture, 1 = the first; 0 = none. That
    // track is not written as a track of its own as well.
    int32_t burn_subtitles = 0;
    int64_t start_offset_us = kNoTime;   // exact skip after decoding (-ss after -i)
    int64_t recording_time_us = kNoTime; // -t
    bool frame_hook = false;             // call the frame hook for every decoded picture
    bool join = false;                   // read all inputs one after another into this output
    // Sound as long as the pictures: silence where an input has pictures but no sound,
    // and after a sound that ends early (the parts of a merge whose members have sound).
    bool silence_without_audio = false;
    // Option lines as for inputs; the program uses croptop, cropbottom, cropleft and
    // cropright, which remove pixels from the decoded picture before it is scaled.
    std::string extended_options;
    int32_t tag = 0; // carried with the task; the program stores the job id

    bool operator==(const OutputOptions&) const = default;
};

} // namespace movara::media
