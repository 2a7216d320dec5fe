#pragma once

// The job interface the image codecs run against: a stop test, status,
// progress and error reports. This header stands in for the core job
// interface until that lands; it keeps the same operations in the same
// order, minus the signal waits, which the image library never calls.
// Jobs and test doubles derive from LProcessInterfaceVoid, so they build
// unchanged against the core version.

// The result of a job.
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
