/*
 * The base reads through the converter, then its format fields are overwritten from the sound,
 * whose error carries over.
 */
#include "LSRCPitchSpeed.h"

LSRCPitchSpeed::LSRCPitchSpeed(LSoundSource& source, LSoundSource& converted) : LSoundProcessBase(converted)
{
    sampleRate = source.GetSampleRate();
    channels = source.GetChannels();
    peakCeiling = source.GetPeakCeiling();
    if (source.Error())
        status = kSoundStatusUpstreamError;
}
