#include "LPhaseVocFloat.h"
#include "LVectorPath.h"

namespace {

constexpr int kBlockBins = 256;  // bins whose sums are kept on the stack at a time

typedef double RunningLanes __attribute__((vector_size(32), aligned(8), may_alias));
typedef float RunningValues __attribute__((vector_size(16), aligned(4), may_alias));

// below[1 .. 4] = carried + the running sums of values[0 .. 3], in double: the four
// lanes summed across in two shifted additions; carried (the same in every lane) moves
// on by their total. The next four wait on one addition only.
[[gnu::always_inline]] inline void FourRunningSums(const float* __restrict values, double* __restrict below,
                                                   RunningLanes& carried)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    const RunningLanes none = {};
    RunningLanes sum = __builtin_convertvector(*reinterpret_cast<const RunningValues*>(values), RunningLanes);
    sum += __builtin_shufflevector(none, sum, 0, 4, 5, 6);
    sum += __builtin_shufflevector(none, sum, 0, 1, 4, 5);
    *reinterpret_cast<RunningLanes*>(below + 1) = sum + carried;
    carried = carried + __builtin_shufflevector(sum, sum, 3, 3, 3, 3);
}

// below[i + 1] = the sum of below[0] and values[0 .. i], for i = 0 .. count - 1, four
// values at a time. Two such sums side by side: each waits on one addition per four
// values, so taken together they keep the adder twice as busy. (Eight-lane forms of
// this and of the loops below ran slower.)
[[gnu::always_inline]] inline void TwoRunningSums(const float* __restrict valuesA, double* __restrict belowA,
                                                  const float* __restrict valuesB, double* __restrict belowB,
                                                  int count)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    RunningLanes carriedA = {belowA[0], belowA[0], belowA[0], belowA[0]};
    RunningLanes carriedB = {belowB[0], belowB[0], belowB[0], belowB[0]};
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        FourRunningSums(valuesA + i, belowA + i, carriedA);
        FourRunningSums(valuesB + i, belowB + i, carriedB);
    }
    for (; i < count; ++i) {
        belowA[i + 1] = belowA[i] + static_cast<double>(valuesA[i]);
        belowB[i + 1] = belowB[i] + static_cast<double>(valuesB[i]);
    }
}

// TwoRunningSums with both sums in one vector of eight, A's four values in the lower
// half and B's in the upper: the same additions on each value, in half the
// instructions, for processors whose vectors hold eight doubles.
[[gnu::always_inline]] inline void TwoRunningSumsSideBySide(const float* __restrict valuesA,
                                                            double* __restrict belowA,
                                                            const float* __restrict valuesB,
                                                            double* __restrict belowB, int count)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    typedef double Pair __attribute__((vector_size(64)));
    typedef float PairValues __attribute__((vector_size(32)));
    const Pair none = {};
    Pair carried = {belowA[0], belowA[0], belowA[0], belowA[0], belowB[0], belowB[0], belowB[0], belowB[0]};
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const RunningValues a = *reinterpret_cast<const RunningValues*>(valuesA + i);
        const RunningValues b = *reinterpret_cast<const RunningValues*>(valuesB + i);
        const PairValues both = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
        Pair sum = __builtin_convertvector(both, Pair);
        sum += __builtin_shufflevector(none, sum, 0, 8, 9, 10, 4, 12, 13, 14);
        sum += __builtin_shufflevector(none, sum, 0, 1, 8, 9, 4, 5, 12, 13);
        const Pair below = sum + carried;
        *reinterpret_cast<RunningLanes*>(belowA + i + 1) = __builtin_shufflevector(below, below, 0, 1, 2, 3);
        *reinterpret_cast<RunningLanes*>(belowB + i + 1) = __builtin_shufflevector(below, below, 4, 5, 6, 7);
        carried = carried + __builtin_shufflevector(sum, sum, 3, 3, 3, 3, 7, 7, 7, 7);
    }
    for (; i < count; ++i) {
        belowA[i + 1] = belowA[i] + static_cast<double>(valuesA[i]);
        belowB[i + 1] = belowB[i] + static_cast<double>(valuesB[i]);
    }
}

VORN_LOOP_HINTS_BEGIN
// Bins first .. first + count - 1 (first >= 1) from the transform in natural order:
// X = scale (Z_k + conj Z_{N-k}) / 2 and T = scale (Z_k - conj Z_{N-k}) / 2i, unhalved.
[[gnu::always_inline]] inline void PolarBins(const float* __restrict re, const float* __restrict im, int n, int first,
                                             int count, float scale, double* __restrict magnitude,
                                             float* __restrict singleMagnitude, double* __restrict phase,
                                             float* __restrict energy, float* __restrict cross)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    // Sixteen bins a step: left to itself the compiler takes eight (for the double
    // stores), which leaves the single-precision work in half-filled vectors and costs
    // half as much again with AVX-512, twice with AVX2.
VORN_SIXTEEN_WIDE
    for (int i = 0; i < count; ++i) {
        const int k = first + i;
        const float rAt = re[k], rMirror = re[n - k], iAt = im[k], iMirror = im[n - k];
        const float r = scale * (rAt + rMirror);
        const float m = scale * (iAt - iMirror);
        const float squares = r * r + m * m;
        const float level = std::sqrt(squares);
        magnitude[i] = level;
        singleMagnitude[i] = level;
        phase[i] = PhaseAngleFloat(m, r);
        energy[i] = squares;
        cross[i] = r * (scale * (iAt + iMirror)) + m * (scale * (rMirror - rAt));
    }
}
VORN_LOOP_HINTS_END

template <bool kSideBySide = false>
[[gnu::always_inline]] inline void SplitToPolarBody(const float* naturalRe, const float* naturalIm, int n,
                                                    float scale, int count, double* magnitude, float* singleMagnitude,
                                                    double* phase, double* energyBelow, double* crossBelow)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    energyBelow[0] = 0;
    crossBelow[0] = 0;
    if (count <= 0)
        return;
    // Each block's per-bin values are made one bin ahead of its sums: bin 0 (its own
    // mirror) on its own first, then bins block + 1 .. block + kBlockBins, the last of
    // which the next block's sums start from. With count one past a multiple of the
    // block, every vector loop thus runs whole, without a bin-by-bin tail.
    constexpr int kAhead = 15;  // bin `block` sits here, the bins after it aligned
    alignas(64) float energy[kAhead + 1 + kBlockBins];
    alignas(64) float cross[kAhead + 1 + kBlockBins];
    PolarBins(naturalRe, naturalIm, 0, 0, 1, scale, magnitude, singleMagnitude, phase, energy + kAhead,
              cross + kAhead);
    for (int block = 0; block < count; block += kBlockBins) {
        const int end = count - block < kBlockBins ? count - block : kBlockBins;
        const int made = count - 1 - block < kBlockBins ? count - 1 - block : kBlockBins;
        if (made > 0)
            PolarBins(naturalRe, naturalIm, n, block + 1, made, scale, magnitude + block + 1,
                      singleMagnitude + block + 1, phase + block + 1, energy + kAhead + 1, cross + kAhead + 1);
        if constexpr (kSideBySide)
            TwoRunningSumsSideBySide(energy + kAhead, energyBelow + block, cross + kAhead, crossBelow + block, end);
        else
            TwoRunningSums(energy + kAhead, energyBelow + block, cross + kAhead, crossBelow + block, end);
        energy[kAhead] = energy[kAhead + kBlockBins];
        cross[kAhead] = cross[kAhead + kBlockBins];
    }
}

__attribute__((target("avx2"))) void SplitToPolarAvx2(const float* naturalRe, const float* naturalIm, int n,
                                                       float scale, int count, double* magnitude,
                                                       float* singleMagnitude, double* phase, double* energyBelow,
                                                       double* crossBelow)
{
    SplitToPolarBody(naturalRe, naturalIm, n, scale, count, magnitude, singleMagnitude, phase, energyBelow,
                     crossBelow);
}

VORN_LOOP_HINTS_BEGIN
[[gnu::always_inline]] inline void PolarToRectangularFloatBody(const double* __restrict level,
                                                               const double* __restrict angle, double* __restrict re,
                                                               double* __restrict im, int count)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    // Sixteen bins a step, so that the series fill whole single-precision vectors
    // (left to itself the compiler takes the width of the doubles).
VORN_SIXTEEN_WIDE
    for (int k = 0; k < count; ++k) {
        float sine;
        float cosine;
        SineCosineFloat(angle[k], sine, cosine);
        re[k] = level[k] * static_cast<double>(cosine);
        im[k] = level[k] * static_cast<double>(sine);
    }
}
VORN_LOOP_HINTS_END

__attribute__((target("avx2"))) void PolarToRectangularFloatAvx2(const double* level, const double* angle,
                                                                 double* re, double* im, int count)
{
    PolarToRectangularFloatBody(level, angle, re, im, count);
}

#if defined(__x86_64__)
// With the 256-bit forms of AVX-512 (VL) too, which the single-to-double conversions
// of the eight-lane loops need.
#define VORN_AVX512_TARGET "avx512f,avx512vl,avx512dq,avx512bw"
__attribute__((target(VORN_AVX512_TARGET))) void SplitToPolarAvx512(const float* naturalRe, const float* naturalIm,
                                                                    int n, float scale, int count, double* magnitude,
                                                                    float* singleMagnitude, double* phase,
                                                                    double* energyBelow, double* crossBelow)
{
    SplitToPolarBody<true>(naturalRe, naturalIm, n, scale, count, magnitude, singleMagnitude, phase, energyBelow,
                           crossBelow);
}

__attribute__((target(VORN_AVX512_TARGET))) void PolarToRectangularFloatAvx512(const double* level,
                                                                               const double* angle, double* re,
                                                                               double* im, int count)
{
    PolarToRectangularFloatBody(level, angle, re, im, count);
}

const bool kProcessorHasAvx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#else
void SplitToPolarAvx512(const float*, const float*, int, float, int, double*, float*, double*, double*, double*)
{
}
void PolarToRectangularFloatAvx512(const double*, const double*, double*, double*, int) {}
constexpr bool kProcessorHasAvx512 = false;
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

} // namespace

void SplitToPolar(const float* naturalRe, const float* naturalIm, int n, float scale, int count, double* magnitude,
                  float* singleMagnitude, double* phase, double* energyBelow, double* crossBelow)
{
    if (HasAvx512())
        SplitToPolarAvx512(naturalRe, naturalIm, n, scale, count, magnitude, singleMagnitude, phase, energyBelow,
                           crossBelow);
    else if (HasAvx2())
        SplitToPolarAvx2(naturalRe, naturalIm, n, scale, count, magnitude, singleMagnitude, phase, energyBelow,
                         crossBelow);
    else
        SplitToPolarBody(naturalRe, naturalIm, n, scale, count, magnitude, singleMagnitude, phase, energyBelow,
                         crossBelow);
}

void PolarToRectangularFloat(const double* level, const double* angle, double* re, double* im, int count)
{
    if (HasAvx512())
        PolarToRectangularFloatAvx512(level, angle, re, im, count);
    else if (HasAvx2())
        PolarToRectangularFloatAvx2(level, angle, re, im, count);
    else
        PolarToRectangularFloatBody(level, angle, re, im, count);
}
