#include "LFiltFFT.h"
#include "LVectorPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
int TruncateToInt(double value)
{
    // Truncation toward zero, held within the 32-bit range.
    constexpr double kMax = std::numeric_limits<int>::max();
    constexpr double kMin = std::numeric_limits<int>::min();
    if (!(value == value))
        return 0;
    return static_cast<int>(std::clamp(value, kMin, kMax));
}

#define VORN_INLINE inline __attribute__((always_inline))

// Four doubles; one AVX register, or two SSE registers where AVX is missing.
typedef double Vec4 __attribute__((vector_size(32)));

VORN_INLINE double DotProductBody(const double* a, const double* b, unsigned long n)
{
    Vec4 sum0 = {}, sum1 = {};
    unsigned long i = 0;
    for (; i + 8 <= n; i += 8) {
        Vec4 a0, a1, b0, b1;  // unaligned loads
        std::memcpy(&a0, a + i, sizeof a0);
        std::memcpy(&a1, a + i + 4, sizeof a1);
        std::memcpy(&b0, b + i, sizeof b0);
        std::memcpy(&b1, b + i + 4, sizeof b1);
        sum0 += a0 * b0;
        sum1 += a1 * b1;
    }
    const Vec4 sum = sum0 + sum1;
    double total = (sum[0] + sum[2]) + (sum[1] + sum[3]);
    for (; i < n; ++i)
        total += a[i] * b[i];
    return total;
}

// out += c x h over bins complex values; out is distinct from c and h.
VORN_INLINE void AddProductBody(double* __restrict outRe, double* __restrict outIm, const double* __restrict cr,
                                const double* __restrict ci, const double* __restrict hr,
                                const double* __restrict hi, unsigned long bins)
{
    for (unsigned long k = 0; k < bins; ++k) {
        outRe[k] += cr[k] * hr[k] - ci[k] * hi[k];
        outIm[k] += cr[k] * hi[k] + ci[k] * hr[k];
    }
}

double DotProductGeneric(const double* a, const double* b, unsigned long n)
{
    return DotProductBody(a, b, n);
}

void AddProductGeneric(double* outRe, double* outIm, const double* cr, const double* ci, const double* hr,
                       const double* hi, unsigned long bins)
{
    AddProductBody(outRe, outIm, cr, ci, hr, hi, bins);
}

// The same code for AVX2, without FMA so that results do not depend on the machine.
__attribute__((target("avx2"))) double DotProductAvx2(const double* a, const double* b, unsigned long n)
{
    return DotProductBody(a, b, n);
}

__attribute__((target("avx2"))) void AddProductAvx2(double* outRe, double* outIm, const double* cr,
                                                     const double* ci, const double* hr, const double* hi,
                                                     unsigned long bins)
{
    AddProductBody(outRe, outIm, cr, ci, hr, hi, bins);
}

// Read once at start-up, so the audio threads never wait on a first-use guard. Code
// that runs before this is set takes the baseline path, which gives the same results.
const bool kProcessorHasAvx2 = __builtin_cpu_supports("avx2");

// The paths taken: the processor's, under the cap of LVectorPath.
inline bool HasAvx2()
{
    return kProcessorHasAvx2 && VectorPathAllowed(LVectorPath::kAvx2);
}

double DotProduct(const double* a, const double* b, unsigned long n)
{
    return HasAvx2() ? DotProductAvx2(a, b, n) : DotProductGeneric(a, b, n);
}

void AddProductArrays(double* outRe, double* outIm, const double* cr, const double* ci, const double* hr,
                      const double* hi, unsigned long bins)
{
    if (HasAvx2())
        AddProductAvx2(outRe, outIm, cr, ci, hr, hi, bins);
    else
        AddProductGeneric(outRe, outIm, cr, ci, hr, hi, bins);
}

int SmallestPowerOfTwoNotBelow(int count)
{
    int power = 1;
    while (power < count)
        power *= 2;
    return power;
}
} // namespace

LFiltFFT& LFiltFFT::SetBlkSize(unsigned long requestedBlockSize)
{
    coefficients.reset();
    history.reset();
    fft.reset();
    blockSize = 0;
    blockCount = 0;
    current = 0;
    position = 0;
    if (requestedBlockSize == 0)
        return *this;

    // bits = log2(B) + 1, counting the halvings of B down to 1.
    int bits = 1;
    for (unsigned long b = requestedBlockSize; b > 1; b /= 2)
        ++bits;
    blockSize = 1ul << (bits - 1);
    const long taps = static_cast<long>(order) + 1;
    blockCount = static_cast<int>(std::max(1l, (taps + static_cast<long>(blockSize) - 1) / static_cast<long>(blockSize)));

    // The 2B-point FFT.
    fft = std::make_unique<LFFT>(bits);
    directTaps.Allocate(blockSize);

    // Coefficient blocks, real and imaginary arrays one after the other, zeroed.
    const unsigned long blockValues = 2 * blockSize;
    coefficientStore.Allocate(static_cast<unsigned long>(blockCount) * 2 * blockValues);
    coefficients = std::make_unique<Block[]>(blockCount);
    for (int m = 0; m < blockCount; ++m)
        coefficients[m] = {coefficientStore.Data() + 2 * blockValues * m,
                           coefficientStore.Data() + 2 * blockValues * m + blockValues};

    // History: H = the smallest power of two not below the block count.
    const int historyCount = SmallestPowerOfTwoNotBelow(blockCount);
    historyMask = historyCount - 1;
    historyStore.Allocate(static_cast<unsigned long>(historyCount) * 2 * blockValues);
    history = std::make_unique<Block[]>(historyCount);
    for (int h = 0; h < historyCount; ++h)
        history[h] = {historyStore.Data() + 2 * blockValues * h, historyStore.Data() + 2 * blockValues * h + blockValues};
    return *this;
}

void LFiltFFT::SetCoeff(const double* taps, unsigned long last)
{
    if (!coefficients)
        return;
    // Start clean: an earlier call left spectra in the upper halves and imaginary
    // arrays, which the taps loaded below assume to be zero.
    std::fill_n(coefficientStore.Data(), coefficientStore.Size(), 0.0);
    const unsigned long tapCount = order < 0 ? 0 : std::min(last, static_cast<unsigned long>(order)) + 1;

    // Block 0 holds the first B taps as they are; the direct part reads them
    //    reversed.
    for (unsigned long t = 0; t < blockSize && t < tapCount; ++t)
        coefficients[0].re[t] = taps[t];
    for (unsigned long t = 0; t < blockSize; ++t)
        directTaps[blockSize - 1 - t] = coefficients[0].re[t];

    // Each later block holds the unscaled spectrum of its taps: the factor 2B
    //    cancels the forward transform's 1/(2B).
    const double unscale = 2.0 * static_cast<double>(blockSize);
    for (int m = 1; m < blockCount && static_cast<unsigned long>(m) * blockSize < tapCount; ++m) {
        const unsigned long first = static_cast<unsigned long>(m) * blockSize;
        for (unsigned long k = 0; k < blockSize && first + k < tapCount; ++k)
            coefficients[m].re[k] = unscale * taps[first + k];
        fft->DoFFT(coefficients[m].re, coefficients[m].im);
    }
}

void LFiltFFT::ApplyFilter(int* out, const int* in, int count, int stride)
{
    for (int i = 0; i < count; ++i) {
        const long at = static_cast<long>(i) * stride;
        const int x = in[at];
        if (!coefficients)
            out[at] = 0;  // no taps yet
        else
            FilterSample(out + at, x);
    }
}

void LFiltFFT::FilterSample(int* out, int x)
{
    Block& cur = history[current];
    Block& next = history[(current + 1) & historyMask];

    // Every record fills, across two blocks, as [previous block | current block].
    const long newest = static_cast<long>(blockSize) + position;
    cur.re[newest] = x;
    cur.im[newest] = 0.0;
    next.re[position] = x;
    next.im[position] = 0.0;

    // Direct part: the first B taps over the newest B samples, as the taps in
    //    reverse order over the samples in time order.
    double y = DotProduct(directTaps.Data(), cur.re + position + 1, blockSize);

    // Plus the later blocks' part, prepared at the end of the previous block. A
    //    single-block filter has none: its only record is the current one.
    if (blockCount > 1)
        y += next.re[newest];
    *out = TruncateToInt(y);

    // At the end of a block, prepare the next block's later-block part.
    if (++position == static_cast<int>(blockSize))
        FinishBlock();
}

void LFiltFFT::FinishBlock()
{
    position = 0;
    if (blockCount <= 1)
        return;
    // a. The spectrum of the last 2B input samples.
    Block& cur = history[current];
    fft->DoFFT(cur.re, cur.im);
    // b. Move on; o is the record after the new current one.
    current = (current + 1) & historyMask;
    Block& result = history[(current + 1) & historyMask];
    // c., d. The next block's output spectrum over all bins.
    AccumulateLaterBlocks(result);
    CompleteByConjugateSymmetry(result);
    // e. Back to time: the upper half holds the next B outputs' later-block part.
    fft->DoInverseFFT(result.re, result.im);
}

void LFiltFFT::AccumulateLaterBlocks(Block& result) const
{
    // The oldest product first: result may be the very record of that oldest spectrum
    // (when H equals the block count), whose slot is reused.
    const unsigned long bins = blockSize + 1;
    double* outRe = result.re;
    double* outIm = result.im;
    {
        const int m = blockCount - 1;
        const Block& c = coefficients[m];
        const Block& h = history[(current - m) & historyMask];
        for (unsigned long k = 0; k < bins; ++k) {
            const double hr = h.re[k];
            const double hi = h.im[k];
            outRe[k] = c.re[k] * hr - c.im[k] * hi;
            outIm[k] = c.re[k] * hi + c.im[k] * hr;
        }
    }
    // The other records are distinct from result.
    for (int m = blockCount - 2; m >= 1; --m) {
        const Block& h = history[(current - m) & historyMask];
        AddProductArrays(outRe, outIm, coefficients[m].re, coefficients[m].im, h.re, h.im, bins);
    }
}

void LFiltFFT::CompleteByConjugateSymmetry(Block& result) const
{
    for (unsigned long k = 1; k < blockSize; ++k) {
        result.re[blockSize + k] = result.re[blockSize - k];
        result.im[blockSize + k] = -result.im[blockSize - k];
    }
}
