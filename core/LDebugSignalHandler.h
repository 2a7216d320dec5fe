// The process's signal set-up, run first thing by the program entry:
// SIGPIPE is ignored, so writes to a closed pipe fail with an error; a fault
// (SIGQUIT, SIGILL, SIGFPE, SIGSEGV, SIGBUS) runs the crash handler; SIGINT
// and SIGTERM end the application loop.
#pragma once

// The first fault leaves a crash record for the next start and, for the
// fault signals, ends the process with this status (the shell sees 154).
// Any later fault ends the process at once; a later SIGQUIT is ignored.
constexpr int kCrashExitStatus = 666;

// Plugs the thread registry into the start-up hooks, notes the system facts
// and the crash record's path, and installs the handlers. May be called again
// (tests do, after pointing the runtime folder elsewhere).
void LDebugInitDiagnostics();

// The handlers themselves. They only do async-signal-safe work: write the
// crash record, remove the run marker, wake the loop, _exit.
void LDebugSignalHandler(int signalNumber);
void LIntTermSignalHandler(int signalNumber);

bool LDebugHasCrashed(); // the crash flag
