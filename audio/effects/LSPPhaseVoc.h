#pragma once

#include "LSoundSource.h"

// The pitch-keeping tempo stage of decks, sound clips and the pitch shifter, as a
// plain value: a speed ratio (2.0 twice as fast, negative backwards) and whether the
// stage's positions count output frames (true) or upstream frames.
class LSPPhaseVoc {
public:
    static constexpr double kLargestVocoderRatio = 8.0;  // beyond: the granular stage
    static constexpr int kHopShift = 3;                   // synthesis hop N / 8

    LSPPhaseVoc(double speedRatio = 1.0, bool flag = true) : ratio(speedRatio), positionsInOutput(flag) {}

    // Beyond +-8 the granular speed stage; below 0 the reversed source under the
    // vocoder; otherwise the vocoder itself.
    LSoundSource OpenSource(LSoundSource& source) const;

    double ratio;
    bool positionsInOutput;
    // The vocoder plays its tail past the source's end (see LSRCPhaseVoc::SetPlaysTail).
    bool playsTail = false;
};
