#pragma once

#include "LSRCConvChannels.h"

// N channels from K: output channel c takes input channel c mod K. Fewer channels
// keep the first ones; more repeat the input pattern (stereo to 4 is L, R, L, R, the
// layout of the two-device output).
class LSRCConvChannelsN : public LSRCConvChannels {
public:
    LSRCConvChannelsN(const LSoundSource& upstream, unsigned char outputChannels)
        : LSRCConvChannels(upstream, outputChannels)
    {
    }

protected:
    void ConvertFrames(int* out, const int* in, int frames) const override;
};
