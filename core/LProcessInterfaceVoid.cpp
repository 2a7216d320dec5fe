/*
 * Waits by blocking the calling thread, with no stop to report.
 */
#include "LProcessInterfaceVoid.h"

#include <cerrno>
#include <ctime>

int LProcessInterfaceVoid::ProcessWait(unsigned ms)
{
    // 1500 ms becomes 1 s and 500,000,000 ns.
    timespec remaining { time_t(ms / 1000), long(ms % 1000) * 1000000L };
    // An interrupted sleep leaves the unslept rest in remaining, so the loop sleeps only that.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
    return 0;
}

int LProcessInterfaceVoid::ProcessWaitSignal(LSignalObjectRef ref, unsigned ms)
{
    return ref.WaitSignal(ms) ? kWaitSignaled : kWaitTimedOut;
}

int LProcessInterfaceVoid::ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms)
{
    return group.Select(ms) ? kWaitSignaled : kWaitTimedOut;
}
