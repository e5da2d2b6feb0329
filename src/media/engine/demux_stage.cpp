/*
 * Reads packets in file order and hands them to a router until the caller is done, the task is
 * stopped or reading ends.
 */
#include "media/engine/demux_stage.h"

#include <chrono>
#include <thread>

namespace movara::media {

Result<DemuxEnd> demux(InputFile& in, TaskControl& control, const std::function<bool()>& done,
                       const std::function<Status(AVPacket*)>& route) {
    ff::Packet pkt = ff::make_packet();
    if (!pkt) {
        return Failure{AVERROR(ENOMEM), "No memory left to read '" + in.file() + "'"};
    }
    while (!done()) {
        if (!control.checkpoint()) {
            return DemuxEnd{true};
        }
        int ret = av_read_frame(in.context(), pkt.get());
        // No packet is ready yet. The short sleep avoids a busy loop, and going round again keeps
        // done and the checkpoint consulted.
        if (ret == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (ret < 0) {
            // The end of the file, or a damaged or cut-off file: what could be read is
            // converted.
            break;
        }
        Status routed = route(pkt.get());
        // Released before the result is checked, so a failed route leaks nothing.
        av_packet_unref(pkt.get());
        if (!routed) {
            return routed.failure();
        }
    }
    return DemuxEnd{};
}

} // namespace movara::media
