/*
 * Reads from the shared ring and keeps it marked as having a reader for as long as this front
 * lives.
 */
#include "LSinkToSourceSource.h"

#include "LSinkToSourceBase.h"

LSinkToSourceSource::LSinkToSourceSource(LSinkToSourceBase& sharedRing)
    : LSoundSourceBase(sharedRing.GetSampleRate(), sharedRing.GetChannels(), sharedRing.GetPeakCeiling()),
      ring(sharedRing)
{
    ring.AddReference();
    ring.AttachReader(true);
}

LSinkToSourceSource::~LSinkToSourceSource()
{
    // Detaching comes before the release, which may delete the ring.
    ring.AttachReader(false);
    ring.Release();
}

void LSinkToSourceSource::Read(int* buffer, int frames)
{
    ring.Read(buffer, frames);
}

int LSinkToSourceSource::GetEndSample() const
{
    // Reset before counting, so that frames arriving after the count set the signal again and wake
    // WaitForStreamingData.
    ring.GetDataSignal().Reset();
    return ring.GetHeldFrames();
}

bool LSinkToSourceSource::IsStreaming() const
{
    return ring.IsWriterAttached();
}

void LSinkToSourceSource::WaitForStreamingData(int milliseconds)
{
    ring.GetDataSignal().WaitSignal(static_cast<unsigned>(milliseconds < 0 ? 0 : milliseconds));
}
