#pragma once
// The fuzz input as a file the tag readers can open: a memory file reached
// through /proc, rewritten for every input.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string TagFuzzFile(const std::uint8_t* data, size_t size)
{
    static const int fd = memfd_create("tag-fuzz", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return std::string();
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return path;
}
