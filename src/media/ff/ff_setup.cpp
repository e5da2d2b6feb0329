/*
 * Applies FFmpeg's process-wide settings once; concurrent first callers wait until both are in
 * place.
 */
#include "media/ff/ff_setup.h"

#include "media/ff/ff_log.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <mutex>

namespace movara::media::ff {

void set_up() {
    static std::once_flag once;
    std::call_once(once, [] {
        install_log();
        av_max_alloc(kMaxAllocation);
    });
}

} // namespace movara::media::ff
