// Opens arbitrary bytes as a Creative Voice File and reads, seeks and reads
// again: no crash, no hang, no memory error whatever the block chain says, and
// every frame asked for is written.
#include "LVocFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

int MemoryFile()
{
    static int fd = memfd_create("voc-fuzz", 0);
    return fd;
}

constexpr int kMarker = 0x5A5A5A5A;

void ReadChecked(const LSoundSource& source, std::vector<int>& buffer, int frames)
{
    const size_t values = size_t(frames) * source.GetChannels();
    std::fill_n(buffer.begin(), values, kMarker);
    source.Read(buffer.data(), frames);
    for (size_t i = 0; i < values; ++i)
        if (buffer[i] == kMarker)
            std::abort();  // a frame left as the buffer held it
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const int fd = MemoryFile();
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    LSoundSource source = LVocFile::OpenSource(path);
    static std::vector<int> buffer(size_t(kMaxReadFrames) * 255);
    ReadChecked(source, buffer, 4096);
    source.Seek(source.GetEndSample() / 2);
    ReadChecked(source, buffer, 4096);
    source.Seek(source.GetEndSample() - 3);
    ReadChecked(source, buffer, 100);
    source.Seek(0);
    ReadChecked(source, buffer, 7);
    return 0;
}
