/*
 * Checks loop bounds, then wraps the source in a loop node.
 */
#include "LLoopSource.h"

#include "LLoopSourceBase.h"

LSoundSource LLoopSource::OpenSource(LSoundSource& source, int start, int end)
{
    // A negative start passes; the node raises it to 0.
    if (end < 0 || start >= source.GetEndSample() || end < start)
        return LSoundSource(kSoundStatusInvalidLoop);
    return LSoundSource(new LLoopSourceBase(source, start, end));
}
