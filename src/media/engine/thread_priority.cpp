/*
 * Sets the scheduling policy and nice value of the calling thread alone, working both out from
 * what the constructor recorded, so that repeated calls do not add up.
 */
#include "media/engine/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace movara::media {

namespace {

// Nice steps between the priorities: far enough apart to matter, short of the
// extremes, which would starve the rest of the desktop or the conversion.
int nice_offset(ThreadPriority priority) {
    switch (priority) {
    case ThreadPriority::Idle:
    case ThreadPriority::Lowest:
        return 10;
    case ThreadPriority::Lower:
        return 5;
    case ThreadPriority::Normal:
        return 0;
    case ThreadPriority::Higher:
        return -5;
    case ThreadPriority::Highest:
        return -10;
    }
    return 0;
}

bool set_policy(int policy) {
    sched_param param{};
    // Linux accepts only 0 here for SCHED_OTHER, SCHED_BATCH and SCHED_IDLE.
    param.sched_priority = 0;
    return pthread_setschedparam(pthread_self(), policy, &param) == 0;
}

} // namespace

ThreadPriorityControl::ThreadPriorityControl() {
    // -1 is a valid nice value, so only errno tells a failure from a result.
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    initial_nice_ = errno == 0 ? nice : 0;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &initial_policy_, &param) != 0) {
        initial_policy_ = SCHED_OTHER;
    }
}

bool ThreadPriorityControl::apply(ThreadPriority priority) {
    bool ok = set_policy(priority == ThreadPriority::Idle ? SCHED_IDLE : initial_policy_);
    int nice = initial_nice_ + nice_offset(priority);
    // Started at 15, Lowest would give 25 and becomes 19.
    nice = nice < -20 ? -20 : (nice > 19 ? 19 : nice);
    // The call stands before ok so that the nice value is tried even when the policy was refused.
    ok = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0 && ok;
    return ok;
}

} // namespace movara::media
