#pragma once
// Shared by the sound-file fuzz targets: the input as a file that the readers
// open by path, and the usual read-seek-read exercise of the source they return.

#include "LSoundSource.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

// Stores the bytes in a memory file (one per process, rewritten for each
// input) and gives its path; false when they could not be stored.
inline bool FuzzStoreAsFile(const std::uint8_t* data, size_t size, char (&path)[64])
{
    static const int fd = memfd_create("sound-fuzz", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return false;
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return true;
}

// A buffer for any read: 8192 frames of 255 channels.
inline std::vector<int>& FuzzReadBuffer()
{
    static std::vector<int> buffer(size_t(kMaxReadFrames) * 255);
    return buffer;
}

// Reads, seeks to the middle and reads, seeks before the start and reads.
inline void FuzzReadSeekRead(const LSoundSource& source)
{
    std::vector<int>& buffer = FuzzReadBuffer();
    source.Read(buffer.data(), 4096);
    source.Seek(source.GetEndSample() / 2);
    source.Read(buffer.data(), 4096);
    source.Seek(-10);
    source.Read(buffer.data(), 100);
}
