#pragma once
// Both stream paths describe their filters as text, as the ffmpeg command's filter
// options do, and link it between their buffer source and sink.

#include "media/result.h"

#include <string>

extern "C" {
#include <libavfilter/avfilter.h>
}

namespace movara::media {

// Links `chain` between `source` (its input "in") and `sink` (its output "out") in
// `graph` and configures the graph. Fails, naming `what`, the chain and FFmpeg's
// reason, when the text does not parse or the filters do not fit together.
Status link_filter_chain(AVFilterGraph* graph, AVFilterContext* source, AVFilterContext* sink,
                         const std::string& chain, const std::string& what);

} // namespace movara::media
