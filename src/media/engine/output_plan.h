#pragma once
// What the output options of a task mean in FFmpeg terms, checked once when the
// output is set so that a bad option is refused before the run.

#include "media/ff/ff_handles.h"
#include "media/task_options.h"

#include <cstdint>
#include <string>

namespace movara::media {

struct OutputPlan {
    OutputOptions options; // as given, file_name filled in
    const AVOutputFormat* format = nullptr;

    // A stream of a kind is written when it is copied or has an encoder, the
    // output allows it and the (first) input has one.
    bool video_copy = false;
    const AVCodec* video_encoder = nullptr;
    bool audio_copy = false;
    const AVCodec* audio_encoder = nullptr;

    int frame_width = 0; // the scaled picture; 0 = the cropped source size
    int frame_height = 0;
    AVRational frame_rate{0, 1};     // 0 = the source's
    AVRational max_frame_rate{0, 1}; // with frame_rate 0: the source's at most; 0 = no limit
    double aspect = 0;               // display aspect of the written picture; 0 = as scaled
    int crop_top = 0, crop_bottom = 0, crop_left = 0, crop_right = 0;
    int pad_top = 0, pad_bottom = 0, pad_left = 0, pad_right = 0;
    uint32_t pad_rgb = 0; // 0xRRGGBB
    uint32_t video_tag = 0;
    // The pixel format the output asks for ("pix_fmt" option line); none = 8-bit
    // 4:2:0 where the encoder can write it.
    AVPixelFormat pixel_format = AV_PIX_FMT_NONE;

    // The container keeps no start time for its sound: the sound plays from the file's
    // start on, sample after sample, so a late start must be written as silence.
    bool sound_from_start = false;

    int volume = 256;    // 256 = unchanged
    int channels = 0;    // 0 = the source's
    int sample_rate = 0; // 0 = the source's

    int64_t start_us = 0;      // decoded input skipped before writing
    int64_t recording_us = -1; // -1 = to the end
    bool subtitles_disabled = false;

    // Encoder and muxer options from the preset and the option lines.
    ff::Dictionary video_options;
    ff::Dictionary audio_options;
    ff::Dictionary muxer_options;

    bool wants_video() const { return video_copy || video_encoder != nullptr; }
    bool wants_audio() const { return audio_copy || audio_encoder != nullptr; }
    bool has_crop() const { return crop_top + crop_bottom + crop_left + crop_right > 0; }
    bool has_pad() const { return pad_top + pad_bottom + pad_left + pad_right > 0; }
};

// Fills `plan` from the options; false with `error` for the first option that
// cannot be used ("Unknown format", "Unknown encoder 'x'", "Incorrect frame size",
// "Incorrect aspect ratio specification.", ...).
bool make_output_plan(const std::string& output_file, const OutputOptions& options,
                      OutputPlan& plan, std::string& error);

// An encoder by the name the program uses ("libfaac" is FFmpeg's "aac"); null when
// there is none of that name and kind.
const AVCodec* find_encoder(const std::string& name, AVMediaType kind);

} // namespace movara::media
