#include "LSPEqBandInfo.h"

void LSPEqBandInfo::SaveToSDF(LSoundProcessWriter& writer) const
{
    writer.WriteInt(kCentreChunkId, centre, kSDFNoIndex);
    writer.WriteInt(kGainChunkId, gain.Get(), kSDFNoIndex);
    LSoundProcessWriteFloat(writer, kWidthChunkId, width);
}

void LSPEqBandInfo::LoadFromSDF(LSoundProcessChunks& chunks)
{
    if (!chunks.IsValid())
        return;
    LSoundProcessReadInt(*chunks, centre);
    if (!chunks.Next())
        return;
    // The gain is the low byte of a 32-bit value; 0 when the body is short.
    int value = 0;
    LSoundProcessReadInt(*chunks, value);
    gain = LdB<signed char>(static_cast<signed char>(value & 0xFF));
    if (!chunks.Next())
        return;
    LSoundProcessReadFloat(*chunks, width);
}
