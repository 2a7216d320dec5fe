#pragma once
// Decoder of one MOH segment: groups of eight samples, each group a 4-bit code
// width and one code per sample, decoded through an adaptive two-tap predictor.
// The state carries across calls, so a segment can arrive in chunks of any size.

#include "LWriteFile.h"

#include <cstdint>

class LMOHDecompressor {
public:
    static constexpr int kOutputSamples = 4096;
    static constexpr std::uint8_t kChecksumSeed = 125;

    // count: the segment header's sample count; negative for 16-bit samples.
    explicit LMOHDecompressor(std::int32_t count);

    // Decodes from the first count bytes as far as the segment needs, appends
    // the samples to out (16-bit little-endian) and returns the bytes taken.
    short Ucp(unsigned char* bytes, short count, LWriteFileRef& out);

    bool IsComplete() const { return complete; }
    bool IsBadChecksum() const { return badChecksum != 0; }
    // False once a write to the output failed.
    bool IsWriteOk() const { return writeOk; }

private:
    bool TakeBits(int width, const unsigned char*& in, const unsigned char* end, std::uint32_t& value);
    std::int16_t DecodeSample(std::uint32_t code);
    void Flush(LWriteFileRef& out);

    std::uint8_t badChecksum = 0;
    std::uint32_t bitBuffer = 0;
    std::uint8_t bitCount = 0;
    std::uint8_t groupLeft = 0;
    std::uint8_t width = 0;
    std::int16_t x1 = 0;
    std::int16_t x2 = 0;
    std::int16_t a1 = 0;
    std::int16_t T = 0;
    std::uint8_t byteSum = kChecksumSeed;
    std::uint32_t samplesLeft;
    std::uint8_t eightBit;
    bool complete = false;
    bool writeOk = true;
    int outCount = 0;
    std::int16_t outBuffer[kOutputSamples];
};
