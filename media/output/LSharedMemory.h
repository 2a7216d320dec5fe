#pragma once
// A file both this process and an encoder program map: a new file with a
// unique name (mode 0600, created exclusively) in the program's private
// temporary folder, removed again by Close.

#include "LFile.h"

class LSharedMemory {
public:
    explicit LSharedMemory(unsigned long size);
    ~LSharedMemory() { Close(); }
    LSharedMemory(const LSharedMemory&) = delete;
    LSharedMemory& operator=(const LSharedMemory&) = delete;

    // nullptr when the file could not be made or mapped.
    unsigned char* GetPtr() const { return m_address; }
    const char* GetPath() const { return m_path; }
    unsigned long GetSize() const { return m_size; }
    void Close();

private:
    int m_fd = -1;
    unsigned char* m_address = nullptr;
    unsigned long m_size = 0;
    char m_path[kMaxPathBytes] = {};
};

// Gives the open file descriptor size bytes; false when it cannot.
bool LSharedMemorySetFileSize(int fd, unsigned long size);
