#pragma once

// Vector paths of the MP3 decoder: a hot loop is written once as an inline
// body and built twice, for the baseline processor and for processors with
// AVX2 and FMA; the processor's features, read once, choose between the two.
// The results agree up to floating-point rounding.
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
#define VORN_MP3_INLINE __attribute__((always_inline)) inline
#define VORN_MP3_AVX2 __attribute__((target("avx2,fma")))
#define VORN_MP3_HAS_AVX2 1
#else
#define VORN_MP3_INLINE inline
#define VORN_MP3_AVX2
#define VORN_MP3_HAS_AVX2 0
#endif

#include <atomic>

inline std::atomic<bool>& Mp3Avx2Switch()
{
#if VORN_MP3_HAS_AVX2
    static std::atomic<bool> avx2{__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")};
#else
    static std::atomic<bool> avx2{false};
#endif
    return avx2;
}

inline bool Mp3UseAvx2()
{
    return Mp3Avx2Switch().load(std::memory_order_relaxed);
}

// Lets tests and benchmarks run the baseline path on a processor with AVX2 (and
// back); false when AVX2 was asked for and the processor lacks it.
inline bool Mp3SelectAvx2(bool on)
{
#if VORN_MP3_HAS_AVX2
    if (on && !(__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")))
        return false;
#else
    if (on)
        return false;
#endif
    Mp3Avx2Switch().store(on, std::memory_order_relaxed);
    return true;
}

// Floats in the compilers' generic vector form: a kernel written once as a
// template over the vector type builds into 256-bit instructions (eight
// floats, fused multiply-adds where the compiler may contract) on the AVX2
// path and into 128-bit ones (four floats) on the baseline. Kernels keep them
// in locals and pass only pointers, so no function's calling convention
// depends on the path. Memory is read and written through Mp3At<V>(p).v, a
// packed (unaligned) view of one vector at p.
typedef float Mp3Vec8 __attribute__((vector_size(32)));
typedef float Mp3Vec4 __attribute__((vector_size(16)));

template <class V>
struct __attribute__((packed, may_alias)) Mp3Unaligned {
    V v;
};

template <class V>
VORN_MP3_INLINE const Mp3Unaligned<V>& Mp3At(const float* p)
{
    return *reinterpret_cast<const Mp3Unaligned<V>*>(p);
}

template <class V>
VORN_MP3_INLINE Mp3Unaligned<V>& Mp3At(float* p)
{
    return *reinterpret_cast<Mp3Unaligned<V>*>(p);
}

// Floats per vector of type V.
template <class V>
inline constexpr int kMp3Width = static_cast<int>(sizeof(V) / sizeof(float));
