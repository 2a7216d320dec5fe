/*
 * Wraps the upstream in a limiter stage without asking its ceiling.
 */
#include "LSPPeakLimitNoBuffer.h"

#include "LSRCPeakLimitNoBuffer.h"

LSoundSource LSPPeakLimitNoBuffer::OpenSource(LSoundSource& upstream)
{
    return LSoundSource(new LSRCPeakLimitNoBuffer(upstream, ceiling));
}
