#pragma once
// The desktop's real-time broker (RealtimeKit on the system bus), asked for
// SCHED_FIFO where the process's own limits grant none (RLIMIT_RTPRIO 0), as
// Linux audio programs do. It grants only to a process whose real-time run
// time is capped (RLIMIT_RTTIME) at or below its RTTimeUSecMax, and only up
// to its MaxRealtimePriority: both are read from it and kept to.

#include <sys/types.h>

namespace platform {

// True when the broker made the thread (of this process) real-time at
// priority or the broker's highest below it. Waits for a few bus round trips:
// call from an ordinary thread, never from an audio callback.
bool RealtimeKitMakeThreadRealtime(pid_t threadId, int priority);

} // namespace platform
