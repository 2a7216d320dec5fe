/*
 * Reads the upstream in place and scales the block, leaving the samples untouched at unity gain.
 */
#include "LSRCGain.h"

#include "LBufferLevels.h"
#include "LdB.h"

LSRCGain::LSRCGain(LSoundSource& source, int gain, int ceiling) : LSoundProcessBase(source), gain512(gain)
{
    peakCeiling = ceiling;
}

void LSRCGain::Read(int* buffer, int frames)
{
    upstream.Read(buffer, frames);
    if (gain512 != kGainUnity512 && frames > 0)
        GainAudioBufferQuick(gain512, buffer, frames * channels);
}
