/*
 * Writes bytes at a movable position in a borrowed array, replacing its block when the end of a
 * write passes the capacity. The capacity is tracked here, while the array's length covers only
 * what has been written.
 */
#include "LOutputStreamByteArray.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

constexpr double kGrowthFactor = 1.5;

} // namespace

bool LOutputStreamByteArrayBase::Grow(uint64_t needed)
{
    if (needed > std::numeric_limits<uint32_t>::max())
        return false;
    double grown = double(float(iCapacity)) * kGrowthFactor;
    // Clamped before the cast, because converting a double beyond the 32-bit range is undefined.
    // With capacity 100 and 101 bytes needed, the new block has 150.
    grown = std::clamp(grown, 0.0, double(std::numeric_limits<uint32_t>::max()));
    const uint32_t capacity = std::max(uint32_t(needed), uint32_t(grown));

    // Not cleared: every byte up to the length is copied or written, and a
    // write after a seek past the end zeroes the gap itself.
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[capacity]);
    if (!block)
        return false;
    const uint32_t length = pArray->GetLength();
    if (length > 0 && pArray->GetData())
        std::memcpy(block.get(), pArray->GetData(), std::min(length, capacity));
    pArray->Adopt(std::move(block), std::min(length, capacity));
    iCapacity = capacity;
    return true;
}

bool LOutputStreamByteArrayBase::WriteBytes(const void* data, uint32_t n)
{
    if (!pArray)
        return false;
    // Summed in 64 bits so that a write near the 4 GB limit reaches Grow's check instead of
    // wrapping.
    const uint64_t end = uint64_t(iPosition) + n;
    if (end > iCapacity && !Grow(end))
        return false;
    const uint32_t length = pArray->GetLength();
    if (iPosition > length)
        std::memset(pArray->GetData() + length, 0, iPosition - length);
    if (n > 0)
        std::memcpy(pArray->GetData() + iPosition, data, n);
    iPosition = uint32_t(end);
    // Overwriting earlier bytes after a seek back leaves the length alone.
    if (iPosition > pArray->GetLength())
        pArray->SetLength(iPosition);
    return true;
}
