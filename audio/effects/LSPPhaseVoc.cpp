/*
 * Picks the stage for a tempo ratio: granular, vocoder, or vocoder over a reversed source.
 */
#include "LSPPhaseVoc.h"

#include "LSPReverse.h"
#include "LSPSpeed.h"
#include "LSRCPhaseVoc.h"

#include <cmath>

namespace {
constexpr double kGranularTargetSpeed = 1.0;
}

LSoundSource LSPPhaseVoc::OpenSource(LSoundSource& source) const
{
    // The sign goes along to LSPSpeed, which plays backwards itself: -10 goes there whole, while
    // -2 becomes a reversed source under a vocoder at 2. Exactly 8 stays with the vocoder.
    if (std::fabs(ratio) > kLargestVocoderRatio) {
        LSPSpeed granular(ratio, kGranularTargetSpeed, LSoundTime(0), positionsInOutput);
        return granular.OpenSource(source);
    }
    LSoundSource input = source;
    if (ratio < 0)
        input = LSPReverse::OpenSource(source);
    auto* stage = new LSRCPhaseVoc(input, std::fabs(ratio), positionsInOutput, kHopShift);
    stage->SetPlaysTail(playsTail);
    return LSoundSource(stage);
}
