#include "LSignalWait.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>

// Elapsed time is measured on the monotonic clock so that a wall clock set
// back or forward neither stretches nor cuts a wait.
static int64_t MonotonicMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

static int FailIfClosed(const pollfd* descriptors, unsigned count, int ready)
{
    for (unsigned i = 0; i < count; ++i)
        if (descriptors[i].revents & POLLNVAL)
            return -1;
    return ready;
}

int LSignalWaitPoll(pollfd* descriptors, unsigned count, unsigned ms)
{
    const bool forever = ms == kWaitForeverMs;
    const int64_t deadline = forever ? 0 : MonotonicMilliseconds() + ms;
    for (;;) {
        int slice = -1;
        bool lastSlice = true;
        if (!forever) {
            int64_t remaining = deadline - MonotonicMilliseconds();
            if (remaining < 0)
                remaining = 0;
            lastSlice = remaining <= INT_MAX;
            slice = lastSlice ? int(remaining) : INT_MAX;
        }
        int ready = poll(descriptors, count, slice);
        if (ready > 0)
            return FailIfClosed(descriptors, count, ready);
        if (ready == 0) {
            if (lastSlice && !forever)
                return 0;
            continue;
        }
        if (errno != EINTR)
            return -1;
    }
}
