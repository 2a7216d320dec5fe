// A deck effect chain file read from arbitrary bytes through the loader the
// main window uses: no crash, no read past a body, and a file that does not
// load whole adds no entry; both decks' lists stay the same length.
#include "EffectChainFiles.h"
#include "LProcessInterfaceVoid.h"
#include "VDeckEffectChainEdit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
int Count(VSoundProcess* e)
{
    int n = 0;
    for (; e != nullptr; e = e->next)
        ++n;
    return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    VSoundProcessChain chain;
    LProcessInterfaceVoid job;
    const EffectFileResult result = LoadDeckEffectChainBytes(bytes, chain, job);
    const int a = Count(*chain.GetProcessList(kDeckA));
    if (a != Count(*chain.GetProcessList(kDeckB)) || (result != EffectFileResult::kLoaded && a != 0))
        std::abort();
    return 0;
}
