// The detection job for a track named by its path: opens it the way a deck
// does, then analyses the open source.
#include "LBeatDetection.h"

#include "DJOpenTrack.h"

LProcessResult Process(LProcessInterface& job, LProcessBPMDetectionData& record)
{
    const LProcessResult opened = DJOpenTrack(record.source, record.path, job);
    if (opened != kProcessDone) {
        record.bpm = LProcessSoundSourceBPMDetectionData::kNoBPM;
        record.offset = 0;
        record.beats.Clear();
        return opened;
    }
    return Process(job, static_cast<LProcessSoundSourceBPMDetectionData&>(record));
}
