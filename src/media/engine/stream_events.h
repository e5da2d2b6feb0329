#pragma once
// What the picture and sound paths hand back to the task that runs them.

#include "media/ff/ff_handles.h"
#include "media/picture.h"
#include "media/result.h"

#include <string>

namespace movara::media {

class StreamEvents {
public:
    virtual ~StreamEvents() = default;
    // Runs on the thread of the path that has the packet. Writes an encoded packet
    // whose time stamps are in `time_base`; fails when the output cannot take it or
    // the task is stopped.
    virtual Status write_packet(AVPacket* pkt, AVRational time_base) = 0;
    // Runs on the picture thread. The decoded picture at source size, changeable.
    virtual void frame_hook(const RgbPictureView& picture) = 0;
    // Runs on the picture thread. Whether a preview picture is wanted now; asked for
    // every written frame so that only the wanted ones are converted.
    virtual bool preview_due() = 0;
    virtual void preview(const RgbPicture& picture) = 0;
};

} // namespace movara::media
