// Reads arbitrary bytes as Dialogic ADPCM in uneven pieces, with seeks to odd
// and even samples and past the end: no crash, no memory error, and every
// sample asked for is written.
#include "FuzzSoundFile.h"
#include "LRawFile.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kMarker = 0x5A5A5A5A;

void ReadChecked(const LSoundSource& source, int frames)
{
    std::vector<int>& buffer = FuzzReadBuffer();
    std::fill_n(buffer.begin(), frames, kMarker);
    source.Read(buffer.data(), frames);
    if (std::find(buffer.begin(), buffer.begin() + frames, kMarker) != buffer.begin() + frames)
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // The first two bytes steer the reads; the rest is the file.
    char path[64];
    if (size < 2 || !FuzzStoreAsFile(data + 2, size - 2, path))
        return 0;
    const int piece = 1 + data[0] % 97;
    const int seekTo = data[1] * 3 - 40;
    LSoundSource source = LRawFile::OpenSource(path, LRawSettings{8000, 1, kRawCodecDialogicADPCM});
    for (int i = 0; i < 20; ++i)
        ReadChecked(source, piece);
    source.Seek(seekTo);
    ReadChecked(source, kMaxReadFrames);
    source.Seek(source.GetEndSample() - 1);
    ReadChecked(source, piece);
    return 0;
}
