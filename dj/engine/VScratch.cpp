/*
 * Wraps the upstream in a scratch stage built from the stored settings.
 */
#include "VScratch.h"

#include "VSRCScratch.h"

LSoundSource VScratch::OpenSource(LSoundSource& upstream)
{
    return LSoundSource(new VSRCScratch(upstream, moves, start));
}
