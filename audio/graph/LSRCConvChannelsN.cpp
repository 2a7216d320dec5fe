/*
 * Maps interleaved frames by repeating or cutting the input channel pattern.
 */
#include "LSRCConvChannelsN.h"

void LSRCConvChannelsN::ConvertFrames(int* out, const int* in, int frames) const
{
    const int inChannels = GetUpstreamChannels();
    const int outChannels = channels;
    for (int f = 0; f < frames; ++f) {
        const int* frameIn = in + static_cast<long>(f) * inChannels;
        int* frameOut = out + static_cast<long>(f) * outChannels;
        // From 2 to 5 channels the inputs taken are 0, 1, 0, 1, 0.
        for (int c = 0; c < outChannels; ++c)
            frameOut[c] = frameIn[c % inChannels];
    }
}
