// The detection job for a track named by its path: opens it the way a deck
// does, then analyses the open source.
#include "LBeatDetection.h"

#include "LOpenKnownSoundFile.h"

LProcessResult Process(LProcessInterface& job, LProcessBPMDetectionData& record)
{
    record.source = LOpenKnownSoundFile(record.path);
    if (record.source.Error()) {
        record.bpm = LProcessSoundSourceBPMDetectionData::kNoBPM;
        record.offset = 0;
        record.beats.Clear();
        return kProcessFailed;
    }
    return Process(job, static_cast<LProcessSoundSourceBPMDetectionData&>(record));
}
