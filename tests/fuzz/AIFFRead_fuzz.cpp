// Opens arbitrary bytes as an AIFF or AIFC file and reads, seeks and reads again: no crash,
// no hang, no memory error whatever the chunk structure says.
#include "LAifFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

int MemoryFile()
{
    static int fd = memfd_create("aiff-fuzz", 0);
    return fd;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const int fd = MemoryFile();
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    LSoundSource source = LAifFile::OpenSource(path);
    static std::vector<int> buffer(size_t(kMaxReadFrames) * 255);
    source.Read(buffer.data(), 4096);
    source.Seek(source.GetEndSample() / 2);
    source.Read(buffer.data(), 4096);
    source.Seek(-10);
    source.Read(buffer.data(), 100);
    return 0;
}
