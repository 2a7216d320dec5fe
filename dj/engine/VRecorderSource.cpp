#include "VRecorderSource.h"

#include "VRecorder.h"

VRecorderSource::VRecorderSource(const LSoundSource& wrapped, VRecorder* recorder)
    : LSoundSourceBase(wrapped.GetSampleRate(), wrapped.GetChannels(), kDefaultPeakCeiling), source(wrapped),
      recorder(recorder)
{
    status = wrapped.GetStatus();
}

void VRecorderSource::Read(int* buffer, int frames)
{
    source.Read(buffer, frames);
    if (recorder)
        recorder->Write(buffer, frames, channels);
}

VRingBufferSource::VRingBufferSource(VRecorder* recorder)
    : LSoundSourceBase(kDefaultSampleRateHz, 2, kDefaultPeakCeiling), recorder(recorder)
{
}

void VRingBufferSource::Read(int* buffer, int frames)
{
    recorder->ReadRing(buffer, frames);
}
