#pragma once

#include "LSRCConvChannels.h"

// Stereo from a mono upstream: both channels take the mono sample.
class LSRCConvMonoStereo : public LSRCConvChannels {
public:
    explicit LSRCConvMonoStereo(const LSoundSource& upstream) : LSRCConvChannels(upstream, 2) {}

protected:
    void ConvertFrames(int* out, const int* in, int frames) const override;
};
