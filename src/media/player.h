#pragma once
// The preview player: plays one file at a time with sound, on threads of its own.
// Pictures and the playing position go to a listener; the program draws them.
//
// Threads: every operation of Player is called from one controlling thread (the GUI
// thread). The listener is called on the player's threads, except file_open, which
// runs on the controlling thread inside open(); it copies what it needs and returns
// quickly, and never calls back into the player.

#include "media/picture.h"

#include <cstdint>
#include <string>

namespace movara::media {

enum class TPlayState { psPlay = 0, psPause = 1, psResume = 2, psStep = 3, psStop = 4, psEnd = 5 };

// How playback went since the last open.
struct PlayerStats {
    int64_t shown_frames = 0;
    int64_t dropped_frames = 0; // skipped because they were late
    // The picture's time less the sound's (seconds) at each picture shown while both
    // clocks ran: the last one, the mean and the largest of their absolute values.
    double last_av_s = 0;
    double mean_abs_av_s = 0;
    double max_abs_av_s = 0;
};

// Receives the player's notifications.
class PlayerListener {
public:
    virtual ~PlayerListener() = default;

    // Runs on the controlling thread, inside a successful open(), before any other
    // notification of that file. duration_us is 0 or less when unknown.
    virtual void file_open(int64_t duration_us, int frame_width, int frame_height) {
        (void)duration_us, (void)frame_width, (void)frame_height;
    }

    // Runs on a player thread. The playing position, microseconds from the start of
    // the media, whenever it has moved by more than 10 ms from the last one reported
    // (the first one after an open or a seek is always reported).
    virtual void position(int64_t pts_us) { (void)pts_us; }

    // Runs on a player thread (psPause and psResume on the controlling thread, inside
    // pause() and resume()). psPlay when the play thread starts, psStop when it has
    // ended, psEnd once when every stream has played to its end.
    virtual void state(TPlayState state) { (void)state; }

    // Runs on a player thread. A picture due on screen now, scaled to fit the display
    // size with its aspect kept. Sent for every frame shown; a receiver that draws
    // slower drops what it cannot draw.
    virtual void picture(const RgbPicture& picture) { (void)picture; }
};

class Player {
public:
    virtual ~Player() = default; // stops and waits for the threads

    // The receiver of the notifications; null for none. Only while nothing is open.
    virtual void set_listener(PlayerListener* listener) = 0;

    // Closes any open media and waits for its threads, then opens `path` (UTF-8).
    // On success file_open() has been told, the play thread runs and psPlay follows;
    // with start_paused the first picture is shown and playback waits for resume().
    // False when the file cannot be opened or has neither video nor sound; nothing is
    // open then and last_error() says what failed and for which file.
    virtual bool open(const std::string& path, bool start_paused) = 0;
    virtual std::string last_error() const = 0;

    // Ends playback and closes the media; psStop follows when the play thread has
    // ended. With `wait` the call returns only after that (psStop is then queued at
    // the listener). Harmless when nothing is open.
    virtual void stop(bool wait) = 0;

    // Pauses open, playing media (psPause); otherwise nothing.
    virtual void pause() = 0;
    // Continues open, paused media (psResume); otherwise nothing.
    virtual void resume() = 0;
    // True when nothing is open or the open media is paused.
    virtual bool is_paused() const = 0;

    // Moves playback to `position_us`, clamped to 0..duration. Paused media stays
    // paused but shows the picture there. The position reached is reported soon
    // after (exactly the picture at or before the target for video).
    virtual void seek(int64_t position_us) = 0;

    // The open media's video and audio stream index; both -1 when nothing is open.
    virtual int video_stream_index() const = 0;
    virtual int audio_stream_index() const = 0;
    // The last playing position reported, microseconds from the start.
    virtual int64_t current_position() const = 0;
    // The frame on display at the video's frame size; black before the first frame;
    // width 0 when nothing is open, the media has no video or the conversion fails.
    virtual RgbPicture current_picture() const = 0;
    // The path given to the last successful open (kept after stop).
    virtual std::string file_name() const = 0;

    // Output volume 0..128 (128, the default, is unchanged); applies at once.
    virtual void set_volume(int volume) = 0;
    virtual int volume() const = 0;
    virtual void set_mute(bool mute) = 0;
    virtual bool mute() const = 0;

    // The box that pictures are scaled to fit (ScreenWidth x ScreenHeight); 0 or less
    // for either: the frame size. Applies from the next picture.
    virtual void set_display_size(int width, int height) = 0;

    // How the open (or last) media has played so far, for measurements.
    virtual PlayerStats stats() const = 0;
};

} // namespace movara::media
