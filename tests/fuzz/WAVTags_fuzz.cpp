// Reads arbitrary bytes as RIFF INFO, DISP, bext and cart chunks: no crash, no hang, no memory error and no
// allocation beyond what the file holds, whatever the sizes inside say.
#include "TagFuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    return TagFuzzRead(data, size, [](LAudioTagData& tags, const char* path) {
        tags.ReadTagsCART(path);
        tags.ReadTagsBWF(path);
        tags.ReadTagsWAV(path);
    });
}
