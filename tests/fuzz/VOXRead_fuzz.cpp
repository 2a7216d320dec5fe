// Reads arbitrary bytes as Dialogic ADPCM in uneven pieces, with seeks to odd
// and even samples and past the end: no crash, no memory error, and every
// sample asked for is written.
#include "LRawFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

int MemoryFile()
{
    static int fd = memfd_create("vox-fuzz", 0);
    return fd;
}

constexpr int kMarker = 0x5A5A5A5A;

void ReadChecked(const LSoundSource& source, std::vector<int>& buffer, int frames)
{
    std::fill_n(buffer.begin(), frames, kMarker);
    source.Read(buffer.data(), frames);
    for (int i = 0; i < frames; ++i)
        if (buffer[size_t(i)] == kMarker)
            std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes steer the reads; the rest is the file.
    const int piece = 1 + data[0] % 97;
    const int seekTo = data[1] * 3 - 40;
    const int fd = MemoryFile();
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data + 2, size - 2, 0) != static_cast<ssize_t>(size - 2))
        return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    LSoundSource source = LRawFile::OpenSource(path, LRawSettings{8000, 1, kRawCodecDialogicADPCM});
    static std::vector<int> buffer(kMaxReadFrames);
    for (int i = 0; i < 20; ++i)
        ReadChecked(source, buffer, piece);
    source.Seek(seekTo);
    ReadChecked(source, buffer, kMaxReadFrames);
    source.Seek(source.GetEndSample() - 1);
    ReadChecked(source, buffer, piece);
    return 0;
}
