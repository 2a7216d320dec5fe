#include "VBPMProcessor.h"

#include "FileConversion.h"
#include "LBeatDetection.h"
#include "LQueuedNotifyDataHandler.h"
#include "VBPMDatabase.h"
#include "VBPMResult.h"

#include <atomic>
#include <cstdio>

namespace {

LProcessResult DetectTrack(LProcessInterface& job, LProcessBPMDetectionData& record)
{
    return Process(job, record);
}

std::atomic<VBPMDetectFunction> gDetect{DetectTrack};

constexpr int kResultFailed = kBPMResultFailed;
constexpr int kResultStored = kBPMResultStored;

} // namespace

VBPMResult VBPMResult::From(const LProcessBPMDetectionData& record)
{
    VBPMResult out;
    out.bpm = record.bpm;
    out.offset = record.offset;
    out.sampleRate = record.sampleRate;
    out.result = record.result;
    std::snprintf(out.path, sizeof out.path, "%s", record.path);
    return out;
}

VBPMProcessor::VBPMProcessor() : LThread("BPM worker") {}

VBPMProcessor::~VBPMProcessor()
{
    StopThreadAndWait();
}

void VBPMProcessor::SetDetectFunction(VBPMDetectFunction function)
{
    gDetect.store(function ? function : DetectTrack);
}

void VBPMProcessor::ThreadFunction()
{
    VBPMQueueItem* item = job;
    if (!item || !item->record)
        return;
    LProcessBPMDetectionData& record = *item->record;
    const char* path = item->path.c_str();
    record.result = 0;
    item->started = 1;
    record.progress = 0.0;
    handler = item->handler;

    // A track queued in bulk: what the main thread left out when queueing.
    if (item->checkFirst) {
        if (!LFile::Exists(path) || FileConversion::NeedConvert(path)) {
            record.result = kBPMResultSkipped;
            Finish(*item, false);
            return;
        }
        if (RetrieveBPMDataFromLibrary(record, path, true)) {
            // The stored values are the user's when there are such: they
            // are to be shown as they are.
            record.result = kResultStored;
            Finish(*item, false);
            return;
        }
    }

    const LProcessResult result = gDetect.load()(*this, record);
    record.source.Close(); // the job keeps its values, not the open file
    if (result == kProcessStopped)
        return;
    record.result = result == kProcessFailed ? kResultFailed : kResultStored;
    std::snprintf(record.path, sizeof record.path, "%s", path);
    if (record.result == kResultStored)
        AddBPMDataToLibrary(record);
    Finish(*item, true);
}

void VBPMProcessor::Finish(VBPMQueueItem& item, bool readUserFlag)
{
    LProcessBPMDetectionData& record = *item.record;
    std::snprintf(record.path, sizeof record.path, "%s", item.path.c_str());
    VBPMResult posted = VBPMResult::From(record);
    if (readUserFlag)
        posted.userEdited = IsBPMRecordUserEdited(item.path.c_str()) ? 1 : 0;
    // Finished before the result is posted: once the main thread has shown
    // the result, the job is no longer listed as in progress (its progress
    // would overwrite the tempo shown) while this thread ends.
    item.finished.store(true);
    if (notify.load() && handler)
        handler->PostNotifyFromSender(kNotifyBPMResult, &posted, sizeof posted);
}
