#pragma once

#include "LImageBufferStore.h"

#include <cstdint>
#include <memory>

// Pixel memory on the heap, 16-byte aligned so that row copies and the
// converters can use aligned 16-byte moves.
class LImageBufferStoreHeap : public LImageBufferStore {
public:
    static constexpr uint32_t kAlignmentBytes = 16;

    // Allocates `size` bytes without throwing; GetData() is null when the
    // size is 0 or the allocation failed.
    explicit LImageBufferStoreHeap(uint32_t size);

    // Reused for every size from half the capacity up to the capacity, so
    // re-creating a buffer of a similar size does not touch the heap.
    bool IsCompatibleStore(int32_t storeId, uint64_t size) const override;
    int32_t GetStoreID() const override { return kImageStoreHeap; }

    uint32_t GetCapacity() const { return iCapacity; }

private:
    std::unique_ptr<uint8_t[]> pBlock;
    uint32_t iCapacity = 0;
};
