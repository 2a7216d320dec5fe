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

inline bool Mp3UseAvx2()
{
#if VORN_MP3_HAS_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return avx2;
#else
    return false;
#endif
}
