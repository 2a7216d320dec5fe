#pragma once

#include "LOutputStreamByteArray.h"

#include <cstdint>
#include <memory>

// Run-length encodes the scan lines of one PCX plane: runs of up to 63
// equal bytes become a count byte (192 + length) and the value; a single
// value below 192 stands for itself. Runs never cross the end of a line.
class LPCXRLEEncoder {
public:
    static constexpr uint8_t kCountBase = 192;
    static constexpr uint8_t kLongestRun = 63;

    // An empty buffer of `size` bytes (twice a line plus one holds any line).
    bool Init(uint32_t size);
    void AppendValue(uint8_t value);
    void EncodeRun();
    // Ends the line (padding an odd count of values with one 0) and appends
    // the encoded bytes to the stream; 0, or 2 when the stream cannot grow.
    LProcessResult WriteRow(LOutputStreamByteArray& stream);

private:
    void Emit(uint8_t byte)
    {
        if (iUsed < iSize)
            pBuffer[iUsed++] = byte;
    }

    std::unique_ptr<uint8_t[]> pBuffer;
    uint32_t iSize = 0;
    uint32_t iUsed = 0;
    uint32_t iLineValues = 0;
    uint8_t iRunValue = 0;
    uint8_t iRunLength = 0;
};
