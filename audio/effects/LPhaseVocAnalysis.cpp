#include "LPhaseVocAnalysis.h"

#include "LEffectMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>


namespace {
constexpr int kMarkBlockBins = 256;  // marks kept on the stack at a time
} // namespace

void FindPeaks(const double* m, int count, int* peaks, int& peakCount, LdB<signed char> threshold)
{
    peakCount = 0;
    // Four running maxima side by side (a maximum does not round, so the order in
    // which they are taken does not matter).
    double most[4] = {0, 0, 0, 0};
    int k4 = 0;
    for (; k4 + 4 <= count; k4 += 4)
        for (int j = 0; j < 4; ++j)
            most[j] = m[k4 + j] > most[j] ? m[k4 + j] : most[j];
    double largest = 0;
    for (int j = 0; j < 4; ++j)
        largest = most[j] > largest ? most[j] : largest;
    for (; k4 < count; ++k4)
        largest = m[k4] > largest ? m[k4] : largest;
    if (!(largest > 0))
        return;
    // The level 20 log10(m / largest), rounded half away from zero and held within
    // -127..127, is above the threshold exactly when m is above this floor.
    const int t = threshold.Get();
    if (t >= kWholeDecibelsHighest)
        return;
    const double floorDecibels = t < kWholeDecibelsLowest ? -HUGE_VAL : t + 0.5;
    const double floor = largest * std::pow(10.0, floorDecibels / 20);
    // Marked first, eight bins to a word, in a loop that vectorises; then only the
    // words holding a mark are looked into. Peaks are few, and the noise-like shape of
    // a spectrum would mispredict a branch at every other bin.
    constexpr int kWordBins = 8;
    unsigned char marks[kMarkBlockBins + kWordBins];
    int found = 0;
    for (int block = 1; block + 1 < count; block += kMarkBlockBins) {
        const int end = std::min(count - 1, block + kMarkBlockBins);
        const int marked = end - block;
        const auto mark = [&](int k, double before) -> unsigned char {
            const double rising = m[k] - m[k - 1];
            const double falling = m[k + 1] - m[k];
            return (falling < 0) & ((rising > 0) | ((rising == 0) & (before > 0))) & (m[k] > floor);
        };
        int i = 0;
        if (block == 1 && marked > 0)
            marks[i++] = mark(1, 0.0);  // bin 1 has no bin before its neighbour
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

void UnwrapPhase(const double* phases, double* unwrapped, int count)
{
    // Without branches: neighbouring phases jump by a turn at random, which a branch
    // predictor cannot follow.
    constexpr double kTurn = 2 * M_PI;
    double offset = 0;
    if (count > 0)
        unwrapped[0] = phases[0];
    // The turn each step adds (0 or one turn either way, so one addition to the
    // running offset gives the same value as the two of a branch's paths) is found
    // first, in a loop that vectorises; only the running sum stays serial.
    for (int i = 1; i < count; ++i) {
        const double jump = phases[i] - phases[i - 1];
        unwrapped[i] = jump > M_PI ? -kTurn : jump < -M_PI ? kTurn : 0.0;
    }
    for (int i = 1; i < count; ++i) {
        offset += unwrapped[i];
        unwrapped[i] = phases[i] + offset;
    }
}

namespace {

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
                                                                double* frequency, int count, int n, int hop)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    const double binFrequency = 2 * M_PI / n;
    for (int k = 0; k < count; ++k) {
        const double omega = binFrequency * k;
        frequency[k] = omega + PrincipalArgument(phase[k] - previous[k] - hop * omega) / hop;
    }
}

[[gnu::always_inline]] inline void SplitPairSpectraBody(const double* re, const double* im, const unsigned* reversed,
                                                        int n, double scale, double* aRe, double* aIm, double* bRe,
                                                        double* bIm)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    const int bins = n / 2;
    for (int k = 0; k <= bins; ++k) {
        const unsigned at = reversed[k & (n - 1)];
        const unsigned mirror = reversed[(n - k) & (n - 1)];
        aRe[k] = scale * (re[at] + re[mirror]);
        aIm[k] = scale * (im[at] - im[mirror]);
        bRe[k] = scale * (im[at] + im[mirror]);
        bIm[k] = scale * (re[mirror] - re[at]);
    }
}

__attribute__((target("avx2"))) void SplitPairSpectraAvx2(const double* re, const double* im,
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
                                                                   double* frequency, int count, int n, int hop)
{
    InstantaneousFrequenciesBody(phase, previous, frequency, count, n, hop);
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
                                                                        double* frequency, int count, int n, int hop)
{
    InstantaneousFrequenciesBody(phase, previous, frequency, count, n, hop);
}

const bool kHasAvx512 = __builtin_cpu_supports("avx512f");
#else
constexpr bool kHasAvx512 = false;
void RectangularToPolarAvx512(const double*, const double*, double*, double*, int) {}
void PolarToRectangularAvx512(const double*, const double*, double*, double*, int) {}
void InstantaneousFrequenciesAvx512(const double*, const double*, double*, int, int, int) {}
#endif

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

} // namespace

void RectangularToPolar(const double* re, const double* im, double* magnitude, double* phase, int count)
{
    if (kHasAvx512)
        RectangularToPolarAvx512(re, im, magnitude, phase, count);
    else if (kHasAvx2)
        RectangularToPolarAvx2(re, im, magnitude, phase, count);
    else
        RectangularToPolarBody(re, im, magnitude, phase, count);
}

void SplitPairSpectra(const double* re, const double* im, const unsigned* reversed, int n, double scale, double* aRe,
                      double* aIm, double* bRe, double* bIm)
{
    if (kHasAvx2)
        SplitPairSpectraAvx2(re, im, reversed, n, scale, aRe, aIm, bRe, bIm);
    else
        SplitPairSpectraBody(re, im, reversed, n, scale, aRe, aIm, bRe, bIm);
}

void PolarToRectangular(const double* level, const double* angle, double* re, double* im, int count)
{
    if (kHasAvx512)
        PolarToRectangularAvx512(level, angle, re, im, count);
    else if (kHasAvx2)
        PolarToRectangularAvx2(level, angle, re, im, count);
    else
        PolarToRectangularBody(level, angle, re, im, count);
}

void InstantaneousFrequencies(const double* phase, const double* previous, double* frequency, int count, int n,
                              int hop)
{
    if (kHasAvx512)
        InstantaneousFrequenciesAvx512(phase, previous, frequency, count, n, hop);
    else if (kHasAvx2)
        InstantaneousFrequenciesAvx2(phase, previous, frequency, count, n, hop);
    else
        InstantaneousFrequenciesBody(phase, previous, frequency, count, n, hop);
}
