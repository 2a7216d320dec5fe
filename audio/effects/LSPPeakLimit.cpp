/*
 * Inserts a limiter stage unless the upstream's reported ceiling already fits.
 */
#include "LSPPeakLimit.h"

#include "LSRCPeakLimit.h"

LSoundSource LSPPeakLimit::OpenSource(LSoundSource& upstream)
{
    if (upstream.GetPeakCeiling() <= ceiling)
        return upstream;
    return LSoundSource(new LSRCPeakLimit(upstream, ceiling));
}
