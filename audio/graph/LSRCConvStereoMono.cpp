#include "LSRCConvStereoMono.h"

#include <cstdint>

void LSRCConvStereoMono::ConvertFrames(int* out, const int* in, int frames) const
{
    // 64-bit sum: two values near the 32-bit limits must not overflow.
    for (int f = 0; f < frames; ++f)
        out[f] = static_cast<int>((static_cast<std::int64_t>(in[2 * f]) + in[2 * f + 1]) / 2);
}
