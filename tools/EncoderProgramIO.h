#pragma once
// Shared by the encoder programs: standard input read in whole blocks,
// standard output written in full, packets framed as a 4-byte length in the
// machine's byte order plus the bytes.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

// Fills buffer from standard input; the bytes read (fewer only at the end).
inline size_t ReadInputBlock(void* buffer, size_t bytes)
{
    unsigned char* p = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = read(0, p + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

inline bool WriteOutput(const void* data, size_t bytes)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (bytes > 0) {
        const ssize_t n = write(1, p, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

inline bool WritePacket(const void* data, size_t bytes)
{
    const int32_t length = static_cast<int32_t>(bytes);
    return WriteOutput(&length, sizeof length) && WriteOutput(data, bytes);
}
