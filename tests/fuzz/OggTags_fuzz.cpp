// Reads arbitrary bytes as Ogg Vorbis and Ogg Opus streams: no crash, no hang,
// no memory error, whatever the pages and comment lengths say.
#include "TagFuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    return TagFuzzRead(data, size, [](LAudioTagData& tags, const char* path) {
        tags.ReadTagsOGG(path);
        tags.ReadTagsOPUS(path);
    });
}
