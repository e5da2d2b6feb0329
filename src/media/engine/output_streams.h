#pragma once
// Creating the output's streams: one fed by an encoder, or one copied from an input
// stream. Runs on the worker thread before the header is written.

#include "media/engine/output_file.h"
#include "media/result.h"

#include <cstdint>

namespace movara::media {

// A stream with the encoder's parameters; its index in the output.
Result<int> add_encoded_stream(OutputFile& output, const AVCodecContext* encoder);

// A stream with the parameters of `source`, whose packets are written unchanged;
// `video_tag` (0: none) replaces the FourCC of a copied video stream.
Result<int> add_copy_stream(OutputFile& output, const AVStream* source, uint32_t video_tag);

// What a player shows of a sound track, taken over from the source's stream: its
// language and title, and its flags (default, forced, commentary, for the hearing or
// visually impaired, ...). Containers without such fields leave them out.
// QuickTime files name languages by the old Macintosh list, which knows some of them
// by their other ISO 639-2 code (quicktime_language: "ger" for "deu").
void describe_sound_track(AVFormatContext* out, int index, const AVStream* source);

// When none of the output's sound tracks is marked default, `main` (an output stream
// index) is: players then start with the track the source would have played.
void mark_default_sound(AVFormatContext* out, int main);

} // namespace movara::media
