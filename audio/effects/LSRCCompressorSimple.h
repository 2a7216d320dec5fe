#pragma once

#include "LCompressorTableGain.h"
#include "LSoundProcessBase.h"
#include "LdB.h"

#include <vector>

// Compressor stage: measures 20 ms blocks by their mean square, looks the gain up in
// the curve, limits how fast it may fall (attack) or rise (release) per block, and
// ramps the gain across the two blocks it holds.
class LSRCCompressorSimple : public LSoundProcessBase {
public:
    static constexpr int kBlockTimeMs = 20;
    static constexpr int kLargestBlockFrames = 4096;
    static constexpr int kReportedCeiling = 0x3FFFFF;

    LSRCCompressorSimple(LSoundSource& upstream, const LdB<signed char>& threshold, double factor, int attackMs,
                         int releaseMs, const LdB<signed char>& limit);
    // The same stage over a curve of its own (a drawn one).
    LSRCCompressorSimple(LSoundSource& upstream, const LCompressorTableGain& curve, int attackMs, int releaseMs);

    // Feeder thread: in place, no allocation (the blocks are sized here at build).
    void Read(int* buffer, int frames) override;
    // The next read refills both blocks.
    void Seek(int position) override;
    int GetPositionSample() const override;
    int GetEndSample() const override;

    int GetBlockFrames() const { return blockFrames; }
    int GetRunningGain() const { return runningGain; }
    const LCompressorTableGain& GetTable() const { return table; }

    // The whole-decibel level of a block from its mean square (0 dB: full-scale sine).
    static int BlockLevel(const int* block, int frames, unsigned char channels);

private:
    int* Block(int slot) { return blocks.data() + static_cast<long>(slot) * blockFrames * channels; }
    int CurveDecibels(int level) const;
    void ReadNextBlockAndTarget();
    void Prime();
    void SizeBlocks();

    LCompressorTableGain table;
    int blockFrames;
    int readPosition;
    std::vector<int> blocks;  // two blocks of blockFrames x channels
    int slotCurrent = 0;
    int slotNext = 1;
    int targetCurrent = 0;  // Q24
    int targetNext = 0;
    int runningGain = 0;
    int gainStep = 0;
    bool unprimed = true;
    int attackMs;
    int releaseMs;
    int previousLevel = 0;  // whole decibels
    int gainDb = 0;
};
