/*
 * Wraps a source in a stage that plays it reversed.
 */
#include "LSPReverse.h"

#include "LSRCReverse.h"

LSoundSource LSPReverse::OpenSource(LSoundSource& source)
{
    return LSoundSource(new LSRCReverse(source));
}
