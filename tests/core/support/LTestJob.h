#pragma once
// A job interface for tests: a stop can be requested from any thread, and
// the progress and errors reported are kept.

#include "LProcessInterface.h"

#include <atomic>
#include <string>
#include <unistd.h>

class LTestJob : public LProcessInterface {
public:
    bool IsToStop() override { return stop; }
    int ProcessWait(unsigned ms) override
    {
        usleep(ms * 1000);
        return IsToStop() ? kWaitStopped : kWaitTimedOut;
    }
    int ProcessWaitSignal(LSignalObjectRef, unsigned ms) override { return ProcessWait(ms); }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned ms) override { return ProcessWait(ms); }
    void SetError(const char* text) override { error = text; }
    void SetProgress(double fraction) override { lastProgress = fraction; }

    std::atomic<bool> stop {false};
    std::string error;
    double lastProgress = -1;
};
