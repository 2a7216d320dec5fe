#pragma once

#include "LInputStreamBuffer.h"

#include <cstdint>

// PackBits run decoding over one continuous byte stream: runs may cross row
// and channel ends. Header h 1..127 starts a literal run of h + 1 bytes,
// -127..0 a repeat of the next byte 1 - h times, -128 is skipped. The run
// counter is 64 bits wide because an uncompressed file is decoded as one
// literal run of all its bytes.
class LPackBitsDecoder {
public:
    explicit LPackBitsDecoder(LInputStreamBuffer& input)
        : mStream(input)
    {
    }

    // Makes the next `bytes` bytes one literal run (uncompressed data).
    void StartLiteralRun(uint64_t bytes) { iCounter = int64_t(bytes); }

    // The next decoded byte; false when the data ends first.
    bool Next(uint8_t& value)
    {
        if (iCounter == 0 && !ReadHeader())
            return false;
        if (iCounter > 0) {
            --iCounter;
            return mStream.ReadByte(value);
        }
        ++iCounter;
        value = iRepeat;
        return true;
    }

private:
    static constexpr int8_t kNoOpHeader = -128;

    bool ReadHeader()
    {
        for (;;) {
            uint8_t byte = 0;
            if (!mStream.ReadByte(byte))
                return false;
            const int8_t h = int8_t(byte);
            if (h == kNoOpHeader)
                continue;
            if (h >= 1) {
                iCounter = int64_t(h) + 1;
                return true;
            }
            iCounter = int64_t(h) - 1;
            return mStream.ReadByte(iRepeat);
        }
    }

    LInputStreamBuffer& mStream;
    int64_t iCounter = 0; // > 0 literal bytes left, < 0 repeats left
    uint8_t iRepeat = 0;
};
