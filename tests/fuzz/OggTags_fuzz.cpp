// Reads arbitrary bytes as Ogg Vorbis and Ogg Opus streams: no crash, no hang,
// no memory error, whatever the pages and comment lengths say.
#include "LAudioTagData.h"
#include "TagFuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string path = TagFuzzFile(data, size);
    if (path.empty())
        return 0;
    LAudioTagData tags;
    tags.ReadTagsOGG(path.c_str());
    tags.ReadTagsOPUS(path.c_str());
    return 0;
}
