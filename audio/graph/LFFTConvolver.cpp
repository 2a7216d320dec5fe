#include "LFFTConvolver.h"
#include "LVectorPath.h"

#include <algorithm>
#include <limits>

namespace {
#define VORN_INLINE inline __attribute__((always_inline))

// Truncation toward zero, held within the 32-bit range; NaN gives 0. Written as
// selects so that the loops over the samples vectorise.
VORN_INLINE int TruncateToInt(double value)
{
    constexpr double kMax = std::numeric_limits<int>::max();
    constexpr double kMin = std::numeric_limits<int>::min();
    const double held = value > kMax ? kMax : value < kMin ? kMin : value;
    return static_cast<int>(value == value ? held : 0.0);
}

// (a + ib) x (c + id) in place over both arrays.
VORN_INLINE void MultiplySpectraBody(double* __restrict re, double* __restrict im, const double* __restrict kr,
                                     const double* __restrict ki, unsigned long count)
{
    for (unsigned long k = 0; k < count; ++k) {
        const double r = re[k] * kr[k] - im[k] * ki[k];
        const double i = re[k] * ki[k] + im[k] * kr[k];
        re[k] = r;
        im[k] = i;
    }
}

// One channel into re and the next (or zeros) into im, count frames from in on.
VORN_INLINE void LoadBody(double* __restrict re, double* __restrict im, const int* __restrict in, long count,
                          int channels, bool pair)
{
    if (pair && channels == 2) {
        for (long i = 0; i < count; ++i) {
            re[i] = in[2 * i];
            im[i] = in[2 * i + 1];
        }
    } else if (pair) {
        for (long i = 0; i < count; ++i) {
            re[i] = in[i * channels];
            im[i] = in[i * channels + 1];
        }
    } else {
        for (long i = 0; i < count; ++i) {
            re[i] = in[i * channels];
            im[i] = 0.0;
        }
    }
}

VORN_INLINE void StoreBody(int* __restrict out, const double* __restrict re, const double* __restrict im, int count,
                           int channels, bool pair)
{
    if (pair && channels == 2) {
        for (int i = 0; i < count; ++i) {
            out[2 * i] = TruncateToInt(re[i]);
            out[2 * i + 1] = TruncateToInt(im[i]);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            out[static_cast<long>(i) * channels] = TruncateToInt(re[i]);
            if (pair)
                out[static_cast<long>(i) * channels + 1] = TruncateToInt(im[i]);
        }
    }
}

void MultiplySpectraGeneric(double* re, double* im, const double* kr, const double* ki, unsigned long count)
{
    MultiplySpectraBody(re, im, kr, ki, count);
}

void LoadGeneric(double* re, double* im, const int* in, long count, int channels, bool pair)
{
    LoadBody(re, im, in, count, channels, pair);
}

void StoreGeneric(int* out, const double* re, const double* im, int count, int channels, bool pair)
{
    StoreBody(out, re, im, count, channels, pair);
}

// The same for AVX2, without FMA so that results do not depend on the machine.
__attribute__((target("avx2"))) void MultiplySpectraAvx2(double* re, double* im, const double* kr, const double* ki,
                                                          unsigned long count)
{
    MultiplySpectraBody(re, im, kr, ki, count);
}

__attribute__((target("avx2"))) void LoadAvx2(double* re, double* im, const int* in, long count, int channels,
                                               bool pair)
{
    LoadBody(re, im, in, count, channels, pair);
}

__attribute__((target("avx2"))) void StoreAvx2(int* out, const double* re, const double* im, int count,
                                                int channels, bool pair)
{
    StoreBody(out, re, im, count, channels, pair);
}

// Read once at start-up, so the audio threads never wait on a first-use guard. Code
// that runs before this is set takes the baseline path, which gives the same results.
const bool kProcessorHasAvx2 = __builtin_cpu_supports("avx2");

// The paths taken: the processor's, under the cap of LVectorPath.
inline bool HasAvx2()
{
    return kProcessorHasAvx2 && VectorPathAllowed(LVectorPath::kAvx2);
}
} // namespace

bool LFFTConvolver::SetKernel(const double* taps, int count, int bits)
{
    fft = nullptr;
    ownFft.reset();
    tapCount = 0;
    hop = 0;
    if (count <= 0 || bits < 1 || bits > 24 || count > (1 << bits))
        return false;
    const unsigned long n = 1ul << bits;
    fft = LFFT::Shared(bits);
    if (fft == nullptr) {
        ownFft = std::make_unique<LFFT>(static_cast<unsigned long>(bits));
        fft = ownFft.get();
    }
    kernelRe.Allocate(n);
    kernelIm.Allocate(n);
    workRe.Allocate(n);
    workIm.Allocate(n);
    // The inverse is unscaled: 1/N here makes the round trip exact.
    const double scale = 1.0 / static_cast<double>(n);
    for (int t = 0; t < count; ++t)
        kernelRe[t] = taps[t] * scale;
    fft->DoFFTToBitReversed(kernelRe.Data(), kernelIm.Data());
    tapCount = count;
    hop = static_cast<int>(n) - count + 1;
    return true;
}

void LFFTConvolver::Apply(int* out, const int* in, int frames, int channels)
{
    if (!fft || frames <= 0 || channels <= 0)
        return;
    const unsigned long n = fft->GetSize();
    for (int start = 0; start < frames; start += hop) {
        const int count = std::min(hop, frames - start);
        const int* from = in + static_cast<long>(start) * channels;
        int* to = out + static_cast<long>(start) * channels;
        for (int c = 0; c < channels; c += 2) {
            LoadPair(from, count, channels, c);
            fft->DoFFTToBitReversed(workRe.Data(), workIm.Data());
            if (HasAvx2())
                MultiplySpectraAvx2(workRe.Data(), workIm.Data(), kernelRe.Data(), kernelIm.Data(), n);
            else
                MultiplySpectraGeneric(workRe.Data(), workIm.Data(), kernelRe.Data(), kernelIm.Data(), n);
            fft->DoInverseFFTFromBitReversed(workRe.Data(), workIm.Data());
            StorePair(to, count, channels, c);
        }
    }
}

void LFFTConvolver::LoadPair(const int* in, int frames, int channels, int c)
{
    // tapCount - 1 frames of history, then the frames to filter, then zeros: the
    // circular wrap of the transform only reaches the history's outputs, which are
    // discarded (overlap-save).
    const long first = -static_cast<long>(tapCount - 1);
    const long used = static_cast<long>(tapCount) - 1 + frames;
    const int* at = in + first * channels + c;
    const bool pair = c + 1 < channels;
    double* re = workRe.Data();
    double* im = workIm.Data();
    if (HasAvx2())
        LoadAvx2(re, im, at, used, channels, pair);
    else
        LoadGeneric(re, im, at, used, channels, pair);
    const unsigned long n = fft->GetSize();
    std::fill(re + used, re + n, 0.0);
    std::fill(im + used, im + n, 0.0);
}

void LFFTConvolver::StorePair(int* out, int frames, int channels, int c) const
{
    const double* re = workRe.Data() + tapCount - 1;
    const double* im = workIm.Data() + tapCount - 1;
    const bool pair = c + 1 < channels;
    if (HasAvx2())
        StoreAvx2(out + c, re, im, frames, channels, pair);
    else
        StoreGeneric(out + c, re, im, frames, channels, pair);
}
