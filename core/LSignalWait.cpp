/*
 * Turns poll() into a wait with a fixed end time: LSignalWaitPoll computes the deadline once,
 * polls in slices that fit an int and works out the remainder before each one. In ThreadSanitizer
 * builds, a setter and the wait that finds its signal also meet at a synchronisation point chosen
 * by the read descriptor.
 */
#include "LSignalWait.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORN_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
// GCC announces the sanitizer with this macro, while Clang answers through __has_feature.
#define VORN_THREAD_SANITIZER 1
#endif

#ifdef VORN_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);

// One synchronisation point per descriptor number; two descriptors sharing
// one only make the sanitizer see more ordering than there is.
static char sSyncPoints[4096];

static void* SyncPoint(int descriptor)
{
    // The remainder keeps the index in range: descriptor 4100 shares point 4 with descriptor 4.
    return &sSyncPoints[unsigned(descriptor) % sizeof sSyncPoints];
}

void LSignalWaitNoteSet(int readDescriptor)
{
    __tsan_release(SyncPoint(readDescriptor));
}

static void NoteReady(const pollfd* descriptors, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        if (LSignalWaitIsReadable(descriptors[i]))
            __tsan_acquire(SyncPoint(descriptors[i].fd));
}
#else
void LSignalWaitNoteSet(int) { }
static void NoteReady(const pollfd*, unsigned) { }
#endif

// Elapsed time is measured on the monotonic clock so that a wall clock set
// back or forward neither stretches nor cuts a wait.
static int64_t MonotonicMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// poll() counts a closed descriptor as ready, marked POLLNVAL, so a positive result must be
// searched before it can be passed on.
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
            // A passed deadline becomes 0, one last look without blocking; a negative value would
            // make poll() wait without limit.
            if (remaining < 0)
                remaining = 0;
            // A limit above INT_MAX is split: 3000000000 ms polls for 2147483647 ms first, then
            // for about 852516353 ms as the last slice.
            lastSlice = remaining <= INT_MAX;
            slice = lastSlice ? int(remaining) : INT_MAX;
        }
        int ready = poll(descriptors, count, slice);
        if (ready > 0) {
            NoteReady(descriptors, count);
            return FailIfClosed(descriptors, count, ready);
        }
        if (ready == 0) {
            if (lastSlice && !forever)
                return 0;
            continue;
        }
        if (errno != EINTR)
            return -1;
    }
}
