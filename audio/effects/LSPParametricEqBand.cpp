/*
 * Names the parametric equaliser and clones it by copying the bands into a fresh object.
 */
#include "LSPParametricEqBand.h"

#include <cstring>

void LSPParametricEqBand::GetName(char* text) const
{
    std::strcpy(text, "Parametric EQ");
}

LSoundProcess* LSPParametricEqBand::GetNewCopy() const
{
    auto* copy = new LSPParametricEqBand;
    copy->CopyBandsFrom(*this);
    return copy;
}
