#include "LPhaseVocAnalysis.h"
#include "LVectorPath.h"

#include "LEffectMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif


namespace {

constexpr int kMarkBlockBins = 256;  // marks kept on the stack at a time

// The largest of m[0 .. count - 1], or 0 where none is above 0.
template <class T>
[[gnu::always_inline]] inline T LargestMagnitude(const T* m, int count)
{
    // Sixteen (in single precision 32) running maxima side by side, so that several
    // vectors of them wait on their comparisons at once (a maximum does not round, so
    // the order in which they are taken does not matter).
    constexpr int kLanes = 64 / sizeof(T) * 2;
    T most[kLanes] = {};
    int k4 = 0;
    for (; k4 + kLanes <= count; k4 += kLanes)
        for (int j = 0; j < kLanes; ++j)
            most[j] = m[k4 + j] > most[j] ? m[k4 + j] : most[j];
    T largest = 0;
    for (int j = 0; j < kLanes; ++j)
        largest = most[j] > largest ? most[j] : largest;
    for (; k4 < count; ++k4)
        largest = m[k4] > largest ? m[k4] : largest;
    return largest;
}

// The magnitude a peak must lie above, false where no bin can be a peak.
inline bool PeakFloor(double largest, LdB<signed char> threshold, double& floor)
{
    if (!(largest > 0))
        return false;
    // The level 20 log10(m / largest), rounded half away from zero and held within
    // -127..127, is above the threshold exactly when m is above this floor.
    const int t = threshold.Get();
    if (t >= kWholeDecibelsHighest)
        return false;
    const double floorDecibels = t < kWholeDecibelsLowest ? -HUGE_VAL : t + 0.5;
    floor = largest * std::pow(10.0, floorDecibels / 20);
    return true;
}

// The floor as single-precision magnitudes compare with it: the largest float not
// above it, which a float exceeds exactly when it exceeds the floor itself.
inline float FloorForSingle(double floor)
{
    constexpr float kLargest = std::numeric_limits<float>::max();
    if (floor > static_cast<double>(kLargest) && floor < HUGE_VAL)
        return kLargest;  // only an infinite magnitude lies above
    float below = static_cast<float>(floor);
    if (static_cast<double>(below) > floor)
        below = std::nextafter(below, -std::numeric_limits<float>::infinity());
    return below;
}

// Whether bin k is a peak: above the floor and above its right neighbour, and above its
// left one or level with it where that one rose (before: m[k - 1] - m[k - 2]).
// A difference rounds to a value of the exact one's sign, and to 0 only for equal
// values, so single-precision magnitudes give the peaks their doubles give.
template <class T>
[[gnu::always_inline]] inline bool IsPeak(const T* m, int k, T before, T floor)
{
    const T rising = m[k] - m[k - 1];
    const T falling = m[k + 1] - m[k];
    return (falling < 0) & ((rising > 0) | ((rising == 0) & (before > 0))) & (m[k] > floor);
}

// PeakFloor in the magnitudes' precision.
template <class T>
inline bool PeakFloorOf(T largest, LdB<signed char> threshold, T& floor)
{
    double wide;
    if (!PeakFloor(largest, threshold, wide))
        return false;
    if constexpr (sizeof(T) == sizeof(float))
        floor = FloorForSingle(wide);
    else
        floor = wide;
    return true;
}

VORN_LOOP_HINTS_BEGIN
template <class T>
[[gnu::always_inline]] inline void FindPeaksBody(const T* m, int count, int* peaks, int& peakCount,
                                                 LdB<signed char> threshold)
{
    peakCount = 0;
    T floor;
    if (!PeakFloorOf(LargestMagnitude(m, count), threshold, floor))
        return;
    // Marked first, eight bins to a word, in a loop that vectorises; then only the
    // words holding a mark are looked into. Peaks are few, and the noise-like shape of
    // a spectrum would mispredict a branch at every other bin.
    constexpr int kWordBins = 8;
    unsigned char marks[kMarkBlockBins + kWordBins];
    int found = 0;
    for (int block = 1; block + 1 < count; block += kMarkBlockBins) {
        const int end = std::min(count - 1, block + kMarkBlockBins);
        const int marked = end - block;
        const auto mark = [&](int k, T before) -> unsigned char { return IsPeak(m, k, before, floor); };
        int i = 0;
        if (block == 1 && marked > 0)
            marks[i++] = mark(1, T(0));  // bin 1 has no bin before its neighbour
        // The bins past the last whole vector in masked vector steps.
VORN_MASKED_TAIL
        for (; i < marked; ++i) {
            const int k = block + i;
            marks[i] = mark(k, m[k - 1] - m[k - 2]);
        }
        std::fill_n(marks + marked, kWordBins, 0);
        for (i = 0; i < marked; i += kWordBins) {
            std::uint64_t word;
            std::memcpy(&word, marks + i, sizeof word);
            for (; word != 0; word &= word - 1)
                peaks[found++] = block + i + __builtin_ctzll(word) / 8;
        }
    }
    peakCount = found;
}
VORN_LOOP_HINTS_END

// The turn and the jumps between neighbours that take one off or add one.
constexpr double kTurn = 2 * M_PI;
constexpr double kUpperJump = M_PI + kSignFlipToleranceRadians;
constexpr double kLowerJump = -M_PI + kSignFlipToleranceRadians;

// Bins from .. count - 1 of an unwrap bin by bin, with turns counted before them.
[[gnu::always_inline]] inline void UnwrapRest(const double* phases, double* unwrapped, int from, int count, int turns)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    for (int i = from; i < count; ++i) {
        const double jump = phases[i] - phases[i - 1];
        turns += (jump < kLowerJump) - (jump > kUpperJump);
        unwrapped[i] = phases[i] + kTurn * turns;
    }
}

[[gnu::always_inline]] inline void UnwrapPhaseBody(const double* phases, double* unwrapped, int count)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    // Without branches: neighbouring phases jump by a turn at random, which a branch
    // predictor cannot follow. The turn each step adds (-1, 0 or 1) is found in a loop
    // that vectorises; the running count of turns is a whole number, so its serial sum
    // waits one cycle per bin instead of a floating-point addition's four.
    constexpr int kBlockBins = 256;
    signed char steps[kBlockBins];
    int turns = 0;
    if (count > 0)
        unwrapped[0] = phases[0];
    for (int block = 1; block < count; block += kBlockBins) {
        const int end = std::min(count, block + kBlockBins);
        for (int i = block; i < end; ++i) {
            const double jump = phases[i] - phases[i - 1];
            steps[i - block] = static_cast<signed char>((jump < kLowerJump) - (jump > kUpperJump));
        }
        int i = block;
        // Eight bins a step: the running count within the eight in three shifted
        // additions, then the count carried from before. The carried count takes the
        // eight's total in one addition, so that the next step waits on that only.
        typedef signed char Steps __attribute__((vector_size(8), aligned(1), may_alias));
        typedef int Turns __attribute__((vector_size(32)));
        typedef double Values __attribute__((vector_size(64)));
        typedef double ValuesUnaligned __attribute__((vector_size(64), aligned(8), may_alias));
        const Turns none = {};
        Turns carried = none + turns;
        for (; i + 8 <= end; i += 8) {
            Turns t = __builtin_convertvector(*reinterpret_cast<const Steps*>(steps + (i - block)), Turns);
            t += __builtin_shufflevector(none, t, 0, 8, 9, 10, 11, 12, 13, 14);
            t += __builtin_shufflevector(none, t, 0, 1, 8, 9, 10, 11, 12, 13);
            t += __builtin_shufflevector(none, t, 0, 1, 2, 3, 8, 9, 10, 11);
            const Turns total = __builtin_shufflevector(t, t, 7, 7, 7, 7, 7, 7, 7, 7);
            t += carried;
            carried += total;
            const Values p = *reinterpret_cast<const ValuesUnaligned*>(phases + i);
            *reinterpret_cast<ValuesUnaligned*>(unwrapped + i) = p + kTurn * __builtin_convertvector(t, Values);
        }
        turns = carried[0];
        for (; i < end; ++i) {
            turns += steps[i - block];
            unwrapped[i] = phases[i] + kTurn * turns;
        }
    }
}

// LTruncToInt's values (NaN to 0, beyond the range to its ends) without branches.
[[gnu::always_inline]] inline int TruncToIntBranchless(double x)
{
    double held = x >= 2147483647.0 ? 2147483647.0 : x;
    held = held <= -2147483648.0 ? -2147483648.0 : held;
    return static_cast<int>(x == x ? held : 0.0);
}

[[gnu::always_inline]] inline void CrossFadeStereoBody(const double* __restrict fade,
                                                       const double* __restrict older0,
                                                       const double* __restrict older1,
                                                       const double* __restrict newer0,
                                                       const double* __restrict newer1, int count,
                                                       int* __restrict out)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    // Both channels in one loop, so that it runs in vectors.
    for (int i = 0; i < count; ++i) {
        const double h = fade[i];
        out[2 * i] = TruncToIntBranchless(h * older0[i] + (1 - h) * newer0[i]);
        out[2 * i + 1] = TruncToIntBranchless(h * older1[i] + (1 - h) * newer1[i]);
    }
}

__attribute__((target("avx2"))) void CrossFadeStereoAvx2(const double* fade, const double* older0,
                                                          const double* older1, const double* newer0,
                                                          const double* newer1, int count, int* out)
{
    CrossFadeStereoBody(fade, older0, older1, newer0, newer1, count, out);
}


#if defined(__x86_64__)
#define VORN_PEAK_TARGET __attribute__((target("avx512f,avx512vl,avx512dq,avx512bw")))
// The AVX-512 operations the peak marks take, for magnitudes in double precision
// (eight to a vector) and in single precision (sixteen).
template <class T>
struct PeakLanes;

template <>
struct PeakLanes<double> {
    using Vector = __m512d;
    using Mask = __mmask8;
    static constexpr int kLanes = 8;
    [[gnu::always_inline]] VORN_PEAK_TARGET static Vector Load(Mask lanes, const double* p)
    {
        return _mm512_maskz_loadu_pd(lanes, p);
    }
    [[gnu::always_inline]] VORN_PEAK_TARGET static Vector Sub(Vector a, Vector b) { return _mm512_sub_pd(a, b); }
    [[gnu::always_inline]] VORN_PEAK_TARGET static Vector Set(double v) { return _mm512_set1_pd(v); }
    template <int kPredicate>
    [[gnu::always_inline]] VORN_PEAK_TARGET static Mask Compare(Mask lanes, Vector a, Vector b)
    {
        return _mm512_mask_cmp_pd_mask(lanes, a, b, kPredicate);
    }
};

template <>
struct PeakLanes<float> {
    using Vector = __m512;
    using Mask = __mmask16;
    static constexpr int kLanes = 16;
    [[gnu::always_inline]] VORN_PEAK_TARGET static Vector Load(Mask lanes, const float* p)
    {
        return _mm512_maskz_loadu_ps(lanes, p);
    }
    [[gnu::always_inline]] VORN_PEAK_TARGET static Vector Sub(Vector a, Vector b) { return _mm512_sub_ps(a, b); }
    [[gnu::always_inline]] VORN_PEAK_TARGET static Vector Set(float v) { return _mm512_set1_ps(v); }
    template <int kPredicate>
    [[gnu::always_inline]] VORN_PEAK_TARGET static Mask Compare(Mask lanes, Vector a, Vector b)
    {
        return _mm512_mask_cmp_ps_mask(lanes, a, b, kPredicate);
    }
};

// IsPeak of the vector of bins from k on, of which those in lanes, as the bits of a
// mask; lanes left out read nothing.
template <class T, class L = PeakLanes<T>>
[[gnu::always_inline]] VORN_PEAK_TARGET inline unsigned PeakMarksAvx512(const T* m, int k, typename L::Mask lanes,
                                                                         T floor)
{
    using Mask = typename L::Mask;
    const typename L::Vector zero = L::Set(T(0));
    const typename L::Vector before2 = L::Load(lanes, m + k - 2);
    const typename L::Vector before1 = L::Load(lanes, m + k - 1);
    const typename L::Vector at = L::Load(lanes, m + k);
    const typename L::Vector after = L::Load(lanes, m + k + 1);
    const typename L::Vector rising = L::Sub(at, before1);
    const typename L::Vector falling = L::Sub(after, at);
    const typename L::Vector before = L::Sub(before1, before2);
    const Mask up = L::template Compare<_CMP_GT_OQ>(lanes, rising, zero);
    const Mask level =
        L::template Compare<_CMP_GT_OQ>(L::template Compare<_CMP_EQ_OQ>(lanes, rising, zero), before, zero);
    const Mask down = L::template Compare<_CMP_LT_OQ>(static_cast<Mask>(up | level), falling, zero);
    return L::template Compare<_CMP_GT_OQ>(down, at, L::Set(floor));
}

// The comparisons of a vector of bins at a time land in mask registers, which go
// straight into a word of marks for 64 bins; only the words holding a mark are looked
// into. The same subtractions and comparisons as IsPeak, bin by bin, in about two
// thirds of the time of byte marks (in single precision, twice the bins a vector).
template <class T, class L = PeakLanes<T>>
VORN_PEAK_TARGET void FindPeaksAvx512(const T* m, int count, int* peaks, int& peakCount, LdB<signed char> threshold)
{
    using Mask = typename L::Mask;
    constexpr Mask kAll = static_cast<Mask>(~0u);
    peakCount = 0;
    T floor;
    if (!PeakFloorOf(LargestMagnitude(m, count), threshold, floor) || count < 3)
        return;
    int found = 0;
    if (IsPeak(m, 1, T(0), floor))  // bin 1 has no bin before its neighbour
        peaks[found++] = 1;
    const int last = count - 2;  // the last bin that can be a peak
    for (int k = 2; k <= last; k += 64) {
        std::uint64_t word = 0;
        if (k + 63 <= last) {
            for (int j = 0; j < 64; j += L::kLanes)
                word |= static_cast<std::uint64_t>(PeakMarksAvx512<T>(m, k + j, kAll, floor)) << j;
        } else {
            for (int j = 0; k + j <= last; j += L::kLanes) {
                const int left = last - (k + j) + 1;
                const Mask lanes = left >= L::kLanes ? kAll : static_cast<Mask>((1u << left) - 1);
                word |= static_cast<std::uint64_t>(PeakMarksAvx512<T>(m, k + j, lanes, floor)) << j;
            }
        }
        for (; word != 0; word &= word - 1)
            peaks[found++] = k + __builtin_ctzll(word);
    }
    peakCount = found;
}

#define VORN_PEAK_AVX2_TARGET __attribute__((target("avx2")))
// The AVX2 operations the peak marks take, for magnitudes in double precision (four to
// a vector) and in single precision (eight).
template <class T>
struct PeakLanesAvx2;

template <>
struct PeakLanesAvx2<double> {
    using Vector = __m256d;
    static constexpr int kLanes = 4;
    [[gnu::always_inline]] VORN_PEAK_AVX2_TARGET static Vector Load(const double* p) { return _mm256_loadu_pd(p); }
    [[gnu::always_inline]] VORN_PEAK_AVX2_TARGET static Vector Sub(Vector a, Vector b) { return _mm256_sub_pd(a, b); }
    [[gnu::always_inline]] VORN_PEAK_AVX2_TARGET static Vector And(Vector a, Vector b) { return _mm256_and_pd(a, b); }
    [[gnu::always_inline]] VORN_PEAK_AVX2_TARGET static Vector Or(Vector a, Vector b) { return _mm256_or_pd(a, b); }
    [[gnu::always_inline]] VORN_PEAK_AVX2_TARGET static Vector Set(double v) { return _mm256_set1_pd(v); }
    [[gnu::always_inline]] VORN_PEAK_AVX2_TARGET static unsigned Bits(Vector a)
    {
        return static_cast<unsigned>(_mm256_movemask_pd(a));
    }
    template <int kPredicate>
    [[gnu::always_inline]] VORN_PEAK_AVX2_TARGET static Vector Compare(Vector a, Vector b)
    {
        return _mm256_cmp_pd(a, b, kPredicate);
    }
};

template <>
struct PeakLanesAvx2<float> {
    using Vector = __m256;
    static constexpr int kLanes = 8;
    [[gnu::always_inline]] VORN_PEAK_AVX2_TARGET static Vector Load(const float* p) { return _mm256_loadu_ps(p); }
    [[gnu::always_inline]] VORN_PEAK_AVX2_TARGET static Vector Sub(Vector a, Vector b) { return _mm256_sub_ps(a, b); }
    [[gnu::always_inline]] VORN_PEAK_AVX2_TARGET static Vector And(Vector a, Vector b) { return _mm256_and_ps(a, b); }
    [[gnu::always_inline]] VORN_PEAK_AVX2_TARGET static Vector Or(Vector a, Vector b) { return _mm256_or_ps(a, b); }
    [[gnu::always_inline]] VORN_PEAK_AVX2_TARGET static Vector Set(float v) { return _mm256_set1_ps(v); }
    [[gnu::always_inline]] VORN_PEAK_AVX2_TARGET static unsigned Bits(Vector a)
    {
        return static_cast<unsigned>(_mm256_movemask_ps(a));
    }
    template <int kPredicate>
    [[gnu::always_inline]] VORN_PEAK_AVX2_TARGET static Vector Compare(Vector a, Vector b)
    {
        return _mm256_cmp_ps(a, b, kPredicate);
    }
};

// IsPeak of the vector of bins from k on, one bit a bin.
template <class T, class L = PeakLanesAvx2<T>>
[[gnu::always_inline]] VORN_PEAK_AVX2_TARGET inline unsigned PeakMarksAvx2(const T* m, int k, T floor)
{
    using V = typename L::Vector;
    const V zero = L::Set(T(0));
    const V before1 = L::Load(m + k - 1);
    const V at = L::Load(m + k);
    const V rising = L::Sub(at, before1);
    const V falling = L::Sub(L::Load(m + k + 1), at);
    const V before = L::Sub(before1, L::Load(m + k - 2));
    const V up = L::template Compare<_CMP_GT_OQ>(rising, zero);
    const V level =
        L::And(L::template Compare<_CMP_EQ_OQ>(rising, zero), L::template Compare<_CMP_GT_OQ>(before, zero));
    const V down = L::And(L::Or(up, level), L::template Compare<_CMP_LT_OQ>(falling, zero));
    return L::Bits(L::And(down, L::template Compare<_CMP_GT_OQ>(at, L::Set(floor))));
}

// FindPeaksAvx512's word of marks for 64 bins, its bits gathered from the comparisons'
// sign bits; the bins past the last whole vector one by one.
template <class T, class L = PeakLanesAvx2<T>>
VORN_PEAK_AVX2_TARGET void FindPeaksAvx2(const T* m, int count, int* peaks, int& peakCount,
                                         LdB<signed char> threshold)
{
    peakCount = 0;
    T floor;
    if (!PeakFloorOf(LargestMagnitude(m, count), threshold, floor) || count < 3)
        return;
    int found = 0;
    if (IsPeak(m, 1, T(0), floor))  // bin 1 has no bin before its neighbour
        peaks[found++] = 1;
    const int last = count - 2;  // the last bin that can be a peak
    for (int k = 2; k <= last; k += 64) {
        std::uint64_t word = 0;
        int j = 0;
        if (k + 63 <= last) {
            for (; j < 64; j += L::kLanes)
                word |= static_cast<std::uint64_t>(PeakMarksAvx2<T>(m, k + j, floor)) << j;
        } else {
            for (; k + j + L::kLanes - 1 <= last; j += L::kLanes)
                word |= static_cast<std::uint64_t>(PeakMarksAvx2<T>(m, k + j, floor)) << j;
            for (; k + j <= last; ++j)
                word |= static_cast<std::uint64_t>(IsPeak(m, k + j, m[k + j - 1] - m[k + j - 2], floor)) << j;
        }
        for (; word != 0; word &= word - 1)
            peaks[found++] = k + __builtin_ctzll(word);
    }
    peakCount = found;
}

// Once more for AVX2: the running count of turns kept in doubles (whole numbers, so
// every sum is exact and the values are UnwrapPhaseBody's), so that the comparisons'
// masks are used where they are made instead of packed down to the steps' bytes and
// widened again, which took most of the loop without mask registers.
__attribute__((target("avx2"))) void UnwrapPhaseAvx2(const double* phases, double* unwrapped, int count)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    if (count <= 0)
        return;
    unwrapped[0] = phases[0];
    const __m256d lower = _mm256_set1_pd(kLowerJump);
    const __m256d upper = _mm256_set1_pd(kUpperJump);
    const __m256d turn = _mm256_set1_pd(kTurn);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d zero = _mm256_setzero_pd();
    __m256d carried = zero;  // the turns before the four bins, in every lane
    int i = 1;
    for (; i + 4 <= count; i += 4) {
        const __m256d p = _mm256_loadu_pd(phases + i);
        const __m256d jump = _mm256_sub_pd(p, _mm256_loadu_pd(phases + i - 1));
        // The step of each bin, [below] - [above], then the running count within the
        // four in two shifted additions; the count carried on waits on one addition.
        __m256d t = _mm256_sub_pd(_mm256_and_pd(_mm256_cmp_pd(jump, lower, _CMP_LT_OQ), one),
                                  _mm256_and_pd(_mm256_cmp_pd(jump, upper, _CMP_GT_OQ), one));
        t = _mm256_add_pd(t, _mm256_blend_pd(_mm256_permute4x64_pd(t, 0x90), zero, 0x1));
        t = _mm256_add_pd(t, _mm256_permute2f128_pd(t, t, 0x08));
        const __m256d total = _mm256_permute4x64_pd(t, 0xFF);
        t = _mm256_add_pd(t, carried);
        carried = _mm256_add_pd(carried, total);
        _mm256_storeu_pd(unwrapped + i, _mm256_add_pd(p, _mm256_mul_pd(turn, t)));
    }
    int turns = static_cast<int>(_mm256_cvtsd_f64(carried));
    UnwrapRest(phases, unwrapped, i, count, turns);
}

// Once more for AVX-512 (with its 256-bit forms): the jumps' comparisons land in mask
// registers that give each bin's step directly, without the steps' pass through memory;
// the same operations on each bin as UnwrapPhaseBody.
__attribute__((target("avx512f,avx512vl"))) void UnwrapPhaseAvx512(const double* phases, double* unwrapped,
                                                                     int count)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    if (count <= 0)
        return;
    unwrapped[0] = phases[0];
    const __m512d lower = _mm512_set1_pd(kLowerJump);
    const __m512d upper = _mm512_set1_pd(kUpperJump);
    const __m512d turn = _mm512_set1_pd(kTurn);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i zero = _mm256_setzero_si256();
    __m256i carried = zero;
    int i = 1;
    for (; i + 8 <= count; i += 8) {
        const __m512d p = _mm512_loadu_pd(phases + i);
        const __m512d jump = _mm512_sub_pd(p, _mm512_loadu_pd(phases + i - 1));
        // The step of each bin, [below] - [above], then the running count within the
        // eight in three shifted additions and the count carried from before.
        __m256i t = _mm256_sub_epi32(_mm256_maskz_mov_epi32(_mm512_cmp_pd_mask(jump, lower, _CMP_LT_OQ), one),
                                     _mm256_maskz_mov_epi32(_mm512_cmp_pd_mask(jump, upper, _CMP_GT_OQ), one));
        t = _mm256_add_epi32(t, _mm256_alignr_epi32(t, zero, 7));
        t = _mm256_add_epi32(t, _mm256_alignr_epi32(t, zero, 6));
        t = _mm256_add_epi32(t, _mm256_alignr_epi32(t, zero, 4));
        const __m256i total = _mm256_permutexvar_epi32(_mm256_set1_epi32(7), t);
        t = _mm256_add_epi32(t, carried);
        carried = _mm256_add_epi32(carried, total);
        // The zero-masked form of the conversion, with every lane kept: the plain one
        // starts from a self-initialised register that GCC reports as uninitialised.
        const __m512d turns = _mm512_maskz_cvtepi32_pd(0xFF, t);
        _mm512_storeu_pd(unwrapped + i, _mm512_add_pd(p, _mm512_mul_pd(turn, turns)));
    }
    int turns = _mm256_cvtsi256_si32(carried);
    UnwrapRest(phases, unwrapped, i, count, turns);
}
#else
template <class T>
void FindPeaksAvx2(const T* m, int count, int* peaks, int& peakCount, LdB<signed char> threshold)
{
    FindPeaksBody(m, count, peaks, peakCount, threshold);
}
void UnwrapPhaseAvx2(const double* phases, double* unwrapped, int count)
{
    UnwrapPhaseBody(phases, unwrapped, count);
}
void UnwrapPhaseAvx512(const double*, double*, int) {}
template <class T>
void FindPeaksAvx512(const T*, int, int*, int&, LdB<signed char>)
{
}
#endif

[[gnu::always_inline]] inline void RectangularToPolarBody(const double* re, const double* im, double* magnitude,
                                                          double* phase, int count)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    // Two loops: the library square root may set errno, which keeps its loop scalar,
    // but the angles then vectorise.
    for (int k = 0; k < count; ++k)
        phase[k] = PhaseAngle(im[k], re[k]);
    for (int k = 0; k < count; ++k)
        magnitude[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
}

[[gnu::always_inline]] inline void PolarToRectangularBody(const double* level, const double* angle, double* re,
                                                          double* im, int count)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    for (int k = 0; k < count; ++k) {
        double sine;
        double cosine;
        SineCosine(angle[k], sine, cosine);
        re[k] = level[k] * cosine;
        im[k] = level[k] * sine;
    }
}

[[gnu::always_inline]] inline void InstantaneousFrequenciesBody(const double* phase, const double* previous,
                                                                double* frequency, int first, int end, int n, int hop)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    const double binFrequency = 2 * M_PI / n;
    for (int k = first; k < end; ++k) {
        const double omega = binFrequency * k;
        frequency[k] = omega + PrincipalArgument(phase[k] - previous[k] - hop * omega) / hop;
    }
}

// W: the transform's value type (double, or float for the single-precision transform);
// the sums are taken in double either way.
template <class W>
[[gnu::always_inline]] inline void SplitPairSpectraBody(const W* __restrict re, const W* __restrict im,
                                                        const unsigned* __restrict reversed, int n, double scale,
                                                        double* __restrict aRe, double* __restrict aIm,
                                                        double* __restrict bRe, double* __restrict bIm)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    const int bins = n / 2;
    for (int k = 0; k <= bins; ++k) {
        const unsigned at = reversed[k & (n - 1)];
        const unsigned mirror = reversed[(n - k) & (n - 1)];
        const double rAt = re[at], rMirror = re[mirror], iAt = im[at], iMirror = im[mirror];
        aRe[k] = scale * (rAt + rMirror);
        aIm[k] = scale * (iAt - iMirror);
        bRe[k] = scale * (iAt + iMirror);
        bIm[k] = scale * (rMirror - rAt);
    }
}

// A locked region's bins from j on, four at a time: what LockRegionBins makes of each.
// Its values depend on the unwrapped phases alone, so bins made twice come out the same.
[[gnu::always_inline]] inline void LockFourBins(const LockedRegion& region, const double* __restrict unwrapped,
                                                double* __restrict synthesisPhase,
                                                double* __restrict storedFrequency, double* __restrict angle,
                                                double beta, int j)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    typedef double Four __attribute__((vector_size(32)));
    const Four peakUnwrapped = {region.peakUnwrapped, region.peakUnwrapped, region.peakUnwrapped,
                                region.peakUnwrapped};
    const Four peakTheta = {region.peakTheta, region.peakTheta, region.peakTheta, region.peakTheta};
    const Four frequency = {region.frequency, region.frequency, region.frequency, region.frequency};
    Four u;
    __builtin_memcpy(&u, unwrapped + j, sizeof u);
    const Four theta = (u - peakUnwrapped) * beta + peakTheta;
    const Four none = {};
    const Four synthesis = region.restart ? none : theta;
    __builtin_memcpy(angle + j, &theta, sizeof theta);
    __builtin_memcpy(synthesisPhase + j, &synthesis, sizeof synthesis);
    __builtin_memcpy(storedFrequency + j, &frequency, sizeof frequency);
}

// kWholeVectors: the bins past the last whole vector of a region of four or more are
// made by one more vector ending at its end, over bins already made, instead of masked
// steps, which some processors of eight-float vectors take slowly.
VORN_LOOP_HINTS_BEGIN
template <bool kWholeVectors = false>
[[gnu::always_inline]] inline void LockRegionBins(const LockedRegion& region, const double* __restrict unwrapped,
                                                  double* __restrict synthesisPhase,
                                                  double* __restrict storedFrequency,
                                                  const double* __restrict lastMagnitude, double* __restrict level,
                                                  double* __restrict angle, double beta, double hop)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    if (kWholeVectors && !region.transient && region.end - region.start >= 4) {
        int j = region.start;
        for (; j + 4 <= region.end; j += 4)
            LockFourBins(region, unwrapped, synthesisPhase, storedFrequency, angle, beta, j);
        if (j < region.end)
            LockFourBins(region, unwrapped, synthesisPhase, storedFrequency, angle, beta, region.end - 4);
    } else if (kWholeVectors && !region.transient) {
        for (int j = region.start; j < region.end; ++j) {
            const double theta = (unwrapped[j] - region.peakUnwrapped) * beta + region.peakTheta;
            angle[j] = theta;
            synthesisPhase[j] = region.restart ? 0.0 : theta;
            storedFrequency[j] = region.frequency;
        }
    } else if (!region.transient) {
        // Regions are a few bins long: the bins past the last whole vector go through
        // masked vector steps, not a bin-by-bin loop.
VORN_MASKED_TAIL
        for (int j = region.start; j < region.end; ++j) {
            const double theta = (unwrapped[j] - region.peakUnwrapped) * beta + region.peakTheta;
            angle[j] = theta;
            synthesisPhase[j] = region.restart ? 0.0 : theta;
            storedFrequency[j] = region.frequency;
        }
    } else {
        for (int j = region.start; j < region.end; ++j) {
            const double theta = hop * storedFrequency[j] + synthesisPhase[j];
            angle[j] = theta;
            level[j] = lastMagnitude[j];
            synthesisPhase[j] = theta;
            storedFrequency[j] = region.frequency;
        }
    }
}
VORN_LOOP_HINTS_END

// kKeepState: the levels kept and the analysis phases are written as well (LockRegions),
// else left to the caller (LockRegionsInPlace).
template <bool kKeepState, bool kWholeVectors = false>
[[gnu::always_inline]] inline void LockRegionsBody(const LockedRegion* regions, int regionCount,
                                                   const LockedBins& bins, double beta, double hop)
{
    if (regionCount <= 0)
        return;
    // What every bin takes alike is copied over all regions at once: regions are a few
    // bins long, and copies of their own cost more in calls than in copying.
    const int first = regions[0].start;
    const int count = regions[regionCount - 1].end - first;
    if (kKeepState || bins.level != bins.magnitude)
        std::copy_n(bins.magnitude + first, count, bins.level + first);  // transient regions replace theirs below
    for (int q = 0; q < regionCount; ++q)
        LockRegionBins<kWholeVectors>(regions[q], bins.unwrapped, bins.synthesisPhase, bins.storedFrequency,
                                      bins.lastMagnitude, bins.level, bins.angle, beta, hop);
    if (!kKeepState)
        return;
    std::copy_n(bins.magnitude + first, count, bins.lastMagnitude + first);
    std::copy_n(bins.phase + first, count, bins.analysisPhase + first);
    for (int q = 0; q < regionCount; ++q)
        if (regions[q].restart)
            std::fill(bins.analysisPhase + regions[q].start, bins.analysisPhase + regions[q].end, 0.0);
}

// V: the windows' type, in which the products are taken; W: the frame's.
template <int kChannels, class V, class W>
[[gnu::always_inline]] inline void LoadRotatedFrameBody(const int* __restrict samples, int channels,
                                                        const V* __restrict window,
                                                        const V* __restrict timeWeighted, int n,
                                                        W* __restrict re, W* __restrict im)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    const long stride = kChannels > 0 ? kChannels : channels;
    const int half = n / 2;
    for (int i = 0; i < half; ++i) {
        const V x = static_cast<V>(samples[i * stride]);
        re[i + half] = static_cast<W>(x * window[i]);
        im[i + half] = static_cast<W>(x * timeWeighted[i]);
    }
    for (int i = half; i < n; ++i) {
        const V x = static_cast<V>(samples[i * stride]);
        re[i - half] = static_cast<W>(x * window[i]);
        im[i - half] = static_cast<W>(x * timeWeighted[i]);
    }
}

// Both channels of interleaved stereo frames at once, the windows read once for both:
// each value as LoadRotatedFrameBody makes it.
[[gnu::always_inline]] inline void LoadRotatedStereoBody(const int* __restrict samples, const float* __restrict window,
                                                         const float* __restrict timeWeighted, int n,
                                                         float* __restrict leftRe, float* __restrict leftIm,
                                                         float* __restrict rightRe, float* __restrict rightIm)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    const int half = n / 2;
    // From the frame's centre on, then from its start: each loop in whole vectors.
    for (int part = 0; part < 2; ++part) {
        const int first = part == 0 ? 0 : half;
        const int to = part == 0 ? half : -half;  // where value i goes: i + to
        const int* __restrict frames = samples + 2 * static_cast<long>(first);
        const float* __restrict w = window + first;
        const float* __restrict t = timeWeighted + first;
        float* __restrict lr = leftRe + first + to;
        float* __restrict li = leftIm + first + to;
        float* __restrict rr = rightRe + first + to;
        float* __restrict ri = rightIm + first + to;
        for (int i = 0; i < half; ++i) {
            const float left = static_cast<float>(frames[2 * i]);
            const float right = static_cast<float>(frames[2 * i + 1]);
            lr[i] = left * w[i];
            li[i] = left * t[i];
            rr[i] = right * w[i];
            ri[i] = right * t[i];
        }
    }
}

__attribute__((target("avx2"))) void LoadRotatedStereoAvx2(const int* samples, const float* window,
                                                            const float* timeWeighted, int n, float* leftRe,
                                                            float* leftIm, float* rightRe, float* rightIm)
{
    LoadRotatedStereoBody(samples, window, timeWeighted, n, leftRe, leftIm, rightRe, rightIm);
}

#if defined(__x86_64__)
__attribute__((target("avx512f"))) void LoadRotatedStereoAvx512(const int* samples, const float* window,
                                                                const float* timeWeighted, int n, float* leftRe,
                                                                float* leftIm, float* rightRe, float* rightIm)
{
    LoadRotatedStereoBody(samples, window, timeWeighted, n, leftRe, leftIm, rightRe, rightIm);
}
#else
void LoadRotatedStereoAvx512(const int*, const float*, const float*, int, float*, float*, float*, float*) {}
#endif

template <class V, class W>
[[gnu::always_inline]] inline void LoadRotatedFrameAny(const int* samples, int channels, const V* window,
                                                       const V* timeWeighted, int n, W* re, W* im)
{
    // Mono and stereo with the stride known, so their loads vectorise.
    if (channels == 1)
        LoadRotatedFrameBody<1>(samples, channels, window, timeWeighted, n, re, im);
    else if (channels == 2)
        LoadRotatedFrameBody<2>(samples, channels, window, timeWeighted, n, re, im);
    else
        LoadRotatedFrameBody<0>(samples, channels, window, timeWeighted, n, re, im);
}

template <class V, class W>
__attribute__((target("avx2"))) void LoadRotatedFrameAvx2(const int* samples, int channels, const V* window,
                                                           const V* timeWeighted, int n, W* re, W* im)
{
    LoadRotatedFrameAny(samples, channels, window, timeWeighted, n, re, im);
}

template <bool kKeepState>
__attribute__((target("avx2"))) void LockRegionsAvx2(const LockedRegion* regions, int regionCount,
                                                      const LockedBins& bins, double beta, double hop)
{
    LockRegionsBody<kKeepState, true>(regions, regionCount, bins, beta, hop);
}

template <bool kSecond, class W>
[[gnu::always_inline]] inline void JoinPairSpectraBody(const double* __restrict aRe, const double* __restrict aIm,
                                                       const double* __restrict bRe, const double* __restrict bIm,
                                                       int n, W* __restrict re, W* __restrict im)
{
    // With real a and b, A + iB transforms back to a + ib; the bins above N/2 are the
    // conjugates of those below.
    const int bins = n / 2;
    for (int k = 0; k <= bins; ++k) {
        const double br = kSecond ? bRe[k] : 0.0;
        const double bi = kSecond ? bIm[k] : 0.0;
        re[k] = static_cast<W>(aRe[k] - bi);
        im[k] = static_cast<W>(aIm[k] + br);
    }
    for (int k = bins + 1; k < n; ++k) {
        const int m = n - k;
        const double br = kSecond ? bRe[m] : 0.0;
        const double bi = kSecond ? bIm[m] : 0.0;
        re[k] = static_cast<W>(aRe[m] + bi);
        im[k] = static_cast<W>(-aIm[m] + br);
    }
}

template <class W>
[[gnu::always_inline]] inline void JoinPairSpectraAny(const double* aRe, const double* aIm, const double* bRe,
                                                      const double* bIm, int n, W* re, W* im)
{
    if (bRe)
        JoinPairSpectraBody<true, W>(aRe, aIm, bRe, bIm, n, re, im);
    else
        JoinPairSpectraBody<false, W>(aRe, aIm, bRe, bIm, n, re, im);
}

template <class W>
__attribute__((target("avx2"))) void JoinPairSpectraAvx2(const double* aRe, const double* aIm, const double* bRe,
                                                          const double* bIm, int n, W* re, W* im)
{
    JoinPairSpectraAny(aRe, aIm, bRe, bIm, n, re, im);
}

template <class W>
__attribute__((target("avx2"))) void SplitPairSpectraAvx2(const W* re, const W* im,
                                                           const unsigned* reversed, int n, double scale, double* aRe,
                                                           double* aIm, double* bRe, double* bIm)
{
    SplitPairSpectraBody(re, im, reversed, n, scale, aRe, aIm, bRe, bIm);
}

#if defined(__x86_64__)
typedef double Vec4 __attribute__((vector_size(32)));
typedef double Vec4Unaligned __attribute__((vector_size(32), aligned(8), may_alias));

// Square roots four at a time (correctly rounded, as the library's).
__attribute__((target("avx2"))) void MagnitudesAvx2(const double* re, const double* im, double* magnitude, int count)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        const Vec4 r = *reinterpret_cast<const Vec4Unaligned*>(re + k);
        const Vec4 i = *reinterpret_cast<const Vec4Unaligned*>(im + k);
        *reinterpret_cast<Vec4Unaligned*>(magnitude + k) = __builtin_ia32_sqrtpd256(r * r + i * i);
    }
    for (; k < count; ++k)
        magnitude[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
}

__attribute__((target("avx2"))) void RectangularToPolarAvx2(const double* re, const double* im, double* magnitude,
                                                             double* phase, int count)
{
    for (int k = 0; k < count; ++k)
        phase[k] = PhaseAngle(im[k], re[k]);
    MagnitudesAvx2(re, im, magnitude, count);
}
#else
__attribute__((target("avx2"))) void RectangularToPolarAvx2(const double* re, const double* im, double* magnitude,
                                                             double* phase, int count)
{
    RectangularToPolarBody(re, im, magnitude, phase, count);
}
#endif

__attribute__((target("avx2"))) void PolarToRectangularAvx2(const double* level, const double* angle, double* re,
                                                             double* im, int count)
{
    PolarToRectangularBody(level, angle, re, im, count);
}

__attribute__((target("avx2"))) void InstantaneousFrequenciesAvx2(const double* phase, const double* previous,
                                                                   double* frequency, int first, int end, int n,
                                                                   int hop)
{
    InstantaneousFrequenciesBody(phase, previous, frequency, first, end, n, hop);
}

#if defined(__x86_64__)
// The angle loops once more for AVX-512, eight bins at a time: the same operations on
// each bin, never fused, so the values are those of the other builds.
__attribute__((target("avx512f"))) void RectangularToPolarAvx512(const double* re, const double* im,
                                                                  double* magnitude, double* phase, int count)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    for (int k = 0; k < count; ++k)
        phase[k] = PhaseAngle(im[k], re[k]);
    MagnitudesAvx2(re, im, magnitude, count);
}

__attribute__((target("avx512f"))) void PolarToRectangularAvx512(const double* level, const double* angle,
                                                                  double* re, double* im, int count)
{
    PolarToRectangularBody(level, angle, re, im, count);
}

__attribute__((target("avx512f"))) void InstantaneousFrequenciesAvx512(const double* phase, const double* previous,
                                                                        double* frequency, int first, int end,
                                                                        int n, int hop)
{
    InstantaneousFrequenciesBody(phase, previous, frequency, first, end, n, hop);
}

template <bool kKeepState>
__attribute__((target("avx512f"))) void LockRegionsAvx512(const LockedRegion* regions, int regionCount,
                                                           const LockedBins& bins, double beta, double hop)
{
    LockRegionsBody<kKeepState>(regions, regionCount, bins, beta, hop);
}

// The frame loads and the join once more for AVX-512 (the same operations on each
// value, so the same values).
template <class V, class W>
__attribute__((target("avx512f"))) void LoadRotatedFrameAvx512(const int* samples, int channels, const V* window,
                                                               const V* timeWeighted, int n, W* re, W* im)
{
    LoadRotatedFrameAny(samples, channels, window, timeWeighted, n, re, im);
}

template <class W>
__attribute__((target("avx512f"))) void JoinPairSpectraAvx512(const double* aRe, const double* aIm,
                                                              const double* bRe, const double* bIm, int n, W* re,
                                                              W* im)
{
    JoinPairSpectraAny(aRe, aIm, bRe, bIm, n, re, im);
}

__attribute__((target("avx512f"))) void CrossFadeStereoAvx512(const double* fade, const double* older0,
                                                               const double* older1, const double* newer0,
                                                               const double* newer1, int count, int* out)
{
    CrossFadeStereoBody(fade, older0, older1, newer0, newer1, count, out);
}

const bool kProcessorHasAvx512 = __builtin_cpu_supports("avx512f");
// AVX-512 with its 256-bit forms and byte masks, for the peak marks.
const bool kProcessorHasAvx512Masks = kProcessorHasAvx512 && __builtin_cpu_supports("avx512vl") &&
                             __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#else
template <bool kKeepState>
void LockRegionsAvx512(const LockedRegion*, int, const LockedBins&, double, double)
{
}
constexpr bool kProcessorHasAvx512 = false;
template <class V, class W>
void LoadRotatedFrameAvx512(const int*, int, const V*, const V*, int, W*, W*)
{
}
template <class W>
void JoinPairSpectraAvx512(const double*, const double*, const double*, const double*, int, W*, W*)
{
}
constexpr bool kProcessorHasAvx512Masks = false;
void CrossFadeStereoAvx512(const double*, const double*, const double*, const double*, const double*, int, int*) {}
void RectangularToPolarAvx512(const double*, const double*, double*, double*, int) {}
void PolarToRectangularAvx512(const double*, const double*, double*, double*, int) {}
void InstantaneousFrequenciesAvx512(const double*, const double*, double*, int, int, int, int) {}
#endif

const bool kProcessorHasAvx2 = __builtin_cpu_supports("avx2");

// The paths taken: the processor's, under the cap of LVectorPath.
inline bool HasAvx2()
{
    return kProcessorHasAvx2 && VectorPathAllowed(LVectorPath::kAvx2);
}

inline bool HasAvx512()
{
    return kProcessorHasAvx512 && VectorPathAllowed(LVectorPath::kAvx512);
}

inline bool HasAvx512Masks()
{
    return kProcessorHasAvx512Masks && VectorPathAllowed(LVectorPath::kAvx512);
}

template <class V, class W>
void LoadRotatedFrameBest(const int* samples, int channels, const V* window, const V* timeWeighted, int n, W* re,
                          W* im)
{
    if (HasAvx512())
        LoadRotatedFrameAvx512(samples, channels, window, timeWeighted, n, re, im);
    else if (HasAvx2())
        LoadRotatedFrameAvx2(samples, channels, window, timeWeighted, n, re, im);
    else
        LoadRotatedFrameAny(samples, channels, window, timeWeighted, n, re, im);
}

} // namespace

void RectangularToPolar(const double* re, const double* im, double* magnitude, double* phase, int count)
{
    if (HasAvx512())
        RectangularToPolarAvx512(re, im, magnitude, phase, count);
    else if (HasAvx2())
        RectangularToPolarAvx2(re, im, magnitude, phase, count);
    else
        RectangularToPolarBody(re, im, magnitude, phase, count);
}

void SplitPairSpectra(const float* re, const float* im, const unsigned* reversed, int n, double scale, double* aRe,
                      double* aIm, double* bRe, double* bIm)
{
    if (HasAvx2())
        SplitPairSpectraAvx2(re, im, reversed, n, scale, aRe, aIm, bRe, bIm);
    else
        SplitPairSpectraBody(re, im, reversed, n, scale, aRe, aIm, bRe, bIm);
}

void SplitPairSpectra(const double* re, const double* im, const unsigned* reversed, int n, double scale, double* aRe,
                      double* aIm, double* bRe, double* bIm)
{
    if (HasAvx2())
        SplitPairSpectraAvx2(re, im, reversed, n, scale, aRe, aIm, bRe, bIm);
    else
        SplitPairSpectraBody(re, im, reversed, n, scale, aRe, aIm, bRe, bIm);
}

void PolarToRectangular(const double* level, const double* angle, double* re, double* im, int count)
{
    if (HasAvx512())
        PolarToRectangularAvx512(level, angle, re, im, count);
    else if (HasAvx2())
        PolarToRectangularAvx2(level, angle, re, im, count);
    else
        PolarToRectangularBody(level, angle, re, im, count);
}

void InstantaneousFrequencies(const double* phase, const double* previous, double* frequency, int first, int end,
                              int n, int hop)
{
    if (HasAvx512())
        InstantaneousFrequenciesAvx512(phase, previous, frequency, first, end, n, hop);
    else if (HasAvx2())
        InstantaneousFrequenciesAvx2(phase, previous, frequency, first, end, n, hop);
    else
        InstantaneousFrequenciesBody(phase, previous, frequency, first, end, n, hop);
}

template <bool kKeepState>
void LockRegionsBest(const LockedRegion* regions, int regionCount, const LockedBins& bins, double beta, double hop)
{
    if (HasAvx512())
        LockRegionsAvx512<kKeepState>(regions, regionCount, bins, beta, hop);
    else if (HasAvx2())
        LockRegionsAvx2<kKeepState>(regions, regionCount, bins, beta, hop);
    else
        LockRegionsBody<kKeepState>(regions, regionCount, bins, beta, hop);
}

void LockRegions(const LockedRegion* regions, int regionCount, const LockedBins& bins, double beta, double hop)
{
    LockRegionsBest<true>(regions, regionCount, bins, beta, hop);
}

void LockRegionsInPlace(const LockedRegion* regions, int regionCount, const LockedBins& bins, double beta, double hop)
{
    LockRegionsBest<false>(regions, regionCount, bins, beta, hop);
}

void RestartAnalysisPhases(const LockedRegion* regions, int regionCount, double* analysisPhase)
{
    for (int q = 0; q < regionCount; ++q)
        if (regions[q].restart)
            std::fill(analysisPhase + regions[q].start, analysisPhase + regions[q].end, 0.0);
}

void LoadRotatedStereoFrame(const int* samples, const float* window, const float* timeWeighted, int n,
                            float* leftRe, float* leftIm, float* rightRe, float* rightIm)
{
    if (HasAvx512())
        LoadRotatedStereoAvx512(samples, window, timeWeighted, n, leftRe, leftIm, rightRe, rightIm);
    else if (HasAvx2())
        LoadRotatedStereoAvx2(samples, window, timeWeighted, n, leftRe, leftIm, rightRe, rightIm);
    else
        LoadRotatedStereoBody(samples, window, timeWeighted, n, leftRe, leftIm, rightRe, rightIm);
}

void LoadRotatedFrame(const int* samples, int channels, const double* window, const double* timeWeighted, int n,
                      float* re, float* im)
{
    LoadRotatedFrameBest(samples, channels, window, timeWeighted, n, re, im);
}

void LoadRotatedFrame(const int* samples, int channels, const float* window, const float* timeWeighted, int n,
                      float* re, float* im)
{
    LoadRotatedFrameBest(samples, channels, window, timeWeighted, n, re, im);
}

void LoadRotatedFrame(const int* samples, int channels, const double* window, const double* timeWeighted, int n,
                      double* re, double* im)
{
    LoadRotatedFrameBest(samples, channels, window, timeWeighted, n, re, im);
}

void JoinPairSpectra(const double* aRe, const double* aIm, const double* bRe, const double* bIm, int n, float* re,
                     float* im)
{
    if (HasAvx512())
        JoinPairSpectraAvx512(aRe, aIm, bRe, bIm, n, re, im);
    else if (HasAvx2())
        JoinPairSpectraAvx2(aRe, aIm, bRe, bIm, n, re, im);
    else
        JoinPairSpectraAny(aRe, aIm, bRe, bIm, n, re, im);
}

void JoinPairSpectra(const double* aRe, const double* aIm, const double* bRe, const double* bIm, int n, double* re,
                     double* im)
{
    if (HasAvx512())
        JoinPairSpectraAvx512(aRe, aIm, bRe, bIm, n, re, im);
    else if (HasAvx2())
        JoinPairSpectraAvx2(aRe, aIm, bRe, bIm, n, re, im);
    else
        JoinPairSpectraAny(aRe, aIm, bRe, bIm, n, re, im);
}

template <class T>
void FindPeaksBest(const T* m, int count, int* peaks, int& peakCount, LdB<signed char> threshold)
{
    if (HasAvx512Masks())
        FindPeaksAvx512(m, count, peaks, peakCount, threshold);
    else if (HasAvx2())
        FindPeaksAvx2(m, count, peaks, peakCount, threshold);
    else
        FindPeaksBody(m, count, peaks, peakCount, threshold);
}

void FindPeaks(const double* m, int count, int* peaks, int& peakCount, LdB<signed char> threshold)
{
    FindPeaksBest(m, count, peaks, peakCount, threshold);
}

void FindPeaks(const float* m, int count, int* peaks, int& peakCount, LdB<signed char> threshold)
{
    FindPeaksBest(m, count, peaks, peakCount, threshold);
}

void UnwrapPhase(const double* phases, double* unwrapped, int count)
{
    if (HasAvx512Masks())
        UnwrapPhaseAvx512(phases, unwrapped, count);
    else if (HasAvx2())
        UnwrapPhaseAvx2(phases, unwrapped, count);
    else
        UnwrapPhaseBody(phases, unwrapped, count);
}

namespace {

[[gnu::always_inline]] inline int RegionStartBody(const double* frequency, int previousPeak, int peak)
{
    typedef double Lanes __attribute__((vector_size(32), aligned(8), may_alias));
    typedef long long Bits __attribute__((vector_size(32)));
    const double fp = frequency[previousPeak];
    const double fq = frequency[peak];
    const Bits magnitudeBits = {0x7FFFFFFFFFFFFFFF, 0x7FFFFFFFFFFFFFFF, 0x7FFFFFFFFFFFFFFF, 0x7FFFFFFFFFFFFFFF};
    for (int j = previousPeak + 1; j < peak; j += 4) {
        const Lanes f = *reinterpret_cast<const Lanes*>(frequency + j);
        // |x| by clearing the sign bit: exact, as fabs.
        const Bits fromPrevious = reinterpret_cast<Bits>(f - fp) & magnitudeBits;
        const Bits fromPeak = reinterpret_cast<Bits>(f - fq) & magnitudeBits;
        const Bits closer = reinterpret_cast<Lanes>(fromPrevious) >= reinterpret_cast<Lanes>(fromPeak);
        const unsigned found =
            static_cast<unsigned>((closer[0] & 1) | (closer[1] & 2) | (closer[2] & 4) | (closer[3] & 8));
        if (found != 0)
            return std::min(peak, j + __builtin_ctz(found));
    }
    return peak;
}

[[gnu::always_inline]] inline void FillRegionBody(int* regionOf, int start, int end, int region)
{
    typedef int Lanes __attribute__((vector_size(32), aligned(4), may_alias));
    const Lanes value = {region, region, region, region, region, region, region, region};
    for (int j = start; j < end; j += 8)
        *reinterpret_cast<Lanes*>(regionOf + j) = value;
}

[[gnu::always_inline]] inline void FindRegionsBody(const double* frequency, const int* peaks, int peakCount, int bins,
                                                   int* regionStart, int* regionOf)
{
    regionStart[0] = 1;
    for (int q = 1; q < peakCount; ++q)
        regionStart[q] = RegionStartBody(frequency, peaks[q - 1], peaks[q]);
    for (int q = 0; q < peakCount; ++q)
        FillRegionBody(regionOf, regionStart[q], q + 1 < peakCount ? regionStart[q + 1] : bins, q);
    regionOf[0] = 0;
}

__attribute__((target("avx2"))) void FindRegionsAvx2(const double* frequency, const int* peaks, int peakCount,
                                                      int bins, int* regionStart, int* regionOf)
{
    FindRegionsBody(frequency, peaks, peakCount, bins, regionStart, regionOf);
}

} // namespace

int RegionStart(const double* frequency, int previousPeak, int peak)
{
    return RegionStartBody(frequency, previousPeak, peak);
}

void FillRegion(int* regionOf, int start, int end, int region)
{
    FillRegionBody(regionOf, start, end, region);
}

void FindRegions(const double* frequency, const int* peaks, int peakCount, int bins, int* regionStart, int* regionOf)
{
    if (peakCount <= 0)
        return;
    // The searches and fills of four and eight lanes run in whole AVX2 registers, not
    // in pairs of SSE ones.
    if (HasAvx2())
        FindRegionsAvx2(frequency, peaks, peakCount, bins, regionStart, regionOf);
    else
        FindRegionsBody(frequency, peaks, peakCount, bins, regionStart, regionOf);
}

void CrossFadeStereo(const double* fade, const double* older0, const double* older1, const double* newer0,
                     const double* newer1, int count, int* out)
{
    if (HasAvx512())
        CrossFadeStereoAvx512(fade, older0, older1, newer0, newer1, count, out);
    else if (HasAvx2())
        CrossFadeStereoAvx2(fade, older0, older1, newer0, newer1, count, out);
    else
        CrossFadeStereoBody(fade, older0, older1, newer0, newer1, count, out);
}
