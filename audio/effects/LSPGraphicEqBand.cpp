/*
 * Names the graphic equaliser and clones it by copying the bands into a fresh object.
 */
#include "LSPGraphicEqBand.h"

#include <cstring>

void LSPGraphicEqBand::GetName(char* text) const
{
    std::strcpy(text, "Graphic EQ");
}

LSoundProcess* LSPGraphicEqBand::GetNewCopy() const
{
    auto* copy = new LSPGraphicEqBand;
    copy->CopyBandsFrom(*this);
    return copy;
}
