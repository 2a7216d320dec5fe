/*
 * Builds the pitch shift stage from a callback if one is set, otherwise from points.
 */
#include "LSPVarPitchShift.h"

#include "LSRCVarPitchShift.h"

LSoundSource LSPVarPitchShift::OpenSource(LSoundSource& upstream)
{
    if (callback)
        return LSoundSource(new LSRCVarPitchShift(upstream, callback, callbackData, points));
    return LSoundSource(new LSRCVarPitchShift(upstream, points, step));
}
