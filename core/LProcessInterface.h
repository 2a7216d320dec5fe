// The interface every long job is written against. A job is a free function
// Process(LProcessInterface&, T&) returning an LProcessResult; it asks this
// interface whether to stop, waits through it and reports status, progress
// and errors to it, without knowing whether it runs under a progress dialog,
// on a worker thread, in a child instance or with nobody watching.
#pragma once

#include "LSignalObjectGroup.h"
#include "LSignalObjectRef.h"

enum LProcessResult : int {
    kProcessDone = 0,
    kProcessStopped = 1, // at the user's or the owner's request
    kProcessFailed = 2,  // normally after SetError
};

// What the signal and group waits return. ProcessWait returns kWaitStopped
// on a stop and something else otherwise; callers test only for the stop.
enum LProcessWaitResult : int {
    kWaitSignaled = 0, // the awaited signal object (or a group member) is set
    kWaitStopped = 1,  // a stop was requested
    kWaitTimedOut = 2, // the time limit passed, or the wait failed
};

class LProcessInterface {
public:
    // Formatted reports are cut to this many bytes, the terminating NUL included.
    static constexpr int kFormatBufferBytes = 8192;

    virtual bool IsToStop() = 0;
    virtual int ProcessWait(unsigned ms) = 0;
    virtual int ProcessWaitSignal(LSignalObjectRef ref, unsigned ms) = 0;
    virtual int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) = 0;
    virtual void SetError(const char* text);
    virtual void SetStatus(const char* text, int line);
    virtual void SetProgress(double fraction);
    virtual void SetProgressIndeterminateOn();
    virtual void SetProgressIndeterminateOff();

    // printf-style reports; the line comes before the format.
    void SetStatusF(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void SetErrorF(const char* format, ...) __attribute__((format(printf, 2, 3)));

protected:
    LProcessInterface() = default;
    LProcessInterface(const LProcessInterface&) = default;
    LProcessInterface& operator=(const LProcessInterface&) = default;
    // Interfaces live on the stack of whoever runs the job and are never
    // deleted through this base.
    ~LProcessInterface() = default;
};
