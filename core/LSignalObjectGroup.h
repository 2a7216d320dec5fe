// A set of up to 256 signal objects waited on together. It keeps only the
// read ends; the signal objects themselves must outlive the group's waits.
#pragma once

#include "LSignalObjectRef.h"

class LSignalObjectGroup {
public:
    static constexpr int kMaxMembers = 256;

    // Adds the read end of ref; a full group, or a reference without a
    // pipe, ignores the call.
    void Add(const LSignalObjectRef& ref);

    // True when any member is set within ms; the group is not changed.
    bool Select(unsigned ms) const;
    bool IsSignaled() const { return Select(0); }

    int GetCount() const { return m_count; }
    int GetReadDescriptor(int index) const { return m_readDescriptors[index]; }

    // Fills descriptors (room for GetCount() entries) for one poll() over the members.
    void FillPollDescriptors(pollfd* descriptors) const;

private:
    int m_readDescriptors[kMaxMembers] {};
    int m_count = 0;
};
