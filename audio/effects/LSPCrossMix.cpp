/*
 * Opens a new LSRCCrossMix with the stored second source and fade length.
 */
#include "LSPCrossMix.h"

#include "LSRCCrossMix.h"

LSoundSource LSPCrossMix::OpenSource(LSoundSource& upstream)
{
    return LSoundSource(new LSRCCrossMix(upstream, second, length));
}
