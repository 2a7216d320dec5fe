/*
 * Turns the stored layout pair into a mix stage over a working upstream.
 */
#include "LPRSurroundSoundMix.h"

#include "LPRSurroundSoundMixBase.h"

LSoundSource LPRSurroundSoundMix::OpenSource(LSoundSource& upstream)
{
    if (upstream.Error())
        return upstream;
    return LSoundSource(new LPRSurroundSoundMixBase(upstream, source, target));
}
