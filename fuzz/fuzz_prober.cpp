// Media files as anyone could have made or damaged them, read by the prober from
// memory. Reading never crashes, leaks or hangs; a file it opens has a stream to
// convert and a report, and a file it refuses has a reason.

#include "media/probe/prober_impl.h"
#include "scratch_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static movara::media::ProberImpl prober;
    if (!prober.open_bytes(data, size, "fuzz.bin")) {
        FUZZ_CHECK(!prober.last_error().empty());
        return 0;
    }
    FUZZ_CHECK(prober.audio_stream_count() + prober.video_stream_count() > 0);
    FUZZ_CHECK(!prober.report().empty());
    FUZZ_CHECK(prober.duration_us() >= 0);
    prober.close();
    return 0;
}
