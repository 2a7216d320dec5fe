#pragma once

#include "LSoundProcess.h"
#include "LdB.h"

// One band of the multi-band equaliser: a peaking filter's centre, gain and width
// (the width is the filter's Q). Saved as three chunks that follow each other.
class LSPEqBandInfo {
public:
    static constexpr std::uint16_t kCentreChunkId = 8194;
    static constexpr std::uint16_t kGainChunkId = 8195;
    static constexpr std::uint16_t kWidthChunkId = 8196;

    LSPEqBandInfo(int centreHz, LdB<signed char> gainDb, float bandWidth)
        : centre(centreHz), gain(gainDb), width(bandWidth)
    {
    }
    virtual ~LSPEqBandInfo() = default;

    virtual void SaveToSDF(LSoundProcessWriter& writer) const;
    // Reads centre, gain and width from the current chunk and the two after it,
    // whatever their ids; leaves the iterator on the last one it read.
    virtual void LoadFromSDF(LSoundProcessChunks& chunks);

    LSPEqBandInfo* next = nullptr;  // link of LList<LSPEqBandInfo>
    int centre;
    LdB<signed char> gain;
    float width;
};
