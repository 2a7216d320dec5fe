#pragma once
// Runs a tag reader on the fuzz input as a file: a memory file reached
// through /proc, rewritten for every input.

#include "LAudioTagData.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

template <class Read>
int TagFuzzRead(const std::uint8_t* data, size_t size, Read read)
{
    static const int fd = memfd_create("tag-fuzz", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    LAudioTagData tags;
    read(tags, path);
    return 0;
}
