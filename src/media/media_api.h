#pragma once
// Entry point of the media layer. The layer is a shared library in the program
// folder's LibAV/ and knows nothing of Qt; the program loads it with dlopen and asks
// movara_media_api() for the factory below. Everything the layer hands out is owned
// by the caller through unique_ptr and must be destroyed before the library is
// unloaded.

#include <memory>

namespace movara::media {

class Engine;
class FrameReader;
class ImageWriter;
class Player;
class Prober;

// Raised whenever an interface below changes, so that a stale library is refused.
inline constexpr int kMediaApiVersion = 4;

class MediaApi {
public:
    virtual ~MediaApi() = default;
    virtual std::unique_ptr<Prober> create_prober() = 0;
    // A conversion engine with an empty queue; destroying it stops and waits for
    // its worker.
    virtual std::unique_ptr<Engine> create_engine() = 0;
    virtual std::unique_ptr<FrameReader> create_frame_reader() = 0;
    // A preview player with nothing open; destroying it stops and waits for its
    // threads.
    virtual std::unique_ptr<Player> create_player() = 0;
    virtual std::unique_ptr<ImageWriter> create_image_writer() = 0;
};

// The one object of the loaded library. Thread-safe to call.
MediaApi& media_api();

} // namespace movara::media

// Returns the layer's factory, or null when `version` differs from the library's.
extern "C" movara::media::MediaApi* movara_media_api(int version);
