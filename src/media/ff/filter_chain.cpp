/*
 * Parses a textual filter chain between two existing filter contexts, then configures the whole
 * graph, reporting failure as a Status.
 */
#include "media/ff/filter_chain.h"

#include "media/ff/ff_log.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace movara::media {

Status link_filter_chain(AVFilterGraph* graph, AVFilterContext* source, AVFilterContext* sink,
                         const std::string& chain, const std::string& what) {
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (outputs == nullptr || inputs == nullptr) {
        avfilter_inout_free(&outputs);
        avfilter_inout_free(&inputs);
        return Failure{AVERROR(ENOMEM), "No memory left to link the " + what + " '" + chain + "'"};
    }
    // Named from the chain's side: the source's output feeds its "in", the sink's input takes its
    // "out".
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    int ret = avfilter_graph_parse_ptr(graph, chain.c_str(), &inputs, &outputs, nullptr);
    // The parser leaves in both lists whatever stayed unlinked, so they are freed before the
    // result is looked at.
    avfilter_inout_free(&outputs);
    avfilter_inout_free(&inputs);
    if (ret >= 0) {
        ret = avfilter_graph_config(graph, nullptr);
    }
    if (ret < 0) {
        return ff::failure("Cannot set up the " + what + " '" + chain + "'", ret);
    }
    return {};
}

} // namespace movara::media
