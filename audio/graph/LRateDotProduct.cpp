/*
 * Sums int products in 64 bits with one shared loop, reached through a baseline or an AVX2 wrapper
 * according to a flag set during static initialisation.
 */
#include "LRateDotProduct.h"

namespace {

inline std::int64_t DotLoop(const int* taps, const int* values, int count)
{
    std::int64_t sum = 0;
    // Each tap is widened before the multiply, since an int product could overflow; a count of
    // zero gives 0.
    for (int k = 0; k < count; ++k)
        sum += static_cast<std::int64_t>(taps[k]) * values[k];
    return sum;
}

std::int64_t DotBaseline(const int* taps, const int* values, int count)
{
    return DotLoop(taps, values, count);
}

__attribute__((target("avx2"))) std::int64_t DotAvx2(const int* taps, const int* values, int count)
{
    return DotLoop(taps, values, count);
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

} // namespace

std::int64_t LRateDotProduct(const int* taps, const int* values, int count)
{
    return kHasAvx2 ? DotAvx2(taps, values, count) : DotBaseline(taps, values, count);
}
