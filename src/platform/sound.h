#pragma once
// Plays a WAV file through SDL2 audio without waiting for it to end. A machine
// without an audio device, or a file that cannot be read, stays silent: the
// completion sound is never worth an error.

#include <cstdint>
#include <string>

namespace movara {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the sound and returns; a sound still playing is cut off. False when
    // nothing could be played (no device, unreadable file).
    virtual bool play(const std::string& wav_file) = 0;
};

// SDL2 audio. The device stays open while the sound plays and is closed by the next
// play() or on destruction. One thread (the GUI thread) only.
class SdlSound final : public SoundPlayer {
public:
    SdlSound() = default;
    ~SdlSound() override;
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    bool play(const std::string& wav_file) override;

    // Bytes of the sound that the device has still to play; 0 when nothing plays.
    uint32_t bytes_to_play() const;

private:
    void close_device();

    bool initialised_ = false;
    uint32_t device_ = 0;
};

} // namespace movara
