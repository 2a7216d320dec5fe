// The detection job for a track named by its path: opens it the way a deck
// does, then analyses the open source.
#include "LBeatDetection.h"
#include "LEngineOpenTrack.h"

#include "LOpenKnownSoundFile.h"

LProcessResult ProcessEngineOpenTrack(LProcessInterface& job, const char* path, LSoundSource& out)
{
    if (job.IsToStop())
        return kProcessStopped;
    out = LOpenKnownSoundFile(path);
    return out.Error() ? kProcessFailed : kProcessDone;
}

LProcessResult Process(LProcessInterface& job, LProcessBPMDetectionData& record)
{
    const LProcessResult opened = ProcessEngineOpenTrack(job, record.path, record.source);
    if (opened != kProcessDone) {
        record.bpm = LProcessSoundSourceBPMDetectionData::kNoBPM;
        record.offset = 0;
        record.beats.Clear();
        return opened;
    }
    return Process(job, static_cast<LProcessSoundSourceBPMDetectionData&>(record));
}
