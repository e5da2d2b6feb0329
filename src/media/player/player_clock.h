#pragma once
// A playback clock: the media time that was current at a moment of the system's
// monotonic clock, running on from there unless paused. A clock belongs to the
// serial of the packets it was set from; read against another serial (a seek came
// in between) it is unknown (NaN). Any thread.

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

extern "C" {
#include <libavutil/time.h>
}

namespace movara::media {

inline double now_seconds() {
    return static_cast<double>(av_gettime_relative()) / 1000000.0;
}

class PlayClock {
public:
    // `queue_serial`: the serial of the packet queue this clock follows; null for a
    // clock that is always current (the external clock).
    explicit PlayClock(const std::atomic<int>* queue_serial = nullptr)
        : queue_serial_(queue_serial) {}

    double get() const {
        std::lock_guard lock(mutex_);
        if (queue_serial_ != nullptr && *queue_serial_ != serial_) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (paused_) {
            return pts_;
        }
        return drift_ + now_seconds();
    }

    void set_at(double pts, int serial, double time) {
        std::lock_guard lock(mutex_);
        pts_ = pts;
        drift_ = pts - time;
        last_updated_ = time;
        serial_ = serial;
    }
    void set(double pts, int serial) { set_at(pts, serial, now_seconds()); }

    // Freezes or releases the clock at its current value.
    void set_paused(bool paused) {
        const double value = get();
        std::lock_guard lock(mutex_);
        paused_ = paused;
        if (!std::isnan(value)) {
            const double time = now_seconds();
            pts_ = value;
            drift_ = value - time;
            last_updated_ = time;
        }
    }

    int serial() const {
        std::lock_guard lock(mutex_);
        return serial_;
    }
    double last_updated() const {
        std::lock_guard lock(mutex_);
        return last_updated_;
    }

private:
    const std::atomic<int>* queue_serial_;
    mutable std::mutex mutex_;
    double pts_ = std::numeric_limits<double>::quiet_NaN();
    double drift_ = std::numeric_limits<double>::quiet_NaN();
    double last_updated_ = 0;
    int serial_ = -1;
    bool paused_ = false;
};

} // namespace movara::media
