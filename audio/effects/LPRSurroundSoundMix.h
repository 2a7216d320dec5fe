#pragma once

#include "LSoundProcess.h"
#include "LSpeakerLayout.h"

// Settings of the speaker-layout mix: converts a source from one speaker layout to
// another (5.1 to stereo, say). The source layout describes the upstream, so its
// channel count must be the upstream's. Not offered as an effect.
class LPRSurroundSoundMix : public LSoundProcess {
public:
    LPRSurroundSoundMix(LSpeakerLayout from, LSpeakerLayout to) : source(from), target(to) {}

    // The upstream itself when it is in error, otherwise the mix stage
    // (LPRSurroundSoundMixBase).
    LSoundSource OpenSource(LSoundSource& upstream) override;

    LSpeakerLayout GetSourceLayout() const { return source; }
    LSpeakerLayout GetTargetLayout() const { return target; }

private:
    LSpeakerLayout source;
    LSpeakerLayout target;
};
