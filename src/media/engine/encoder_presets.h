#pragma once
// Named presets of the video encoders (the output option `video_preset`): what a
// name such as "libx264-default" sets in the encoder. "<encoder>-default" is the
// speed the program converts at with that encoder; the catalogue's notes say why.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace movara::media {

using EncoderOptionList = std::vector<std::pair<std::string, std::string>>;

// The encoder options `preset` stands for with the encoder named `encoder` (FFmpeg's
// name: "libx264", "libx265", "libsvtav1", "libvpx-vp9"); nothing when that encoder
// has no preset of that name.
std::optional<EncoderOptionList> encoder_preset_options(const std::string& encoder,
                                                        const std::string& preset);

} // namespace movara::media
