#include "LPhaseVocFloat.h"

namespace {

constexpr int kBlockBins = 256;  // bins gathered on the stack at a time

typedef double RunningLanes __attribute__((vector_size(32), aligned(8), may_alias));
typedef float RunningValues __attribute__((vector_size(16), aligned(4), may_alias));

// below[i + 1] = the sum of below[0] and values[0 .. i], for i = 0 .. count - 1, in
// double: four lanes summed across in two shifted additions, the total carried in a
// vector. (Eight-lane forms of this and of the loops below ran slower.)
[[gnu::always_inline]] inline void RunningSums(const float* __restrict values, double* __restrict below, int count)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    RunningLanes carried = {below[0], below[0], below[0], below[0]};
    const RunningLanes none = {};
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        RunningLanes sum = __builtin_convertvector(*reinterpret_cast<const RunningValues*>(values + i), RunningLanes);
        sum += __builtin_shufflevector(none, sum, 0, 4, 5, 6);
        sum += __builtin_shufflevector(none, sum, 0, 1, 4, 5);
        // The next block waits on one addition only; it gives lane 3 of this one.
        const RunningLanes blockSum = __builtin_shufflevector(sum, sum, 3, 3, 3, 3);
        *reinterpret_cast<RunningLanes*>(below + i + 1) = sum + carried;
        carried = carried + blockSum;
    }
    for (; i < count; ++i)
        below[i + 1] = below[i] + static_cast<double>(values[i]);
}

// The four sums and differences of bin k and its mirror N - k (from their bit-reversed
// places) for the bins of one block.
struct PairBins {
    alignas(64) float xr[kBlockBins];
    alignas(64) float xi[kBlockBins];
    alignas(64) float tr[kBlockBins];
    alignas(64) float ti[kBlockBins];
};

[[gnu::always_inline]] inline void GatherPairBinsBody(const float* __restrict re, const float* __restrict im,
                                                      const unsigned* __restrict reversed, int n, int first,
                                                      int count, PairBins& out)
{
    for (int i = 0; i < count; ++i) {
        const int k = first + i;
        const unsigned at = reversed[k & (n - 1)];
        const unsigned mirror = reversed[(n - k) & (n - 1)];
        const float rAt = re[at], rMirror = re[mirror], iAt = im[at], iMirror = im[mirror];
        out.xr[i] = rAt + rMirror;
        out.xi[i] = iAt - iMirror;
        out.tr[i] = iAt + iMirror;
        out.ti[i] = rMirror - rAt;
    }
}

// Eight-lane gathers: faster than one bin at a time, and than sixteen-lane gathers,
// also where AVX-512 runs the rest.
__attribute__((target("avx2"), noinline)) void GatherPairBinsAvx2(const float* re, const float* im,
                                                                   const unsigned* reversed, int n, int first,
                                                                   int count, PairBins& out)
{
    GatherPairBinsBody(re, im, reversed, n, first, count, out);
}

// Builds that do not vectorise (sanitizers, -O1) may leave the width below unused.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wpass-failed"
[[gnu::always_inline]] inline void PolarBins(const PairBins& in, float scale, int count, double* __restrict magnitude,
                                             double* __restrict phase, float* __restrict energy,
                                             float* __restrict cross)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    // Sixteen bins a step: left to itself the compiler takes eight (for the double
    // stores), which leaves the single-precision work in half-filled vectors and costs
    // half as much again with AVX-512, twice with AVX2.
#pragma clang loop vectorize_width(16)
    for (int i = 0; i < count; ++i) {
        const float r = scale * in.xr[i];
        const float m = scale * in.xi[i];
        const float squares = r * r + m * m;
        magnitude[i] = std::sqrt(squares);
        phase[i] = PhaseAngleFloat(m, r);
        energy[i] = squares;
        cross[i] = r * (scale * in.tr[i]) + m * (scale * in.ti[i]);
    }
}
#pragma clang diagnostic pop

template <bool kGatherAvx2>
[[gnu::always_inline]] inline void SplitToPolarBody(const float* re, const float* im, const unsigned* reversed, int n,
                                                    float scale, int count, double* magnitude, double* phase,
                                                    double* energyBelow, double* crossBelow)
{
    // Gathered a block at a time from the bins' bit-reversed places into the stack, where
    // the arithmetic runs over them in vectors.
    PairBins pairs;
    alignas(64) float energy[kBlockBins];
    alignas(64) float cross[kBlockBins];
    energyBelow[0] = 0;
    crossBelow[0] = 0;
    for (int block = 0; block < count; block += kBlockBins) {
        const int end = count - block < kBlockBins ? count - block : kBlockBins;
        if (kGatherAvx2)
            GatherPairBinsAvx2(re, im, reversed, n, block, end, pairs);
        else
            GatherPairBinsBody(re, im, reversed, n, block, end, pairs);
        PolarBins(pairs, scale, end, magnitude + block, phase + block, energy, cross);
        RunningSums(energy, energyBelow + block, end);
        RunningSums(cross, crossBelow + block, end);
    }
}

__attribute__((target("avx2"))) void SplitToPolarAvx2(const float* re, const float* im, const unsigned* reversed,
                                                       int n, float scale, int count, double* magnitude,
                                                       double* phase, double* energyBelow, double* crossBelow)
{
    SplitToPolarBody<true>(re, im, reversed, n, scale, count, magnitude, phase, energyBelow, crossBelow);
}

#if defined(__x86_64__)
// With the 256-bit forms of AVX-512 (VL) too, which the single-to-double conversions
// of the eight-lane loops need.
#define VORN_AVX512_TARGET "avx512f,avx512vl,avx512dq,avx512bw"
__attribute__((target(VORN_AVX512_TARGET))) void SplitToPolarAvx512(const float* re, const float* im,
                                                                    const unsigned* reversed, int n, float scale,
                                                                    int count, double* magnitude, double* phase,
                                                                    double* energyBelow, double* crossBelow)
{
    SplitToPolarBody<true>(re, im, reversed, n, scale, count, magnitude, phase, energyBelow, crossBelow);
}

const bool kHasAvx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#else
void SplitToPolarAvx512(const float*, const float*, const unsigned*, int, float, int, double*, double*, double*,
                        double*)
{
}
constexpr bool kHasAvx512 = false;
#endif

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

} // namespace

void SplitToPolar(const float* re, const float* im, const unsigned* reversed, int n, float scale, int count,
                  double* magnitude, double* phase, double* energyBelow, double* crossBelow)
{
    if (kHasAvx512)
        SplitToPolarAvx512(re, im, reversed, n, scale, count, magnitude, phase, energyBelow, crossBelow);
    else if (kHasAvx2)
        SplitToPolarAvx2(re, im, reversed, n, scale, count, magnitude, phase, energyBelow, crossBelow);
    else
        SplitToPolarBody<false>(re, im, reversed, n, scale, count, magnitude, phase, energyBelow, crossBelow);
}
