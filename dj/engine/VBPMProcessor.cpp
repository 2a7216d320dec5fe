#include "VBPMProcessor.h"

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

constexpr int kResultFailed = 1;
constexpr int kResultStored = 2;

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
    if (!item)
        return;
    LProcessBPMDetectionData& record = item->record;
    record.result = 0;
    item->started = 1;
    record.progress = 0.0;
    handler = item->handler;

    const LProcessResult result = gDetect.load()(*this, record);
    record.source.Close(); // the job keeps its values, not the open file
    if (result == kProcessStopped)
        return;
    record.result = result == kProcessFailed ? kResultFailed : kResultStored;
    std::snprintf(record.path, sizeof record.path, "%s", item->path);
    if (record.result == kResultStored)
        AddBPMDataToLibrary(record);
    // Finished before the result is posted: once the main thread has shown
    // the result, the job is no longer listed as in progress (its progress
    // would overwrite the tempo shown) while this thread ends.
    item->finished.store(true);
    if (notify.load() && handler) {
        const VBPMResult posted = VBPMResult::From(record);
        handler->PostNotifyFromSender(kNotifyBPMResult, &posted, sizeof posted);
    }
}
