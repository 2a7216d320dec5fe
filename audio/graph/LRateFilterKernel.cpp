#include "LRateFilterKernel.h"

#include <atomic>
#include <limits>

#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
#define VORN_RATE_X86 1
#include <immintrin.h>
#else
#define VORN_RATE_X86 0
#endif

namespace {

constexpr int kLowBits = 8;
constexpr int kLowMask = (1 << kLowBits) - 1;
// High parts within +-2047 keep even the 32 products of a half row, summed in
// one 32-bit lane, below 2^31.
constexpr int kSplitLimit = (1 << 19) - (1 << kLowBits);

inline int ScaleAndLimit(std::int64_t first, std::int64_t second, long long rounding, int outputShift)
{
    const std::int64_t sum = (first >> 1) + (second >> 1) + rounding;
    const std::int64_t v = outputShift >= 0 ? sum >> outputShift : sum * (std::int64_t{1} << -outputShift);
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// The frames of a run: each output frame's whole input frames move to the read
// index first; the run stops where the next frame's taps would pass limit.
#define VORN_RATE_RUN_LOOP(FRAME)                                                                               \
    /* Locals throughout: the output could alias the run's fields and the indices. */                         \
    const int channels = kChannels > 0 ? kChannels : run.channels;                                             \
    const int L = run.phases, M = run.step, rowCount = run.rowCount, steps = run.offsetSteps;                   \
    const LRateSplitRow* const rows = run.rows;                                                                 \
    const std::int16_t* const planes = run.planes;                                                              \
    const long stride = run.planeStride;                                                                        \
    const long long rounding = run.rounding;                                                                    \
    const int shift = run.outputShift;                                                                          \
    int at = readIndex, p = phase, made = 0;                                                                    \
    while (made < frames) {                                                                                     \
        if (p >= L) {                                                                                           \
            at += p / L;                                                                                        \
            p %= L;                                                                                             \
        }                                                                                                       \
        if (at >= limit)                                                                                        \
            break;                                                                                              \
        const int row = rowCount == L ? p : static_cast<int>((static_cast<long long>(p) * steps + L / 2) / L);   \
        FRAME(rows[row], planes + at, stride, channels, rounding, shift, out);                                  \
        out += channels;                                                                                        \
        p += M;                                                                                                 \
        ++made;                                                                                                 \
    }                                                                                                           \
    readIndex = at;                                                                                             \
    phase = p;                                                                                                  \
    return made;

inline __attribute__((always_inline)) void FrameScalar(const LRateSplitRow& row, const std::int16_t* planes,
                                                       long planeStride, int channels, long long rounding,
                                                       int outputShift, int* out)
{
    for (int c = 0; c < channels; ++c) {
        const std::int16_t* v = planes + c * planeStride;
        std::int64_t sums[2] = {0, 0};
        for (int k = 0; k < LRateSplitRow::kPaddedTaps; ++k) {
            const std::int64_t tap = std::int64_t{row.high[k]} * (1 << kLowBits) + row.low[k];
            sums[k / LRateSplitRow::kFirstSumTaps] += tap * v[k];
        }
        out[c] = ScaleAndLimit(sums[0], sums[1], rounding, outputShift);
    }
}

void FilterFrameScalar(const LRateSplitRow& row, const std::int16_t* planes, long planeStride, int channels,
                       long long rounding, int outputShift, int* out)
{
    FrameScalar(row, planes, planeStride, channels, rounding, outputShift, out);
}

template <int kChannels>
int RunScalarLoop(const LRateRun& run, int& readIndex, int& phase, int limit, int* out, int frames)
{
    VORN_RATE_RUN_LOOP(FrameScalar)
}

#if VORN_RATE_X86

// Lanes of {high first, low first, high second, low second} summed into one vector.
inline __m128i ReduceFour(__m128i hf, __m128i lf, __m128i hs, __m128i ls)
{
    const __m128i a = _mm_add_epi32(_mm_unpacklo_epi32(hf, lf), _mm_unpackhi_epi32(hf, lf));
    const __m128i b = _mm_add_epi32(_mm_unpacklo_epi32(hs, ls), _mm_unpackhi_epi32(hs, ls));
    return _mm_add_epi32(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
}

inline int FromReduced(__m128i r, long long rounding, int outputShift)
{
    alignas(16) std::int32_t s[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(s), r);
    const std::int64_t first = std::int64_t{s[0]} * (1 << kLowBits) + s[1];
    const std::int64_t second = std::int64_t{s[2]} * (1 << kLowBits) + s[3];
    return ScaleAndLimit(first, second, rounding, outputShift);
}

inline __attribute__((always_inline)) void FrameSse2(const LRateSplitRow& row, const std::int16_t* planes,
                                                     long planeStride, int channels, long long rounding,
                                                     int outputShift, int* out)
{
    const auto* high = reinterpret_cast<const __m128i*>(row.high);
    const auto* low = reinterpret_cast<const __m128i*>(row.low);
    for (int c = 0; c < channels; ++c) {
        const auto* v = reinterpret_cast<const __m128i*>(planes + c * planeStride);
        __m128i acc[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
        for (int i = 0; i < 8; ++i) {
            const __m128i x = _mm_loadu_si128(v + i);
            const int half = (i >> 2) * 2;  // 0 for taps 0-31, 2 for taps 32-63
            acc[half] = _mm_add_epi32(acc[half], _mm_madd_epi16(x, _mm_load_si128(high + i)));
            acc[half + 1] = _mm_add_epi32(acc[half + 1], _mm_madd_epi16(x, _mm_load_si128(low + i)));
        }
        out[c] = FromReduced(ReduceFour(acc[0], acc[1], acc[2], acc[3]), rounding, outputShift);
    }
}

void FilterFrameSse2(const LRateSplitRow& row, const std::int16_t* planes, long planeStride, int channels,
                     long long rounding, int outputShift, int* out)
{
    FrameSse2(row, planes, planeStride, channels, rounding, outputShift, out);
}

template <int kChannels>
int RunSse2Loop(const LRateRun& run, int& readIndex, int& phase, int limit, int* out, int frames)
{
    VORN_RATE_RUN_LOOP(FrameSse2)
}

__attribute__((target("avx2"), always_inline)) inline void FrameAvx2(const LRateSplitRow& row,
                                                                     const std::int16_t* planes, long planeStride,
                                                                     int channels, long long rounding,
                                                                     int outputShift, int* out)
{
    const auto* high = reinterpret_cast<const __m256i*>(row.high);
    const auto* low = reinterpret_cast<const __m256i*>(row.low);
    const __m256i h0 = _mm256_load_si256(high), h1 = _mm256_load_si256(high + 1);
    const __m256i h2 = _mm256_load_si256(high + 2), h3 = _mm256_load_si256(high + 3);
    const __m256i l0 = _mm256_load_si256(low), l1 = _mm256_load_si256(low + 1);
    const __m256i l2 = _mm256_load_si256(low + 2), l3 = _mm256_load_si256(low + 3);
    for (int c = 0; c < channels; ++c) {
        const auto* v = reinterpret_cast<const __m256i*>(planes + c * planeStride);
        const __m256i x0 = _mm256_loadu_si256(v), x1 = _mm256_loadu_si256(v + 1);
        const __m256i x2 = _mm256_loadu_si256(v + 2), x3 = _mm256_loadu_si256(v + 3);
        const __m256i hf = _mm256_add_epi32(_mm256_madd_epi16(x0, h0), _mm256_madd_epi16(x1, h1));
        const __m256i lf = _mm256_add_epi32(_mm256_madd_epi16(x0, l0), _mm256_madd_epi16(x1, l1));
        const __m256i hs = _mm256_add_epi32(_mm256_madd_epi16(x2, h2), _mm256_madd_epi16(x3, h3));
        const __m256i ls = _mm256_add_epi32(_mm256_madd_epi16(x2, l2), _mm256_madd_epi16(x3, l3));
        // Pairwise sums down to {high first, low first, high second, low second} in each half.
        const __m256i sums = _mm256_hadd_epi32(_mm256_hadd_epi32(hf, lf), _mm256_hadd_epi32(hs, ls));
        const __m128i r = _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        const std::int64_t first = std::int64_t{_mm_cvtsi128_si32(r)} * (1 << kLowBits) + _mm_extract_epi32(r, 1);
        const std::int64_t second =
            std::int64_t{_mm_extract_epi32(r, 2)} * (1 << kLowBits) + _mm_extract_epi32(r, 3);
        out[c] = ScaleAndLimit(first, second, rounding, outputShift);
    }
}

__attribute__((target("avx2"))) void FilterFrameAvx2(const LRateSplitRow& row, const std::int16_t* planes,
                                                     long planeStride, int channels, long long rounding,
                                                     int outputShift, int* out)
{
    FrameAvx2(row, planes, planeStride, channels, rounding, outputShift, out);
}

template <int kChannels>
__attribute__((target("avx2"))) int RunAvx2Loop(const LRateRun& run, int& readIndex, int& phase, int limit,
                                                int* out, int frames)
{
    VORN_RATE_RUN_LOOP(FrameAvx2)
}

#endif

// Mono and stereo get loops of their own; other counts share one.
#define VORN_RATE_RUN_ENTRY(NAME, LOOP)                                                                         \
    int NAME(const LRateRun& run, int& readIndex, int& phase, int limit, int* out, int frames)                \
    {                                                                                                           \
        switch (run.channels) {                                                                                 \
        case 1:                                                                                                 \
            return LOOP<1>(run, readIndex, phase, limit, out, frames);                                          \
        case 2:                                                                                                 \
            return LOOP<2>(run, readIndex, phase, limit, out, frames);                                          \
        default:                                                                                                \
            return LOOP<0>(run, readIndex, phase, limit, out, frames);                                          \
        }                                                                                                       \
    }

VORN_RATE_RUN_ENTRY(RunScalar, RunScalarLoop)
#if VORN_RATE_X86
VORN_RATE_RUN_ENTRY(RunSse2, RunSse2Loop)
VORN_RATE_RUN_ENTRY(RunAvx2, RunAvx2Loop)
#endif

LRateKernel BestKernel()
{
#if VORN_RATE_X86
    return __builtin_cpu_supports("avx2") ? LRateKernel::kAvx2 : LRateKernel::kSse2;
#else
    return LRateKernel::kScalar;
#endif
}

std::atomic<LRateKernel> gActiveKernel{BestKernel()};

} // namespace

bool LRateSplitRowFrom(const int* row, int taps, LRateSplitRow& split)
{
    bool fits = true;
    for (int k = 0; k < LRateSplitRow::kPaddedTaps; ++k) {
        int tap = k < taps ? row[k] : 0;
        if (tap <= -kSplitLimit || tap >= kSplitLimit) {
            fits = false;
            tap = 0;
        }
        split.high[k] = static_cast<std::int16_t>(tap >> kLowBits);  // arithmetic shift: floor
        split.low[k] = static_cast<std::int16_t>(tap & kLowMask);
    }
    return fits;
}

bool LRateKernelSupported(LRateKernel kernel)
{
    switch (kernel) {
    case LRateKernel::kScalar:
        return true;
    case LRateKernel::kSse2:
        return VORN_RATE_X86 != 0;
    case LRateKernel::kAvx2:
        return BestKernel() == LRateKernel::kAvx2;
    }
    return false;
}

LRateFilterFrameFn LRateFilterFrameFor(LRateKernel kernel)
{
#if VORN_RATE_X86
    if (kernel == LRateKernel::kAvx2 && LRateKernelSupported(kernel))
        return FilterFrameAvx2;
    if (kernel == LRateKernel::kSse2)
        return FilterFrameSse2;
#else
    (void)kernel;
#endif
    return FilterFrameScalar;
}

LRateFilterRunFn LRateFilterRunFor(LRateKernel kernel)
{
#if VORN_RATE_X86
    if (kernel == LRateKernel::kAvx2 && LRateKernelSupported(kernel))
        return RunAvx2;
    if (kernel == LRateKernel::kSse2)
        return RunSse2;
#else
    (void)kernel;
#endif
    return RunScalar;
}

LRateKernel LRateActiveKernel()
{
    return gActiveKernel.load(std::memory_order_relaxed);
}

void LRateUseKernel(LRateKernel kernel)
{
    gActiveKernel.store(LRateKernelSupported(kernel) ? kernel : BestKernel(), std::memory_order_relaxed);
}
