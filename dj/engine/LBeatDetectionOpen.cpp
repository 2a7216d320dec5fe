// The detection job for a track named by its path: opens it the way a deck
// does (the open-any-sound-file path, without dialogs), then analyses it.
#include "LBeatDetection.h"

#include "ProcessGenSourceOpenSource.h"

LProcessResult Process(LProcessInterface& job, LProcessBPMDetectionData& record)
{
    LGenSourceOpenInterfaceProcess opening(job);
    const LProcessResult opened = ProcessGenSourceOpenSource(record.source, record.path, opening, true, "");
    if (opened != kProcessDone) {
        record.bpm = LProcessSoundSourceBPMDetectionData::kNoBPM;
        record.offset = 0;
        record.beats.Clear();
        return opened == kProcessStopped ? kProcessStopped : kProcessFailed;
    }
    return Process(job, static_cast<LProcessSoundSourceBPMDetectionData&>(record));
}
