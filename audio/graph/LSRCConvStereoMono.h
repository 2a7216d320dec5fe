#pragma once

#include "LSRCConvChannels.h"

// Mono from a stereo upstream: the average of left and right, truncated toward zero.
class LSRCConvStereoMono : public LSRCConvChannels {
public:
    explicit LSRCConvStereoMono(const LSoundSource& upstream) : LSRCConvChannels(upstream, 1) {}

protected:
    void ConvertFrames(int* out, const int* in, int frames) const override;
};
