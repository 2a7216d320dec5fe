#pragma once
// What starting and watching other programs needs from the job that runs it:
// stop requests, a wait on a descriptor that keeps the job's own duties
// going (events, progress), and its status and error reports.

#include <cstdint>

// Time limit meaning "no limit".
constexpr uint32_t kWaitForever = 4294967295u;

class LExternalProgramJob {
public:
    virtual bool IsToStop() = 0;
    // Waits until fd is readable: 0 readable, 1 stop requested, 2 time limit
    // passed (or the wait failed).
    virtual int WaitForDescriptor(int fd, uint32_t timeoutMs) = 0;
    virtual void SetError(const char* text) = 0;
    virtual void SetStatus(const char* text, int line) = 0;

protected:
    ~LExternalProgramJob() = default;
};
