#pragma once
// Both stream paths describe their filters as text, as the ffmpeg command's filter
// options do, and link it between their buffer source and sink.

#include <cstdint>
#include <string>

extern "C" {
#include <libavfilter/avfilter.h>
}

namespace movara::media {

// Links `chain` between `source` (its input "in") and `sink` (its output "out") in
// `graph` and configures the graph. False, with `error` naming `what` and the chain
// and FFmpeg's reason, when the text does not parse or the filters do not fit together.
bool link_filter_chain(AVFilterGraph* graph, AVFilterContext* source, AVFilterContext* sink,
                       const std::string& chain, const std::string& what, std::string& error);

} // namespace movara::media
