#include "LPixelConvertSIMD.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr int kUnset = -1;

int DetectLevel()
{
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    // Every x86-64 processor has SSE2; the others are asked of the processor.
    if (__builtin_cpu_supports("avx2"))
        return static_cast<int>(LPixelConvertLevel::AVX2);
    return static_cast<int>(__builtin_cpu_supports("ssse3") ? LPixelConvertLevel::SSSE3 : LPixelConvertLevel::SSE2);
#else
    return static_cast<int>(LPixelConvertLevel::Scalar);
#endif
}

// Constant-initialised, so converters running during static start-up see a
// valid value: unset means the supported level.
std::atomic<int> gLevel{kUnset};

} // namespace

LPixelConvertLevel LPixelConvertSIMD::Supported()
{
    static const int level = DetectLevel();
    return static_cast<LPixelConvertLevel>(level);
}

LPixelConvertLevel LPixelConvertSIMD::Current()
{
    const int level = gLevel.load(std::memory_order_relaxed);
    return level == kUnset ? Supported() : static_cast<LPixelConvertLevel>(level);
}

LPixelConvertLevel LPixelConvertSIMD::Set(LPixelConvertLevel level)
{
    const int capped = std::min(static_cast<int>(level), static_cast<int>(Supported()));
    const int previous = gLevel.exchange(std::max(capped, 0), std::memory_order_relaxed);
    return previous == kUnset ? Supported() : static_cast<LPixelConvertLevel>(previous);
}
