#include "LVideoSourceBase.h"

void LVideoSourceBase::Release()
{
    if (iRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void LVideoSourceBase::SetAllocationFailed()
{
    iErrorCode = kVideoErrorAllocation;
    mFormat.Reset();
}
