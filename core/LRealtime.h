#pragma once
// Real-time priority for threads the program does not start itself, and the
// desktop's broker asked where the process's own limits grant none (the
// rules of LThread::SetPriority otherwise).

#include <sys/types.h>

// The same as LMakeCurrentThreadRealtime for any thread of the process, from
// another thread.
bool LMakeThreadRealtime(pid_t threadId);

// Asks a service outside the process (the desktop's real-time broker) to
// give the thread SCHED_FIFO at about priority; true when it was granted.
using LRealtimeBroker = bool (*)(pid_t threadId, int priority);
// The broker asked when the process's own rights grant no real-time policy
// (SCHED_FIFO refused and RLIMIT_RTPRIO 0); null for none.
void LSetRealtimeBroker(LRealtimeBroker broker);

// Threads the program does not start itself (the sound driver's, the MIDI
// backend's) are made real-time by a helper thread: the request from the
// audio thread leaves its id and wakes the helper, so neither the policy
// change nor a broker's bus call ever runs on the audio path. Start the
// helper from an ordinary thread before the audio threads ask; a request
// without it is dropped.
void LStartRealtimeRequests();
// Audio thread: lock-free, no allocation; the calling thread is made
// real-time soon.
void LRequestRealtimeForCurrentThread();

// Called once, on the helper thread, when the first refusal is noted there
// (the broker's answer comes after the thread that asked has gone on), so
// the user can be told at once; null for none.
using LRealtimeRefusalReporter = void (*)();
void LSetRealtimeRefusalReporter(LRealtimeRefusalReporter reporter);
