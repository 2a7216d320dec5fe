#pragma once

#include <atomic>

// The vector instructions the signal kernels choose between. Each kernel takes the
// widest its processor runs, up to a cap: benchmarks and tests lower the cap to measure
// and check the narrower paths on a machine that has the wider ones (every path gives
// the same values). The program itself never lowers it.
enum class LVectorPath : int { kBaseline = 0, kAvx2 = 1, kAvx512 = 2 };

namespace vectorpath {
// Constant-initialised, so kernels that run while statics are still being set up read
// a settled value.
extern constinit std::atomic<int> gCap;
} // namespace vectorpath

// Whether kernels may take `path` (the processor's own support is checked apart).
inline bool VectorPathAllowed(LVectorPath path)
{
    return static_cast<int>(path) <= vectorpath::gCap.load(std::memory_order_relaxed);
}

// Set before the kernels run: a kernel already running finishes on the path it took.
void CapVectorPath(LVectorPath widest);

// The widest path this processor runs, and the one the kernels take under the cap.
LVectorPath ProcessorVectorPath();
LVectorPath VectorPathInUse();

// "AVX-512", "AVX2" or "baseline".
const char* VectorPathName(LVectorPath path);

// Parses a name as VectorPathName gives it, or "avx512", "avx2", "baseline" in any case;
// false for anything else.
bool ParseVectorPath(const char* text, LVectorPath& path);
