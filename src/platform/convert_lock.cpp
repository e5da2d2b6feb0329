/*
 * Keeps conversions and changes to the program folder apart with flock: converters share the lock
 * on the executable, and a changer polls until it holds it alone.
 */
#include "platform/convert_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace movara {

bool hold_convert_lock() {
    static int fd = -1; // kept open, and so locked, until the process ends
    if (fd >= 0) {
        return true;
    }
    fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return true; // nothing to lock: nothing to be told either
    }
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        // errno is read before close, which may overwrite it.
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        fd = -1;
        return !busy;
    }
    return true;
}

int wait_for_converts(const std::string& program_dir, int timeout_ms) {
    const std::string convert = program_dir + "/movara-convert";
    const int fd = ::open(convert.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -2;
    }
    // With timeout_ms at 250 the tries come at about 0, 100, 200 and 300 ms; at 0 there is still
    // one try.
    for (int waited = 0;; waited += 100) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return fd;
        }
        if (waited >= timeout_ms) {
            ::close(fd);
            return -1;
        }
        ::usleep(100 * 1000);
    }
}

} // namespace movara
