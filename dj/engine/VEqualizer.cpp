/*
 * Chains one peaking filter per band over a source, each pass wrapping the result of the one
 * before.
 */
#include "VEqualizer.h"

#include "LSPParametricEq.h"

#include <algorithm>

LSoundSource VEqualizer::OpenSource(LSoundSource& upstream)
{
    LSoundSource source = upstream;
    for (int band = 0; band < kBandCount; ++band) {
        // A gain of -127 becomes -30 here; the stored gain keeps its value.
        const LdB<signed char> gain(std::max(gains[band].Get(), kDeepestCutDb));
        LSPParametricEq settings(gain, kBandFrequencyHz[band], kBandQ);
        source = settings.OpenSource(source);
    }
    return source;
}

void VEqualizer::Reset()
{
    for (LdB<signed char>& gain : gains)
        gain = LdB<signed char>(0);
}
