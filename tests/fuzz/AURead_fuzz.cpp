// Opens arbitrary bytes as an AU file and reads, seeks and reads again: no crash,
// no hang, no memory error whatever the chunk structure says.
#include "FuzzSoundFile.h"
#include "LAuFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    char path[64];
    if (FuzzStoreAsFile(data, size, path))
        FuzzReadSeekRead(LAuFile::OpenSource(path));
    return 0;
}
