/*
 * Collects read ends in a fixed array and builds a fresh poll list from them for each wait, so no
 * revents carry over.
 */
#include "LSignalObjectGroup.h"

void LSignalObjectGroup::Add(const LSignalObjectRef& ref)
{
    if (m_count >= kMaxMembers || ref.GetReadDescriptor() < 0)
        return;
    m_readDescriptors[m_count++] = ref.GetReadDescriptor();
}

void LSignalObjectGroup::FillPollDescriptors(pollfd* descriptors) const
{
    for (int i = 0; i < m_count; ++i)
        descriptors[i] = { m_readDescriptors[i], POLLIN, 0 };
}

bool LSignalObjectGroup::Select(unsigned ms) const
{
    // Only the first m_count entries are filled and polled; with no members the wait lasts its
    // full limit.
    pollfd descriptors[kMaxMembers];
    FillPollDescriptors(descriptors);
    return LSignalWaitPoll(descriptors, unsigned(m_count), ms) > 0;
}
