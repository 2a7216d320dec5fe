/*
 * Turns the bytes of a segment into 16-bit samples and buffers them for the output. Ucp drives the
 * work: it pulls a width and then codes from the bit buffer with TakeBits, hands each code to
 * DecodeSample and empties outBuffer through Flush. After the last sample, one more byte is
 * compared with the running byte sum. Progress sits in members, so a call that runs out of input
 * resumes where it stopped.
 */
#include "LMOHDecompressor.h"

#include "LFormatFileIO.h"

namespace {

constexpr int kGroupSamples = 8;
constexpr int kWidthBits = 4;
constexpr int kAdaptGain = 24;

// Products and sums wrap in 32 bits as two's complement.
std::int32_t Wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Moves the coefficient by 24 * r * x / (r * r + x * x + 1): r = 4 and x = 10 give 960 / 117, a
// step of 8.
std::int16_t Adapt(std::int16_t coefficient, std::int32_t r, std::int16_t x)
{
    const std::int32_t num = Wrap32(std::int64_t(kAdaptGain) * r * x);
    const std::int32_t den = Wrap32(std::int64_t(r) * r + std::int64_t(x) * x + 1);
    return static_cast<std::int16_t>(coefficient + (den != 0 ? num / den : 0));
}

} // namespace

LMOHDecompressor::LMOHDecompressor(std::int32_t count)
    : samplesLeft(count < 0 ? std::uint32_t(-std::int64_t(count)) : std::uint32_t(count)),
      eightBit(count >= 0 ? 1 : 0)
{
}

// On false, the bytes already taken stay in the bit buffer and the sum, so the same request must
// be repeated with more input.
bool LMOHDecompressor::TakeBits(int bits, const unsigned char*& in, const unsigned char* end,
                                std::uint32_t& value)
{
    while (bitCount < bits) {
        if (in == end)
            return false;
        byteSum = static_cast<std::uint8_t>(byteSum + *in);
        bitBuffer = (bitBuffer << 8) | *in++;
        bitCount = static_cast<std::uint8_t>(bitCount + 8);
    }
    bitCount = static_cast<std::uint8_t>(bitCount - bits);
    value = bits == 0 ? 0 : (bitBuffer >> bitCount) & ((1u << bits) - 1);
    return true;
}

std::int16_t LMOHDecompressor::DecodeSample(std::uint32_t code)
{
    // Codes are offset by half their range: width 4 maps 0..15 to -8..7, and width 0 gives a
    // residual of 0 without using input.
    const std::int32_t r = std::int32_t(code) - std::int32_t((1u << width) >> 1);
    const std::int32_t pred = Wrap32(std::int64_t(a1) * x1 + std::int64_t(T - a1) * x2 + 128) >> 8;
    const std::int32_t sum = Wrap32(std::int64_t(r) + pred);
    const std::int16_t x = eightBit ? std::int16_t(static_cast<std::int8_t>(sum)) : static_cast<std::int16_t>(sum);
    // Both steps need the two samples the prediction used, so they run before x2 and x1 move on.
    a1 = Adapt(a1, r, x1);
    T = Adapt(T, r, x2);
    x2 = x1;
    x1 = x;
    return static_cast<std::int16_t>(x * (eightBit ? 128 : 16));
}

void LMOHDecompressor::Flush(LWriteFileRef& out)
{
    if (outCount == 0)
        return;
    unsigned char bytes[kOutputSamples * 2];
    for (int i = 0; i < outCount; ++i)
        LFormatPutLE16(bytes + 2 * i, std::uint16_t(outBuffer[i]));
    if (!out.Write(bytes, size_t(outCount) * 2))
        writeOk = false;
    outCount = 0;
}

short LMOHDecompressor::Ucp(unsigned char* bytes, short count, LWriteFileRef& out)
{
    const unsigned char* in = bytes;
    const unsigned char* end = bytes + (count > 0 ? count : 0);
    while (!complete) {
        if (samplesLeft == 0) {
            // The bits left of the last data byte are dropped; the next byte
            // is the checksum of every data byte.
            if (in == end)
                break;
            bitBuffer = 0;
            bitCount = 0;
            if (*in++ != byteSum)
                badChecksum = 1;
            complete = true;
            break;
        }
        if (groupLeft == 0) {
            std::uint32_t w;
            if (!TakeBits(kWidthBits, in, end, w))
                break;
            width = static_cast<std::uint8_t>(w);
            groupLeft = kGroupSamples;
        }
        std::uint32_t code;
        if (!TakeBits(width, in, end, code))
            break;
        outBuffer[outCount++] = DecodeSample(code);
        if (outCount == kOutputSamples)
            Flush(out);
        --groupLeft;
        --samplesLeft;
        // The last group may be short: 10 samples end after two codes of the second group.
        if (samplesLeft == 0)
            groupLeft = 0;
    }
    Flush(out);
    return static_cast<short>(in - bytes);
}
