/*
 * Takes a flock lock by polling with growing sleeps, since a blocking flock has no time limit of
 * its own.
 */
#include "LFlockTimed.h"

#include <cerrno>
#include <ctime>
#include <sys/file.h>

namespace {

constexpr unsigned kFirstWaitDivisor = 32;

// Sleeps the whole time even when a signal interrupts the sleep.
void SleepMs(unsigned ms)
{
    struct timespec left = {time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

} // namespace

int flocktimed(int descriptor, int operation, unsigned timeoutMs)
{
    // The 1 added keeps short timeouts from starting at 0, which doubling would never grow. A
    // timeout of 200 sleeps 7, 14, 28, 56 and 112 ms.
    unsigned waitMs = timeoutMs / kFirstWaitDivisor + 1;
    for (;;) {
        if (flock(descriptor, operation | LOCK_NB) == 0)
            return 0;
        if (errno != EWOULDBLOCK)
            return -1;
        SleepMs(waitMs);
        waitMs *= 2;
        if (waitMs >= timeoutMs) {
            errno = EWOULDBLOCK;
            return -1;
        }
    }
}
