#pragma once
// Priority of the calling thread on Linux: a nice value per thread, and the idle
// scheduling class for Idle. Threads started afterwards (the codecs' own) inherit it.

#include "media/engine.h"

namespace movara::media {

class ThreadPriorityControl {
public:
    // Remembers the calling thread's priority as it was made.
    ThreadPriorityControl();
    // Applies to the calling thread, which must be the one that constructed this.
    // Normal returns it to what it was made with. A priority that needs a privilege
    // the process lacks is left as it is; false then.
    bool apply(ThreadPriority priority);

private:
    int initial_nice_ = 0;
    int initial_policy_ = 0;
};

} // namespace movara::media
