#pragma once

#include "LSoundProcessBase.h"

#include <vector>

// Look-ahead peak limiter: holds the current block and the two after it, gives each
// block the gain that brings its peak to the ceiling, and ramps the gain from block
// to block so that no frame is played above its own block's gain.
class LSRCPeakLimit : public LSoundProcessBase {
public:
    static constexpr int kLargestCeiling = 0x3FFFFF;  // keeps ceiling x 512 within 32 bits

    LSRCPeakLimit(LSoundSource& upstream, int ceiling);

    // Feeder thread: in place, no allocation (the blocks are sized here at build).
    void Read(int* buffer, int frames) override;
    // Seeks the upstream and refills the three blocks at once.
    void Seek(int position) override;
    int GetPositionSample() const override;
    int GetEndSample() const override;
    bool ControlMessage(int code, long* value) override;

    int GetBlockFrames() const { return blockFrames; }
    int GetRunningGain() const { return runningGain; }

    // The Q24 gain that brings a block of this peak to the ceiling.
    static int BlockGain(int peak, int ceiling);

private:
    int* Block(int slot) { return blocks.data() + static_cast<long>(slot) * blockFrames * channels; }
    // Reads one block from the upstream into the slot and returns its gain.
    int ReadBlock(int slot);
    void Restart();
    void Advance();
    // Sets the step and the running gain so that the ramp reaches the target at
    // the end of the current block.
    void StartRamp();
    int BufferedFrames() const { return 3 * blockFrames; }

    int blockFrames;
    int readPosition;
    std::vector<int> blocks;  // three blocks of blockFrames x channels
    int slotCurrent = 0;
    int slotNext = 1;
    int slotAfterNext = 2;
    int gainPrevious = 0;
    int gainCurrent = 0;
    int gainNext = 0;
    int gainAfterNext = 0;
    int runningGain = 0;
    int gainStep = 0;
};
