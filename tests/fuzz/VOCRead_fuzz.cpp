// Opens arbitrary bytes as a Creative Voice File and reads, seeks and reads
// again: no crash, no hang, no memory error whatever the block chain says, and
// every frame asked for is written.
#include "FuzzSoundFile.h"
#include "LVocFile.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kMarker = 0x5A5A5A5A;

void ReadChecked(const LSoundSource& source, int frames)
{
    std::vector<int>& buffer = FuzzReadBuffer();
    const size_t values = size_t(frames) * source.GetChannels();
    std::fill_n(buffer.begin(), values, kMarker);
    source.Read(buffer.data(), frames);
    if (std::find(buffer.begin(), buffer.begin() + values, kMarker) != buffer.begin() + values)
        std::abort();  // a frame left as the buffer held it
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    char path[64];
    if (!FuzzStoreAsFile(data, size, path))
        return 0;
    LSoundSource source = LVocFile::OpenSource(path);
    ReadChecked(source, 4096);
    source.Seek(source.GetEndSample() / 2);
    ReadChecked(source, 4096);
    source.Seek(source.GetEndSample() - 3);
    ReadChecked(source, 100);
    source.Seek(0);
    ReadChecked(source, 7);
    return 0;
}
