#pragma once

#include <cstdint>

// Store ids in the system.
constexpr int32_t kImageStoreBase = 0;         // never compatible
constexpr int32_t kImageStoreHeap = 1;         // LImageBufferStoreHeap
constexpr int32_t kImageStoreVideoFrame = 3;   // a decoder's frame (plane pointers)

// The owner of an image buffer's pixel memory. Depending on the buffer's
// store mode, the data pointer addresses one block holding every plane, or
// an array of plane pointers.
class LImageBufferStore {
public:
    virtual ~LImageBufferStore() = default;

    // Whether this store can hold `size` bytes for a caller that wants
    // stores of `storeId`.
    virtual bool IsCompatibleStore(int32_t /*storeId*/, uint64_t /*size*/) const { return false; }
    virtual int32_t GetStoreID() const { return kImageStoreBase; }

    uint8_t* GetData() const { return pData; }

protected:
    uint8_t* pData = nullptr;
};
