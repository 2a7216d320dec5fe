/*
 * A pull for audio goes down the wrapped chain, and the filled block is copied to the recorder
 * before it returns to the player. The second source faces the other way and answers the writer's
 * pulls from the recorder's ring.
 */
#include "VRecorderSource.h"

#include "VRecorder.h"

VRecorderSource::VRecorderSource(const LSoundSource& wrapped, VRecorder* recorder)
    : LSoundSourceBase(wrapped.GetSampleRate(), wrapped.GetChannels(), wrapped.GetPeakCeiling()), source(wrapped),
      recorder(recorder)
{
    status = wrapped.GetStatus();
}

bool VRecorderSource::ControlMessage(int code, long* value)
{
    // What the chain below holds never reached the tap: nothing is held
    // between the tap and the player.
    if (code == kControlFramesBuffered) {
        if (value)
            *value = 0;
        return true;
    }
    return source.ControlMessage(code, value);
}

void VRecorderSource::Read(int* buffer, int frames)
{
    source.Read(buffer, frames);
    // Runs once the source has filled the buffer; with no recorder, audio is just passed on.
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
