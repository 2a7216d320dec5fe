#pragma once
// A child program with a pipe to its standard input and one from its
// standard output; its standard error is the program's own. The command is
// an argument vector, or a command line split into one (no shell ever runs
// it). Closing the descriptors and collecting the exit are the owner's.
// A write to a child that has died fails with EPIPE.

#include "LChildProcess.h"

#include <sys/types.h>

class LPipeInOut {
public:
    LPipeInOut() = default;
    LPipeInOut(const LPipeInOut&) = delete;
    LPipeInOut& operator=(const LPipeInOut&) = delete;
    ~LPipeInOut();

    // The two sizes are accepted for callers that pass buffer sizes; unused.
    // False, with both descriptors -1, when the program cannot be started
    // (a missing program is known here, before anything is written).
    bool _Open(const char* commandLine, unsigned long = 0, unsigned long = 0);
    bool _Open(const char* const* argv);

    int m_read = -1;   // the child's standard output
    int m_write = -1;  // the child's standard input
    pid_t m_pid = -1;

    void CloseWrite();
    void CloseRead();
    // Waits for the child; its exit code, or -1 when it did not exit normally
    // (or there was none).
    int WaitForExit();
    // Stops the child (SIGTERM) and collects it.
    void Terminate();
};
