#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

constexpr std::size_t kArrayAlignmentBytes = 16;  // for vector arithmetic

// A zeroed array of trivially copyable values whose first element is 16-byte aligned:
// the allocation carries 16 spare bytes and the aligned pointer is kept beside it.
template <class T>
class LAlignedArray {
public:
    LAlignedArray() = default;
    explicit LAlignedArray(std::size_t count) { Allocate(count); }

    void Allocate(std::size_t count)
    {
        allocation.reset(new unsigned char[count * sizeof(T) + kArrayAlignmentBytes]());
        const auto address = reinterpret_cast<std::uintptr_t>(allocation.get());
        const std::uintptr_t aligned = (address + kArrayAlignmentBytes - 1) & ~(kArrayAlignmentBytes - 1);
        data = reinterpret_cast<T*>(aligned);
        size = count;
    }

    T* Data() { return data; }
    const T* Data() const { return data; }
    std::size_t Size() const { return size; }
    T& operator[](std::size_t i) { return data[i]; }
    const T& operator[](std::size_t i) const { return data[i]; }

private:
    std::unique_ptr<unsigned char[]> allocation;
    T* data = nullptr;
    std::size_t size = 0;
};
