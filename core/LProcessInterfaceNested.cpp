/*
 * Forwards calls unchanged and returns the inner interface's answer as it is, so a stop seen there
 * reaches the job; the inner interface has to outlive this object.
 */
#include "LProcessInterfaceNested.h"

bool LProcessInterfaceNested::IsToStop()
{
    return m_inner->IsToStop();
}

int LProcessInterfaceNested::ProcessWait(unsigned ms)
{
    return m_inner->ProcessWait(ms);
}

int LProcessInterfaceNested::ProcessWaitSignal(LSignalObjectRef ref, unsigned ms)
{
    return m_inner->ProcessWaitSignal(ref, ms);
}

int LProcessInterfaceNested::ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms)
{
    return m_inner->ProcessWaitSignalObjectGroup(group, ms);
}

void LProcessInterfaceNested::SetError(const char* text)
{
    m_inner->SetError(text);
}
