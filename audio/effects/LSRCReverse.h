#pragma once

#include "LSoundProcessBase.h"

#include <memory>

// Plays its upstream backwards, from the upstream's current position toward its
// start, one block at a time. Positions count from the upstream's end backwards.
class LSRCReverse : public LSoundProcessBase {
public:
    static constexpr int kBlockFrames = kMaxReadFrames;

    // Status 1 when the block buffer cannot be allocated (the stage then reads silence).
    explicit LSRCReverse(LSoundSource& upstream);

    // Feeder thread: no allocation. A request above kBlockFrames is served block by
    // block, each block continuing backwards where the previous one ended.
    void Read(int* buffer, int frames) override;
    // upstream end - upstream position
    int GetPositionSample() const override;
    // Position 0 is the upstream's end.
    void Seek(int position) override;

private:
    void ReadBlock(int* out, int frames);

    std::unique_ptr<int[]> block;  // kBlockFrames x channels
};
