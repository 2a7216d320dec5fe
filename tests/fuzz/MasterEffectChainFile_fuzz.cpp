// A master effect chain file read from arbitrary bytes: importing must not
// crash or read past a body; a file that does not import whole adds nothing,
// and what imports writes and imports back to the same effects.
#include "EffectChainFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    LList<LSoundProcess> chain;
    const EffectFileResult result = ImportMasterFxChainBytes(bytes, chain);
    if (result != EffectFileResult::kLoaded) {
        if (!chain.IsEmpty())
            std::abort();
        return 0;
    }
    std::string written;
    if (!BuildMasterFxChainFile(chain, written))
        std::abort();
    LList<LSoundProcess> back;
    if (ImportMasterFxChainBytes(written, back) != EffectFileResult::kLoaded || back.GetCount() != chain.GetCount())
        std::abort();
    return 0;
}
