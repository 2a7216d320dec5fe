// The one wait under every signal object, thread and job wait: poll() on a
// few descriptors with a time limit in milliseconds.
#pragma once

#include <poll.h>

// Time limits are unsigned milliseconds; all bits set means no limit.
constexpr unsigned kWaitForeverMs = 0xFFFFFFFFu;

// Waits until at least one of the descriptors is ready or the time limit has
// passed. Returns the number of ready descriptors (their revents say which),
// 0 when the time passed, -1 when the wait failed (a closed descriptor in the
// set included). An interrupted wait resumes with the time that is left, so a
// wait without limit only ends when a descriptor is ready.
int LSignalWaitPoll(pollfd* descriptors, unsigned count, unsigned ms);

// Setting a signal object publishes what its setter wrote before; a wait that
// finds it set sees that. The kernel's pipe orders this for real, but
// ThreadSanitizer does not see through poll(), so its builds are told here.
void LSignalWaitNoteSet(int readDescriptor);

// True when poll() reported a descriptor readable the way select() would:
// data, end of stream or an error condition.
inline bool LSignalWaitIsReadable(const pollfd& descriptor)
{
    return (descriptor.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}
