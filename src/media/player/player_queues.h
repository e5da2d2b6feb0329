#pragma once
// The player's queues between its threads: compressed packets from the reading thread
// to a decoder, decoded frames from a decoder to the thread that shows or plays them.
// Every item carries the serial of the queue it came from; a seek flushes the packet
// queue and raises its serial, so whatever was decoded before the seek is recognised
// by its old serial and dropped on the way.

#include "media/ff/ff_handles.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace movara::media {

class PacketQueue {
public:
    PacketQueue();

    // Reading thread: appends a packet (moved out of `packet`) under the current
    // serial. False after abort().
    bool put(AVPacket* packet);
    // Reading thread: the end-of-stream mark, which makes the decoder drain itself.
    bool put_end(int stream_index);
    // Reading thread: drops everything queued and raises the serial (a seek).
    void flush();

    // Decoder thread: takes the oldest packet into `packet` and its serial into
    // `serial`. Blocks while empty. False when aborted.
    bool get(AVPacket* packet, int& serial);

    // Any thread: wakes and refuses every waiting and later call.
    void abort();
    bool aborted() const { return aborted_; }

    int serial() const { return serial_; }
    // What a clock following this queue compares its own serial with.
    const std::atomic<int>& serial_source() const { return serial_; }
    int packet_count() const;
    int64_t byte_size() const;
    // Total duration of the queued packets, in the stream's time base.
    int64_t duration() const;

private:
    struct Item {
        ff::Packet packet;
        int serial = 0;
    };
    mutable std::mutex mutex_;
    std::condition_variable filled_;
    std::deque<Item> items_;
    int64_t bytes_ = 0;
    int64_t duration_ = 0;
    std::atomic<int> serial_{1};
    std::atomic<bool> aborted_{false};
};

// One decoded frame on its way to the screen or the loudspeaker.
struct QueuedFrame {
    ff::Frame frame = ff::make_frame();
    int serial = 0;
    double pts = 0;      // seconds in the stream's time, NaN when unknown
    double duration = 0; // seconds
};

// A ring of decoded frames with one writer and one reader. With keep_last, the frame
// last taken stays readable (the one on screen) until the next one is taken.
class FrameQueue {
public:
    FrameQueue(int max_size, bool keep_last, const PacketQueue& packets);

    // Writer: the free slot to fill, blocking while full; null when aborted.
    QueuedFrame* peek_writable();
    // Writer: publishes the slot filled after peek_writable().
    void push();

    // Reader: the next frame not yet shown; only when remaining() > 0.
    QueuedFrame* peek();
    // Reader: the one after it; only when remaining() > 1.
    QueuedFrame* peek_next();
    // Reader: the frame shown last (or the next one when nothing was shown yet).
    QueuedFrame* peek_last();
    // Reader: moves on by one frame, releasing the one shown before.
    void next();

    // Frames waiting to be shown.
    int remaining() const;
    // Wakes a blocked writer (after the packet queue was aborted).
    void wake();

private:
    const PacketQueue& packets_;
    std::vector<QueuedFrame> slots_;
    const bool keep_last_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int read_ = 0;
    int write_ = 0;
    int size_ = 0;
    int read_shown_ = 0;
};

} // namespace movara::media
