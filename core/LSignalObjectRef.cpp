/*
 * Works a signal object through its pipe: Set adds a byte, the waits poll the read end without
 * reading, and Reset empties it. One Set therefore satisfies every later wait until Reset is
 * called.
 */
#include "LSignalObjectRef.h"

#include <cerrno>
#include <unistd.h>

void LSignalObjectRef::Set() const
{
    if (m_writeDescriptor < 0)
        return;
    // Noted before the write, because a waiter may see the byte as soon as it is there.
    LSignalWaitNoteSet(m_readDescriptor);
    const unsigned char one = 1;
    ssize_t written;
    do {
        written = write(m_writeDescriptor, &one, 1);
    } while (written < 0 && errno == EINTR);
}

void LSignalObjectRef::Reset() const
{
    if (m_readDescriptor < 0)
        return;
    unsigned char bytes[64];
    for (;;) {
        // With 100 bytes pending, the reads return 64 and 36, and a third finds the pipe empty and
        // ends the loop.
        ssize_t got = read(m_readDescriptor, bytes, sizeof bytes);
        if (got > 0)
            continue;
        if (got < 0 && errno == EINTR)
            continue;
        return; // empty (EAGAIN) or closed
    }
}

bool LSignalObjectRef::WaitSignal(unsigned ms) const
{
    if (m_readDescriptor < 0)
        return false;
    pollfd descriptor { m_readDescriptor, POLLIN, 0 };
    return LSignalWaitPoll(&descriptor, 1, ms) > 0 && LSignalWaitIsReadable(descriptor);
}

bool LSignalObjectRef::WaitSignalDual(const LSignalObjectRef& other, unsigned ms) const
{
    if (m_readDescriptor < 0 || other.m_readDescriptor < 0)
        return false;
    pollfd descriptors[2] = { { m_readDescriptor, POLLIN, 0 }, { other.m_readDescriptor, POLLIN, 0 } };
    return LSignalWaitPoll(descriptors, 2, ms) > 0;
}
