// Opens arbitrary bytes as an AIFF or AIFC file and reads, seeks and reads again: no crash,
// no hang, no memory error whatever the chunk structure says.
#include "FuzzSoundFile.h"
#include "LAifFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    char path[64];
    if (FuzzStoreAsFile(data, size, path))
        FuzzReadSeekRead(LAifFile::OpenSource(path));
    return 0;
}
