#pragma once
#include "LSoundProcessBase.h"

#include <memory>

class LCrossFadeSource;

// The last stage of a player's chain: records what it delivers in its owner's
// history and, on request, fades one block from the recorded audio (the audio a
// resync dropped) into the audio of the new chain. Where the two are equal the
// fade leaves the audio as it is.
class LSRCCrossFade : public LSoundProcessBase {
public:
    static constexpr int kMaxFadeChannels = 32;
    static constexpr int kScratchValues = 0x100000 / sizeof(int);  // 8192 frames of 32 channels
    static constexpr int kGainUnityQ24 = 0x1000000;
    static constexpr int kGainShiftBits = 24;

    LSRCCrossFade(const LSoundSource& source, LCrossFadeSource& owner);

    // Runs on the feeder thread: no allocation.
    void Read(int* buffer, int frames) override;
    // Moves the history's write index with the position, so that seeking back by the
    // queued frames points it at the audio just dropped.
    void Seek(int frame) override;

private:
    void FadeFromHistory(int* values, int firstFrame, int frames, int totalFrames);
    void Record(const int* values, int count);

    LCrossFadeSource& owner;
    std::unique_ptr<int[]> scratch;
};
