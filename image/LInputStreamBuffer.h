#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

// A read-only stream over memory that the caller owns.
class LInputStreamBuffer {
public:
    LInputStreamBuffer(const void* data, uint64_t size)
        : pStart(static_cast<const uint8_t*>(data)), iSize(data ? size : 0), pCurrent(pStart), iRemaining(iSize)
    {
    }

    // The stream is usable only over real memory.
    bool IsUsable() const { return pStart != nullptr; }

    // Copies min(n, remaining) bytes and advances; returns how many came.
    uint64_t Read(void* destination, uint64_t n)
    {
        const uint64_t count = std::min(n, iRemaining);
        bRanShort |= count < n;
        if (count)
            std::memcpy(destination, pCurrent, count);
        Advance(count);
        return count;
    }
    bool ReadByte(uint8_t& byte)
    {
        if (iRemaining == 0) {
            bRanShort = true;
            return false;
        }
        byte = *pCurrent;
        Advance(1);
        return true;
    }
    // The next byte without taking it.
    bool PeekByte(uint8_t& byte) const
    {
        if (iRemaining == 0)
            return false;
        byte = *pCurrent;
        return true;
    }
    // The bytes from the position on, for readers that take a whole block.
    const uint8_t* Peek() const { return pCurrent; }
    void Skip(uint64_t n)
    {
        bRanShort |= n > iRemaining;
        Advance(std::min(n, iRemaining));
    }
    // Whether a read or skip asked for bytes past the end: a refusal after
    // that is put down to a truncated file.
    bool RanShort() const { return bRanShort; }

    uint64_t GetPosition() const { return uint64_t(pCurrent - pStart); }
    void SetPosition(uint64_t position)
    {
        const uint64_t p = std::min(position, iSize);
        pCurrent = pStart + p;
        iRemaining = iSize - p;
    }
    uint64_t GetSize() const { return iSize; }
    uint64_t GetRemaining() const { return iRemaining; }

private:
    void Advance(uint64_t n)
    {
        pCurrent += n;
        iRemaining -= n;
    }

    const uint8_t* pStart;
    uint64_t iSize;
    const uint8_t* pCurrent;
    uint64_t iRemaining;
    bool bRanShort = false;
};
