#pragma once
// Writes to a child program's standard input. The command is an argument
// vector, or a command line split into one (no shell ever runs it). A write
// to a child that has died fails with EPIPE.

#include "LChildProcess.h"

#include <cstdio>

class LPipeOut {
public:
    LPipeOut() = default;
    LPipeOut(const LPipeOut&) = delete;
    LPipeOut& operator=(const LPipeOut&) = delete;
    ~LPipeOut() { Close(); }

    bool _Open(const char* commandLine);
    bool _Open(const char* const* argv);
    // The stream and descriptor of the child's input; null / -1 when closed.
    FILE* GetStream() const { return m_stream; }
    int GetDescriptor() const { return m_fd; }
    // Closes the stream (the child sees the end of its input) and waits for
    // the child; its exit code, or -1 when it did not exit normally.
    int Close();

private:
    FILE* m_stream = nullptr;
    int m_fd = -1;
    LChildProcess m_child;
};
