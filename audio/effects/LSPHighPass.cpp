/*
 * Opens the high-pass stage from cutoff and amount, and maps the presets to cutoff frequencies. A
 * preset is nothing more than a cutoff, so it can be recognised again from that value.
 */
#include "LSPHighPass.h"

#include "LSRCHighPass.h"

#include <cstring>

const char* const LSPHighPass::szAdvancedHighPassFilter[kPresetCount] = {"General Audio Cleanup",
                                                                         "Radio / Telephone Quality Audio"};
const int LSPHighPass::iHighPassFilterValues[kPresetCount] = {200, 4000};

LSoundSource LSPHighPass::OpenSource(LSoundSource& upstream)
{
    return LSoundSource(new LSRCHighPass(upstream, cutoff, amount));
}

void LSPHighPass::GetName(char* text) const
{
    std::strcpy(text, "High Pass");
}

void LSPHighPass::GetPresetsName(int index, char* text) const
{
    if (index >= 0 && index < kPresetCount)
        std::strcpy(text, szAdvancedHighPassFilter[index]);
}

void LSPHighPass::SetPreset(int index)
{
    // An index out of range changes nothing, and amount keeps its value in either case.
    if (index >= 0 && index < kPresetCount)
        cutoff = iHighPassFilterValues[index];
}

int LSPHighPass::GetIndexInPreset() const
{
    // Needs an exact match: 200 Hz gives 0, 201 Hz gives -1.
    for (int i = 0; i < kPresetCount; ++i)
        if (iHighPassFilterValues[i] == cutoff)
            return i;
    return -1;
}
