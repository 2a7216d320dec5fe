/*
 * Opens a granular speed stage from the current public settings.
 */
#include "LSPSpeed.h"

#include "LSRCSpeed.h"

LSoundSource LSPSpeed::OpenSource(LSoundSource& upstream)
{
    return LSoundSource(new LSRCSpeed(upstream, speed, targetSpeed, rampTime, positionsInOutput));
}
