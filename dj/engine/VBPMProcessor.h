#pragma once
// One BPM worker: runs the detection of the job it is given, stores a
// result in the BPM database and posts it to the job's handler.

#include "LProcessBPMDetectionData.h"
#include "LThread.h"
#include "VBPMQueueItem.h"

#include <atomic>

// The detection a worker runs; tests put a fake in its place.
using VBPMDetectFunction = LProcessResult (*)(LProcessInterface&, LProcessBPMDetectionData&);

class VBPMProcessor : public LThread {
public:
    VBPMProcessor();
    ~VBPMProcessor() override;

    // The detection every worker runs from its next job on; null restores
    // the real one.
    static void SetDetectFunction(VBPMDetectFunction function);

    LQueuedNotifyDataHandler* handler = nullptr; // taken from the job when it begins
    // Set and cleared by the main thread only while the thread does not run.
    VBPMQueueItem* job = nullptr;
    std::atomic<unsigned char> notify{1};        // results are posted while set

protected:
    void ThreadFunction() override;

private:
    // Marks the job finished and posts its result, with the record's user
    // flag read here (off the main thread) when readUserFlag.
    void Finish(VBPMQueueItem& item, bool readUserFlag);
};
