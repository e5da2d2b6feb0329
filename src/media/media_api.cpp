#include "media/media_api.h"

#include "media/prober_impl.h"

namespace movara::media {

namespace {

class MediaApiImpl final : public MediaApi {
public:
    std::unique_ptr<Prober> create_prober() override { return std::make_unique<ProberImpl>(); }
};

} // namespace

MediaApi& media_api() {
    static MediaApiImpl api;
    return api;
}

} // namespace movara::media

extern "C" movara::media::MediaApi* movara_media_api(int version) {
    if (version != movara::media::kMediaApiVersion) {
        return nullptr;
    }
    return &movara::media::media_api();
}
