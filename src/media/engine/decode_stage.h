#pragma once
// The decoding stage: packets of one stream in, decoded frames out. Runs on the
// worker thread.

#include "media/ff/ff_handles.h"
#include "media/result.h"

#include <functional>

namespace movara::media {

// Sends `pkt` to `decoder` (null: drain what it holds) and hands every frame it gives
// to `take`, in `frame` (unreferenced afterwards). A damaged packet is skipped, as
// the ffmpeg command does: the rest still converts. Fails only with what `take`
// fails with.
Status decode_packet(AVCodecContext* decoder, const AVPacket* pkt, AVFrame* frame,
                     const std::function<Status(AVFrame*)>& take);

} // namespace movara::media
