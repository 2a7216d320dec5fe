#include "VEqualizer.h"

#include "LSPParametricEq.h"

LSoundSource VEqualizer::OpenSource(LSoundSource& upstream)
{
    LSoundSource source = upstream;
    for (int band = 0; band < kBandCount; ++band) {
        LSPParametricEq settings(gains[band], kBandFrequencyHz[band], kBandQ);
        source = settings.OpenSource(source);
    }
    return source;
}

void VEqualizer::Reset()
{
    for (LdB<signed char>& gain : gains)
        gain = LdB<signed char>(0);
}
