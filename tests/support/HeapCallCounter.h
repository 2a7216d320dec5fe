#pragma once
// Replaces the program's global operator new and delete with ones that count
// every call, so a test can show that a stretch of work touches no heap.
// Include it in exactly one file of a program.

#include <atomic>
#include <cstdlib>
#include <new>

namespace testsupport {
inline std::atomic<long> gHeapCalls {0};
} // namespace testsupport

void* operator new(std::size_t size)
{
    testsupport::gHeapCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    testsupport::gHeapCalls.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new(size, std::nothrow);
}
void operator delete(void* p) noexcept
{
    if (p)
        testsupport::gHeapCalls.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    operator delete(p);
}
