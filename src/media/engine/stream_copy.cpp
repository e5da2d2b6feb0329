/*
 * Moves a packet's time stamps from its input's clock onto the output's time line and hands it to
 * the output; a dropped packet still counts as success.
 */
#include "media/engine/stream_copy.h"

namespace movara::media {

Status StreamCopy::copy(AVPacket* pkt, const InputFile& in, bool video, int out_index,
                        TaskTimeline& timeline, OutputFile& output) {
    if (!timeline.place_packet(pkt, in, video)) {
        return {};
    }
    // The window is checked first, so a refused key picture does not open the copy.
    if (video && !key_seen_) {
        if ((pkt->flags & AV_PKT_FLAG_KEY) == 0) {
            return {}; // nothing before the first key picture can be decoded
        }
        key_seen_ = true;
    }
    AVRational tb = (video ? in.video_stream() : in.audio_stream())->time_base;
    int64_t offset = timeline.offset_of(in, tb);
    if (pkt->pts != AV_NOPTS_VALUE) {
        pkt->pts += offset;
    }
    if (pkt->dts != AV_NOPTS_VALUE) {
        pkt->dts += offset;
    }
    pkt->pos = -1;
    pkt->stream_index = out_index;
    return output.write(pkt, tb);
}

} // namespace movara::media
