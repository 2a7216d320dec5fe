/*
 * Forwards written frames to the shared ring and marks the ring as having a writer for as long as
 * this front lives.
 */
#include "LSinkToSourceSink.h"

#include "LSinkToSourceBase.h"

LSinkToSourceSink::LSinkToSourceSink(LSinkToSourceBase& sharedRing)
    : LSoundSinkBase(sharedRing.GetSampleRate(), sharedRing.GetChannels()), ring(sharedRing)
{
    ring.AddReference();
    ring.AttachWriter(true);
}

LSinkToSourceSink::~LSinkToSourceSink()
{
    // Detaching comes before the release, which may delete the ring.
    ring.AttachWriter(false);
    ring.Release();
}

int LSinkToSourceSink::Write(const int* buffer, int frames)
{
    ring.Write(buffer, frames);
    framesWritten += frames;
    return frames;
}
