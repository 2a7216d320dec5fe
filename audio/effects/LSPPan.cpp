/*
 * Copies the pan points in and opens pan stages from them.
 */
#include "LSPPan.h"

#include "LSRCPan.h"

LSPPan::LSPPan(const LList<LPanPoint>& from)
{
    LPanPointsCopy(points, from);
}

LSoundSource LSPPan::OpenSource(LSoundSource& upstream)
{
    return LSoundSource(new LSRCPan(upstream, points));
}
