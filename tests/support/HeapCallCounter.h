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

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORN_HEAP_CALLS_BY_HOOKS 1
#endif
#endif

#ifdef VORN_HEAP_CALLS_BY_HOOKS
// ThreadSanitizer's runtime brings its own operator new and delete, which a
// program cannot replace; its allocator's hooks see every call (malloc too).
#include <sanitizer/allocator_interface.h>

namespace testsupport {
inline void CountHeapAlloc(const volatile void*, std::size_t)
{
    gHeapCalls.fetch_add(1, std::memory_order_relaxed);
}
inline void CountHeapFree(const volatile void* p)
{
    if (p)
        gHeapCalls.fetch_add(1, std::memory_order_relaxed);
}
} // namespace testsupport

namespace {
[[maybe_unused]] const int gHeapHooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(testsupport::CountHeapAlloc, testsupport::CountHeapFree);
} // namespace
#else
// Kept out of line: GCC, seeing malloc inside an inlined new and free inside
// an inlined delete, takes the pair for a mismatched allocation.
[[gnu::noinline]] void* operator new(std::size_t size)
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
[[gnu::noinline]] void operator delete(void* p) noexcept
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
#endif
