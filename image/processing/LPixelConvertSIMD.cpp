#include "LPixelConvertSIMD.h"

#include <algorithm>
#include <atomic>

namespace {

#if defined(__SSE2__)
constexpr int kSupportedLevel = static_cast<int>(LPixelConvertLevel::SSE2); // every x86-64 processor has it
#else
constexpr int kSupportedLevel = static_cast<int>(LPixelConvertLevel::Scalar);
#endif

// Constant-initialised, so converters running during static start-up see it.
std::atomic<int> gLevel{kSupportedLevel};

} // namespace

LPixelConvertLevel LPixelConvertSIMD::Supported()
{
    return static_cast<LPixelConvertLevel>(kSupportedLevel);
}

LPixelConvertLevel LPixelConvertSIMD::Current()
{
    return static_cast<LPixelConvertLevel>(gLevel.load(std::memory_order_relaxed));
}

LPixelConvertLevel LPixelConvertSIMD::Set(LPixelConvertLevel level)
{
    const int capped = std::min(static_cast<int>(level), static_cast<int>(Supported()));
    return static_cast<LPixelConvertLevel>(gLevel.exchange(std::max(capped, 0), std::memory_order_relaxed));
}
