#pragma once

#include <cstdint>

// Most-significant-bit-first reader over a byte array. Reads at or past
// `limitBytes` give zero bits, so damaged data never leaves the array; the
// array must hold 4 readable bytes at `limitBytes`.
class LMP3SIBitStream {
public:
    LMP3SIBitStream(const unsigned char* data, int limitBytes, int bitPosition = 0)
        : mData(data), mLimit(limitBytes), mPos(bitPosition) {}

    // Up to 25 bits from `bitPosition` on, left-aligned in 32 bits.
    uint32_t Peek() const
    {
        int byte = mPos >> 3;
        if (byte > mLimit)
            byte = mLimit;
        const unsigned char* p = mData + byte;
        const uint32_t word = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        return byte == mLimit ? 0 : word << (mPos & 7);
    }
    uint32_t Get(int bits)
    {
        if (bits == 0)
            return 0;
        const uint32_t v = Peek() >> (32 - bits);
        mPos += bits;
        return v;
    }
    void Advance(int bits) { mPos += bits; }
    int Position() const { return mPos; }
    void SetPosition(int bits) { mPos = bits; }

private:
    const unsigned char* mData;
    int mLimit;
    int mPos;
};
