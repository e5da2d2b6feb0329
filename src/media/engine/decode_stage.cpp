/*
 * Feeds one packet to a decoder and passes each frame it yields straight to a callback, reusing a
 * single frame.
 */
#include "media/engine/decode_stage.h"

namespace movara::media {

Status decode_packet(AVCodecContext* decoder, const AVPacket* pkt, AVFrame* frame,
                     const std::function<Status(AVFrame*)>& take) {
    int ret = avcodec_send_packet(decoder, pkt);
    if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
        return {};
    }
    while (avcodec_receive_frame(decoder, frame) >= 0) {
        Status taken = take(frame);
        av_frame_unref(frame);
        // Checked after the unref, so a failure leaves no picture referenced.
        if (!taken) {
            return taken;
        }
    }
    return {};
}

} // namespace movara::media
