#pragma once

#include <cstdint>
#include <memory>
#include <new>

// An owned block and its length.
template <class T>
class LSizedArray {
public:
    LSizedArray() = default;

    const T* GetData() const { return pData.get(); }
    T* GetData() { return pData.get(); }
    uint32_t GetLength() const { return iLength; }

    // Releases the block and installs a zero-length one.
    void Empty()
    {
        pData.reset(new (std::nothrow) T[0]);
        iLength = 0;
    }

    // Takes over a block holding `length` elements.
    void Adopt(std::unique_ptr<T[]> block, uint32_t length)
    {
        pData = std::move(block);
        iLength = length;
    }
    void SetLength(uint32_t length) { iLength = length; }

private:
    std::unique_ptr<T[]> pData;
    uint32_t iLength = 0;
};
