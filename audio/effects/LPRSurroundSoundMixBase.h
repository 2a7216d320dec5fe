#pragma once

#include "LSoundProcessBase.h"
#include "LSpeakerLayout.h"
#include "LSpeakerMixMatrix.h"
#include "LSurroundResampler.h"

#include <memory>

// The speaker-layout mix stage: reads the upstream in the source layout and
// delivers the target layout's channels, computing in floating point (a sample
// is value x 2^-19) through the installed resampler or its own gains. Buffers are
// made when the stage is built; reads of any length are served in blocks.
class LPRSurroundSoundMixBase : public LSoundProcessBase {
public:
    static constexpr int kPeakCeiling = 1 << 21;

    // A stage that cannot mix (a code outside the table, a target without
    // channels, a source layout whose channel count is not the upstream's)
    // has status 3 and delivers silence.
    LPRSurroundSoundMixBase(LSoundSource& upstream, LSpeakerLayout from, LSpeakerLayout to);
    ~LPRSurroundSoundMixBase() override;

    // Feeder thread: no allocation (unless an installed resampler allocates).
    void Read(int* buffer, int frames) override;

    bool IsReady() const { return ready; }
    int GetInputChannels() const { return inputChannels; }

private:
    // One block of at most kMaxReadFrames frames.
    void MixBlock(int* out, int frames);

    int inputChannels = 0;
    bool ready = false;
    void* resampler = nullptr;  // a context of the installed resampler, or null
    LSurroundResampler library;  // the resampler that made the context
    std::unique_ptr<LSpeakerMixMatrix> matrix;
    std::unique_ptr<int[]> block;
    std::unique_ptr<float[]> inFloats;
    std::unique_ptr<float[]> outFloats;
};
