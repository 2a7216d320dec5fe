/*
 * Opens a low-pass stage at the current cutoff and supplies the effect's name.
 */
#include "LSPLowPass.h"

#include "LSRCLowPass.h"

#include <cstring>

LSoundSource LSPLowPass::OpenSource(LSoundSource& upstream)
{
    return LSoundSource(new LSRCLowPass(upstream, cutoff));
}

void LSPLowPass::GetName(char* text) const
{
    std::strcpy(text, "Low Pass");
}
