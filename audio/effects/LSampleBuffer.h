#pragma once

// Sample buffers of the tempo stages, allocated once when a stage is built. A request
// that fails, or that is larger than any stage should hold, gives null instead of
// throwing, and the stage then reports an error status.

#include <cstddef>
#include <memory>
#include <new>

constexpr std::size_t kLargestStageBufferBytes = std::size_t(1) << 30;

inline std::unique_ptr<int[]> LTryAllocateSamples(std::size_t count)
{
    if (count == 0 || count > kLargestStageBufferBytes / sizeof(int))
        return nullptr;
    return std::unique_ptr<int[]>(new (std::nothrow) int[count]);
}
