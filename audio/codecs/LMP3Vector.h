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

// Arithmetic over fixed-size blocks, whose only branches count to a constant:
// a fuzzing build learns nothing from tracing them (memory checks stay), and
// tracing every loop test costs more than the decoding itself.
#if defined(__clang__)
#define VORN_MP3_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define VORN_MP3_UNTRACED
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

// sum[v] = sum over k of x[k] * matrix[k][W v .. W v + W - 1] for a row-major
// matrix of kRows x kColumns floats. With eight floats the sums run in two
// sets (even and odd k), so that the additions of one value do not wait on
// each other; with four there are not registers enough for that.
template <class V, int kRows, int kColumns>
VORN_MP3_INLINE void Mp3RowProduct(V (&sum)[kColumns / kMp3Width<V>], const float* __restrict x,
                                   const float* __restrict matrix)
{
    constexpr int W = kMp3Width<V>;
    constexpr int kVectors = kColumns / W;
    constexpr int kSets = W == 8 ? 2 : 1;
    static_assert(kRows % kSets == 0 && kColumns % W == 0);
    V acc[kSets][kVectors] = {};
#pragma GCC unroll 18
    for (int k = 0; k < kRows; k += kSets) {
#pragma GCC unroll 2
        for (int set = 0; set < kSets; ++set) {
            const V xk = V{} + x[k + set];
            const float* row = matrix + kColumns * (k + set);
#pragma GCC unroll 12
            for (int v = 0; v < kVectors; ++v)
                acc[set][v] += xk * Mp3At<V>(row + W * v).v;
        }
    }
#pragma GCC unroll 12
    for (int v = 0; v < kVectors; ++v) {
        sum[v] = acc[0][v];
        if constexpr (kSets == 2)
            sum[v] += acc[1][v];
    }
}
