#pragma once

#include "LSoundProcessBase.h"

#include <cstdint>
#include <memory>

// The cross-mix stage: the upstream A is played, and the partner B is blended in
// over A's first and last N frames, with weights that follow the count of frames
// delivered since the stage was built. B is brought to A's rate and channel count
// first, and the scratch buffers and weights are made here, so Read allocates
// nothing.
class LSRCCrossMix : public LSoundProcessBase {
public:
    // N of 0 or less: no fades, A alone.
    LSRCCrossMix(LSoundSource& upstream, const LSoundSource& partner, int fadeFrames);

    // Feeder thread: no allocation. Frames past A's end are silence.
    void Read(int* buffer, int frames) override;

    int GetFadeFrames() const { return fadeFrames; }
    // w_in[i] = i / N; the fade-out weight is 1 - w_in[i].
    float GetFadeInWeight(int i) const { return fadeIn[static_cast<std::size_t>(i)]; }
    float GetFadeOutWeight(int i) const { return fadeOut[static_cast<std::size_t>(i)]; }
    std::int64_t GetDeliveredFrames() const { return delivered; }

private:
    // n frames of A and B (n <= kMaxReadFrames), A weighted by wA and B by wB.
    void Blend(int* out, int n, const float* wA, const float* wB);

    LSoundSource second;
    int fadeFrames;
    std::unique_ptr<float[]> fadeIn;
    std::unique_ptr<float[]> fadeOut;
    std::unique_ptr<int[]> scratchA;
    std::unique_ptr<int[]> scratchB;
    std::int64_t delivered = 0;
    bool partnerFits = false;  // B has A's channel count
};
