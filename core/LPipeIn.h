#pragma once
// Reads a child program's standard output. The command is an argument vector,
// or a command line split into one (no shell ever runs it).

#include "LChildProcess.h"

#include <cstdio>

class LPipeIn {
public:
    LPipeIn() = default;
    LPipeIn(const LPipeIn&) = delete;
    LPipeIn& operator=(const LPipeIn&) = delete;
    ~LPipeIn() { Close(); }

    bool _Open(const char* commandLine);
    bool _Open(const char* const* argv);
    // The stream and descriptor of the child's output; null / -1 when closed.
    FILE* GetStream() const { return m_stream; }
    int GetDescriptor() const { return m_fd; }
    // Closes the stream and waits for the child; its exit code, or -1 when it
    // did not exit normally (or nothing was open).
    int Close();

private:
    FILE* m_stream = nullptr;
    int m_fd = -1;
    LChildProcess m_child;
};
