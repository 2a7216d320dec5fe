/*
 * Allocates a block with room to spare and points pData at its first 16-byte boundary.
 */
#include "LImageBufferStoreHeap.h"

#include <new>

LImageBufferStoreHeap::LImageBufferStoreHeap(uint32_t size)
    : iCapacity(size)
{
    if (size == 0)
        return;
    pBlock.reset(new (std::nothrow) uint8_t[uint64_t(size) + kAlignmentBytes]);
    if (!pBlock)
        return;
    const uintptr_t block = reinterpret_cast<uintptr_t>(pBlock.get());
    // Rounds up by at most 15 bytes, which the extra 16 cover: 0x1009 becomes 0x1010.
    const uintptr_t aligned = (block + kAlignmentBytes - 1) & ~uintptr_t(kAlignmentBytes - 1);
    pData = pBlock.get() + (aligned - block);
}

bool LImageBufferStoreHeap::IsCompatibleStore(int32_t storeId, uint64_t size) const
{
    return storeId == kImageStoreHeap && iCapacity / 2 <= size && size <= iCapacity;
}
