#pragma once
// Other running programs: found by the file they run from or by their short
// name, started in the background, and watched until they end.

#include "LFile.h"
#include "LProcessInterface.h"

#include <sys/types.h>

// The first running process whose program file is exactly path (pid 0 and
// false when none).
bool LGetProcessId(pid_t& pid, const char* path);
// Starts the program at path in the background; its pid, or false when it
// cannot be started.
bool LRunApplicationToGetProcessId(const char* path, pid_t& pid);
// True when a process's short name (at most 15 characters on Linux) equals
// name exactly.
bool LIsApplicationRunning(const char* name);

// Watches one running process until it ends.
class LProcessObserver {
public:
    LProcessObserver(LProcessInterface& job, const char* path);
    LProcessObserver(LProcessInterface& job, const char* path, pid_t pid);
    LProcessObserver(const LProcessObserver&) = delete;
    LProcessObserver& operator=(const LProcessObserver&) = delete;
    ~LProcessObserver();

    // Starts watching pid; reports "%s is not running." when it is not.
    void Init(pid_t pid);
    // 2 when the process was not running, 0 when it ended, 1 when the job
    // asked to stop (the process keeps running).
    int WaitForeverForApplicationToExit();
    const char* GetName() const { return m_name; }

private:
    void StopWatching();

    LProcessInterface& m_job;
    pid_t m_pid = 0;
    int m_exited = -1; // a process descriptor: readable, like a set signal object, once the process has ended
    bool m_notRunning = false;
    char m_name[kMaxPathBytes] = {};
};
