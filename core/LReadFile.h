#pragma once
// Files open for reading: LReadFileRef is a non-owning handle used by
// reference in jobs and readers; LReadFile owns its descriptor.

#include <cstddef>
#include <sys/types.h>

class LReadFileRef
{
public:
    LReadFileRef() = default;
    explicit LReadFileRef(int descriptor) : m_fd(descriptor) {}

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }

    // One line without its end (CR, LF, CR LF or LF CR), cut to size-1
    // characters, the rest of the line dropped. True for every line, an empty
    // one included; at the end of the file true only when characters were
    // read. Reads a byte per call: for short text files.
    bool ReadLine(char* buffer, size_t size);
    // Bytes read, short only at the end or on an error.
    size_t Read(void* buffer, size_t count);

protected:
    int m_fd = -1;
};

class LReadFile : public LReadFileRef
{
public:
    LReadFile() = default;
    LReadFile(const LReadFile&) = delete;
    LReadFile& operator=(const LReadFile&) = delete;
    ~LReadFile() { Close(); }

    // A media file, no lock.
    bool Open(const char* path);
    // One of the system's own data files, with a shared lock taken at once
    // (timeoutMs 0) or within timeoutMs.
    bool OpenShared(const char* path, unsigned timeoutMs = 0);
    void Close();
    // Hands the descriptor to a new owner; the file is left without one.
    int Detach()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
};
