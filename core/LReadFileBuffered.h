#pragma once
// A buffered reader with 64-bit positions. Small reads (headers, chunk
// fields) are served from an 8 KiB buffer; larger reads on an empty buffer go
// straight to the file in one call. The buffer is valid until the next seek.

#include <cstddef>
#include <cstdint>

constexpr size_t kReadBufferBytes = 8192;
constexpr size_t kReadDirectThresholdBytes = 256;

class LReadFileBuffered
{
public:
    LReadFileBuffered() = default;
    LReadFileBuffered(const LReadFileBuffered&) = delete;
    LReadFileBuffered& operator=(const LReadFileBuffered&) = delete;
    ~LReadFileBuffered() { Close(); }

    // A media file, no lock.
    bool Open(const char* path);
    // One of the system's own data files, shared lock (see LFileOpen.h).
    bool OpenShared(const char* path, unsigned timeoutMs = 0);
    // Takes ownership of an open descriptor.
    void Attach(int descriptor);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Bytes delivered; short only at the end of the file or on an error.
    size_t Read(void* buffer, size_t count);
    int64_t Tell64() const;
    // Moves by offset from the logical position.
    bool SeekOffset64(int64_t offset);
    // Moves to an absolute position.
    bool Seek64(int64_t position);

private:
    size_t Unread() const { return m_end - m_position; }

    int m_fd = -1;
    unsigned char m_buffer[kReadBufferBytes];
    size_t m_position = 0;
    size_t m_end = 0;
};

// The chunk reader's name for the same stream.
using LInputStreamFile = LReadFileBuffered;
