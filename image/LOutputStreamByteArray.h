#pragma once

#include "LOutputStream.h"
#include "LSizedArray.h"

#include <cstdint>

// The byte sink of LOutputStreamByteArray: writes into an LSizedArray that
// it does not own, growing its block by half at a time.
class LOutputStreamByteArrayBase {
public:
    // Attaches to `array` at position 0 with capacity 0, so the first write
    // installs a block of its own.
    explicit LOutputStreamByteArrayBase(LSizedArray<unsigned char>* array)
        : pArray(array)
    {
    }

    // Stores the bytes at the position and advances; false when the array
    // cannot grow (it keeps its old block).
    bool WriteBytes(const void* data, uint32_t n);

    uint32_t GetPosition() const { return iPosition; }
    // Writers only seek back into what they wrote.
    void SetPosition(uint32_t position) { iPosition = position; }

    // Makes room for `bytes` in all, so a writer that knows its size fills
    // one block instead of copying into ever larger ones. False when the
    // block cannot be had (writing may still succeed in smaller steps).
    bool Reserve(uint64_t bytes) { return pArray && (bytes <= iCapacity || Grow(bytes)); }

    bool HasArray() const { return pArray != nullptr; }
    uint32_t GetCapacity() const { return iCapacity; }

private:
    bool Grow(uint64_t needed);

    LSizedArray<unsigned char>* pArray;
    uint32_t iCapacity = 0;
    uint32_t iPosition = 0;
};

class LOutputStreamByteArray : public LOutputStream<LOutputStreamByteArrayBase> {
public:
    using LOutputStream<LOutputStreamByteArrayBase>::LOutputStream;
};
