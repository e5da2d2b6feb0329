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

} // namespace movara::media
