// A copyable handle of a signal object: the two ends of a pipe that is set
// while it holds at least one byte. Waiting never clears it; Reset does.
#pragma once

#include "LSignalWait.h"

class LSignalObjectRef {
public:
    LSignalObjectRef() = default; // unusable: waits fail at once, Set does nothing
    LSignalObjectRef(int readDescriptor, int writeDescriptor)
        : m_readDescriptor(readDescriptor), m_writeDescriptor(writeDescriptor)
    {
    }

    // Writes one byte. A full pipe refuses it, which is harmless: the object
    // is set already. Safe from any thread.
    void Set() const;

    // Drains every byte, retrying interrupted reads. Meant for the owner
    // before it re-arms the signal.
    void Reset() const;

    // True once the pipe is readable within ms (kWaitForeverMs: no limit,
    // 0: just look). A wait that fails, or a reference that holds no pipe,
    // reports false like a time-out.
    bool WaitSignal(unsigned ms) const;
    bool IsSignaled() const { return WaitSignal(0); }

    // Waits on this and another signal object together; true when either is set.
    bool WaitSignalDual(const LSignalObjectRef& other, unsigned ms) const;

    bool IsValid() const { return m_readDescriptor >= 0 && m_writeDescriptor >= 0; }
    int GetReadDescriptor() const { return m_readDescriptor; }
    int GetWriteDescriptor() const { return m_writeDescriptor; }

protected:
    int m_readDescriptor = -1;
    int m_writeDescriptor = -1;
};
