/*
 * Starts a stage from its source's format and carries an upstream error into its status.
 */
#include "LSoundProcessBase.h"

LSoundProcessBase::LSoundProcessBase(const LSoundSource& source)
    : LSoundSourceBase(source.GetSampleRate(), source.GetChannels(), source.GetPeakCeiling()),
      upstream(source)
{
    if (upstream.Error())
        status = kSoundStatusUpstreamError;
}
