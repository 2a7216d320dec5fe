#pragma once

// The job interface the image codecs run against: a stop test, status,
// progress and error reports. It is the core's LProcessInterface; until the
// core provides it, a stand-in with the same names, operations and order
// (minus the signal waits, which the image library never calls) fills in.
// Jobs and test doubles derive from LProcessInterfaceVoid, so they build
// unchanged against either.

#if __has_include(<LProcessInterfaceVoid.h>)

#include <LProcessInterface.h>
#include <LProcessInterfaceVoid.h>

#else

enum LProcessResult : int {
    kProcessDone = 0,
    kProcessStopped = 1, // the job interface asked the job to stop
    kProcessFailed = 2,
};

class LProcessInterface {
public:
    virtual bool IsToStop() = 0;
    virtual void SetError(const char* /*text*/) {}
    virtual void SetStatus(const char* /*text*/, int /*line*/) {}
    virtual void SetProgress(double /*fraction*/) {}
    virtual void SetProgressIndeterminateOn() {}
    virtual void SetProgressIndeterminateOff() {}

protected:
    ~LProcessInterface() = default;
};

// A job interface that never asks to stop and ignores every report.
class LProcessInterfaceVoid : public LProcessInterface {
public:
    bool IsToStop() override { return false; }
};

#endif

// A job interface over a parent that fits a nested job's reports into the
// parent's: status one line lower, progress start + p * scale; stop tests
// and errors pass straight through. It lives only as long as the nested call.
#if __has_include(<LProcessInterfaceSubProcess.h>)

#include <LProcessInterfaceSubProcess.h>

#else

class LProcessInterfaceSubProcess : public LProcessInterface {
public:
    LProcessInterfaceSubProcess(LProcessInterface& parent, double start, double scale)
        : mParent(parent), fStart(start), fScale(scale)
    {
    }

    bool IsToStop() override { return mParent.IsToStop(); }
    void SetError(const char* text) override { mParent.SetError(text); }
    void SetStatus(const char* text, int line) override { mParent.SetStatus(text, line + 1); }
    void SetProgress(double fraction) override { mParent.SetProgress(fStart + fraction * fScale); }

private:
    LProcessInterface& mParent;
    double fStart;
    double fScale;
};

#endif
