/*
 * Passes packets and decoded frames between threads through two blocking queues. PacketQueue has
 * no size limit and stamps each packet with the current serial, which flush() raises. FrameQueue
 * is a fixed ring: the writer fills the slot from peek_writable() and then calls push(), while the
 * reader peeks and then calls next(). Its writer waits on the packet queue's abort flag, so wake()
 * must follow abort().
 */
#include "media/player/player_queues.h"

namespace movara::media {

PacketQueue::PacketQueue() = default;

bool PacketQueue::put(AVPacket* packet) {
    Item item{ff::make_packet(), 0};
    if (!item.packet) {
        av_packet_unref(packet);
        return false;
    }
    av_packet_move_ref(item.packet.get(), packet);
    {
        std::lock_guard lock(mutex_);
        // The packet already sits in `item`, so a refusal still empties the caller's packet.
        if (aborted_) {
            return false;
        }
        item.serial = serial_;
        // The entry's own size counts too, so even an end mark of 0 bytes adds to the total.
        bytes_ += item.packet->size + static_cast<int64_t>(sizeof(Item));
        duration_ += item.packet->duration;
        items_.push_back(std::move(item));
    }
    filled_.notify_one();
    return true;
}

bool PacketQueue::put_end(int stream_index) {
    ff::Packet empty = ff::make_packet();
    if (!empty) {
        return false;
    }
    empty->stream_index = stream_index;
    return put(empty.get());
}

void PacketQueue::flush() {
    std::lock_guard lock(mutex_);
    items_.clear();
    bytes_ = 0;
    duration_ = 0;
    // Raised under the lock put() stamps under, so no packet joins the emptied queue with the old
    // serial.
    ++serial_;
}

bool PacketQueue::get(AVPacket* packet, int& serial) {
    std::unique_lock lock(mutex_);
    filled_.wait(lock, [this] { return aborted_ || !items_.empty(); });
    if (aborted_) {
        return false;
    }
    Item item = std::move(items_.front());
    items_.pop_front();
    bytes_ -= item.packet->size + static_cast<int64_t>(sizeof(Item));
    duration_ -= item.packet->duration;
    serial = item.serial;
    av_packet_move_ref(packet, item.packet.get());
    return true;
}

void PacketQueue::abort() {
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
    }
    filled_.notify_all();
}

int PacketQueue::packet_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(items_.size());
}

int64_t PacketQueue::byte_size() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

int64_t PacketQueue::duration() const {
    std::lock_guard lock(mutex_);
    return duration_;
}

FrameQueue::FrameQueue(int max_size, bool keep_last, const PacketQueue& packets)
    : packets_(packets), slots_(static_cast<size_t>(max_size)), keep_last_(keep_last) {}

QueuedFrame* FrameQueue::peek_writable() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock,
                  [this] { return packets_.aborted() || size_ < static_cast<int>(slots_.size()); });
    if (packets_.aborted()) {
        return nullptr;
    }
    // remaining() doesn't count this slot until push(), so it can be filled outside the lock.
    return &slots_[static_cast<size_t>(write_)];
}

void FrameQueue::push() {
    {
        std::lock_guard lock(mutex_);
        write_ = (write_ + 1) % static_cast<int>(slots_.size());
        ++size_;
    }
    changed_.notify_all();
}

QueuedFrame* FrameQueue::peek() {
    std::lock_guard lock(mutex_);
    // With 3 slots, read_ 2 and read_shown_ 1, this is (2 + 1) % 3 = slot 0.
    return &slots_[static_cast<size_t>((read_ + read_shown_) % static_cast<int>(slots_.size()))];
}

QueuedFrame* FrameQueue::peek_next() {
    std::lock_guard lock(mutex_);
    return &slots_[static_cast<size_t>((read_ + read_shown_ + 1) %
                                       static_cast<int>(slots_.size()))];
}

QueuedFrame* FrameQueue::peek_last() {
    std::lock_guard lock(mutex_);
    return &slots_[static_cast<size_t>(read_)];
}

void FrameQueue::next() {
    {
        std::lock_guard lock(mutex_);
        // The first call only marks the frame as shown: with 3 queued, remaining() falls to 2 but
        // size_ stays 3, so no slot is freed.
        if (keep_last_ && read_shown_ == 0) {
            read_shown_ = 1;
            return;
        }
        av_frame_unref(slots_[static_cast<size_t>(read_)].frame.get());
        read_ = (read_ + 1) % static_cast<int>(slots_.size());
        --size_;
    }
    changed_.notify_all();
}

int FrameQueue::remaining() const {
    std::lock_guard lock(mutex_);
    return size_ - read_shown_;
}

// The abort flag changes outside this mutex. Locking it once ensures a writer that saw the flag
// unset is already waiting and gets the notification.
void FrameQueue::wake() {
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

} // namespace movara::media
