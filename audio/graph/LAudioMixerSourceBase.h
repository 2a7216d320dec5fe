#pragma once
#include "LSoundSourceBase.h"

#include <memory>

class LAudioMixer;
class LAudioMixerSource;

// The summing source of an LAudioMixer: reads every input in turn and adds its
// routed channels, scaled by their gains, into the output. Nothing is clipped.
class LAudioMixerSourceBase : public LSoundSourceBase {
public:
    static constexpr int kScratchValues = 16384;
    static constexpr int kGainSplitBits = 12;
    static constexpr int kGainSplitMask = 0xFFF;

    LAudioMixerSourceBase(const LAudioMixer& owner, int rate, unsigned char outputChannels);

    // Runs on the feeder thread: no allocation, no lock; wide inputs are read in
    // pieces that fit the scratch.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override;
    int GetEndSample() const override;
    // Every input moves by the same distance, keeping their offsets.
    void Seek(int frame) override;
    bool ControlMessage(int code, long* value) override;
    bool IsStreaming() const override;
    void WaitForStreamingData(int milliseconds) override;

    // (sample x gain) >> 24 for a Q24 gain, with the product of the low parts dropped.
    static int ScaleSample(int sample, int gainQ24);

private:
    void AddInput(LAudioMixerSource& input, int* buffer, int firstFrame, int frames);
    int EndAtShortest() const;
    int EndAtLongest() const;

    const LAudioMixer& mixer;
    std::unique_ptr<int[]> scratch;
};
