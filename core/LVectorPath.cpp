/*
 * Picks the widest vector path that both the processor and a process-wide cap allow, and turns
 * paths into names and back. The cap starts at the widest path, so it restricts nothing until it
 * is lowered.
 */
#include "LVectorPath.h"

#include <strings.h>

namespace vectorpath {
constinit std::atomic<int> gCap{static_cast<int>(LVectorPath::kAvx512)};
} // namespace vectorpath

void CapVectorPath(LVectorPath widest)
{
    vectorpath::gCap.store(static_cast<int>(widest), std::memory_order_relaxed);
}

LVectorPath ProcessorVectorPath()
{
#if defined(__x86_64__)
    // Asked widest first, because a processor with AVX-512 also reports AVX2.
    if (__builtin_cpu_supports("avx512f"))
        return LVectorPath::kAvx512;
    if (__builtin_cpu_supports("avx2"))
        return LVectorPath::kAvx2;
#endif
    return LVectorPath::kBaseline;
}

LVectorPath VectorPathInUse()
{
    const LVectorPath processor = ProcessorVectorPath();
    // The narrower of the two: an AVX-512 processor (2) under an AVX2 cap (1) gives AVX2.
    return VectorPathAllowed(processor) ? processor : static_cast<LVectorPath>(vectorpath::gCap.load());
}

const char* VectorPathName(LVectorPath path)
{
    switch (path) {
    case LVectorPath::kAvx512:
        return "AVX-512";
    case LVectorPath::kAvx2:
        return "AVX2";
    case LVectorPath::kBaseline:
        break;
    }
    return "baseline";
}

bool ParseVectorPath(const char* text, LVectorPath& path)
{
    if (!text)
        return false;
    for (LVectorPath candidate : {LVectorPath::kBaseline, LVectorPath::kAvx2, LVectorPath::kAvx512})
        if (strcasecmp(text, VectorPathName(candidate)) == 0) {
            path = candidate;
            return true;
        }
    // The hyphen in "AVX-512" keeps this spelling from matching above. When nothing matches, path
    // is left untouched.
    if (strcasecmp(text, "avx512") == 0) {
        path = LVectorPath::kAvx512;
        return true;
    }
    return false;
}
