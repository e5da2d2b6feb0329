/*
 * Connects the layer's abstract interfaces to their implementations: the exported C function
 * checks the caller's interface version and hands out one shared factory, whose methods each
 * return a new object owned by the caller.
 */
#include "media/media_api.h"

#include "media/engine/engine_impl.h"
#include "media/image/frame_reader_impl.h"
#include "media/image/image_writer_impl.h"
#include "media/player/player_impl.h"
#include "media/probe/prober_impl.h"

namespace movara::media {

namespace {

class MediaApiImpl final : public MediaApi {
public:
    std::unique_ptr<Prober> create_prober() override { return std::make_unique<ProberImpl>(); }
    std::unique_ptr<Engine> create_engine() override { return std::make_unique<EngineImpl>(); }
    std::unique_ptr<FrameReader> create_frame_reader() override {
        return std::make_unique<FrameReaderImpl>();
    }
    std::unique_ptr<Player> create_player() override { return std::make_unique<PlayerImpl>(); }
    std::unique_ptr<ImageWriter> create_image_writer() override {
        return std::make_unique<ImageWriterImpl>();
    }
};

} // namespace

MediaApi& media_api() {
    // Built on the first call; C++ guarantees that concurrent first calls construct it once.
    static MediaApiImpl api;
    return api;
}

} // namespace movara::media

extern "C" movara::media::MediaApi* movara_media_api(int version) {
    // Only an equal version passes, so newer callers are refused as well as older ones.
    if (version != movara::media::kMediaApiVersion) {
        return nullptr;
    }
    return &movara::media::media_api();
}
