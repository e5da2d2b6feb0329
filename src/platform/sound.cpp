#include "platform/sound.h"

#include <SDL.h>

namespace movara {

SdlSound::~SdlSound() {
    close_device();
    if (initialised_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlSound::close_device() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
}

bool SdlSound::play(const std::string& wav_file) {
    if (!initialised_) {
        // SDL's sound starts its event loop, which would take SIGINT and SIGTERM over
        // for a quit event that nobody reads: Movara would no longer end when asked.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return false;
        }
        initialised_ = true;
    }
    close_device();
    SDL_AudioSpec spec{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(wav_file.c_str(), &spec, &samples, &length) == nullptr) {
        return false;
    }
    // The device takes the file's own format, so the samples go out as they are.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
    const bool queued = device_ != 0 && SDL_QueueAudio(device_, samples, length) == 0;
    SDL_FreeWAV(samples);
    if (!queued) {
        close_device();
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

uint32_t SdlSound::bytes_to_play() const {
    return device_ != 0 ? SDL_GetQueuedAudioSize(device_) : 0;
}

} // namespace movara
