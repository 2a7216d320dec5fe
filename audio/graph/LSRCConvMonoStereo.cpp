/*
 * Writes each mono sample twice, as an interleaved left and right pair.
 */
#include "LSRCConvMonoStereo.h"

void LSRCConvMonoStereo::ConvertFrames(int* out, const int* in, int frames) const
{
    for (int f = 0; f < frames; ++f) {
        out[2 * f] = in[f];
        out[2 * f + 1] = in[f];
    }
}
