// Reads arbitrary bytes as MP4 atoms: no crash, no hang, no memory error and no
// allocation beyond what the file holds, whatever the sizes inside say.
#include "LAudioTagData.h"
#include "TagFuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string path = TagFuzzFile(data, size);
    if (path.empty())
        return 0;
    LAudioTagData tags;
    tags.ReadTagsM4A(path.c_str());
    return 0;
}
