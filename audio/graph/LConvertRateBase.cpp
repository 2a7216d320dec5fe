#include "LConvertRateBase.h"

#include <cmath>
#include <numeric>

namespace {

constexpr long double kPi = 3.14159265358979323846264338327950288L;
constexpr long double kUpCutoff = 0.975L;          // of the input band when raising the rate
constexpr long double kUpKaiserBeta = 5.6L;
constexpr long double kDownCutoffMargin = 0.046875L;
constexpr long double kDownNarrowCutoffMargin = 0.09375L;
constexpr long double kDownKaiserBeta = 4.538L;
constexpr int kBesselTerms = 7;

// The modified Bessel function I0 by its power series cut after seven terms.
long double BesselI0(long double z)
{
    const long double quarterSquare = z * z / 4.0L;
    long double term = 1.0L;
    long double sum = 1.0L;
    for (int k = 1; k < kBesselTerms; ++k) {
        term *= quarterSquare / (static_cast<long double>(k) * k);
        sum += term;
    }
    return sum;
}

void ChooseExactRatio(int inRate, int outRate, int& phases, int& step)
{
    // L is the smallest count for which L x inRate is a whole multiple of outRate,
    // which is outRate / gcd; no product can wrap (the 32-bit products of a
    // search from 2 upward would, for large coprime rates).
    const int divisor = std::gcd(inRate, outRate);
    phases = outRate / divisor;
    step = inRate / divisor;
}

void ChooseApproximateRatio(long double ratio, int& phases, int& step)
{
    long double bestError = ratio;
    phases = 1;
    for (int q = 1; q <= LConvertRateBase::kMaxApproximateDenominator; ++q) {
        const unsigned short numerator = static_cast<unsigned short>(static_cast<long>(ratio * q + 0.5L));
        const long double error = std::fabs(ratio - static_cast<long double>(numerator) / q);
        if (error < bestError) {
            phases = q;
            if (error < LConvertRateBase::kApproximateGoodEnough)
                break;
            bestError = error;
        }
    }
    step = static_cast<int>(ratio * phases + 0.5L);
}

} // namespace

void LConvertRateBase::ChooseRatio(int inRate, int outRate, bool approximate, int& phasesOut, int& stepOut)
{
    const long double ratio = static_cast<long double>(inRate) / outRate;
    if (approximate) {
        ChooseApproximateRatio(ratio, phasesOut, stepOut);
    } else {
        ChooseExactRatio(inRate, outRate, phasesOut, stepOut);
    }
    if (stepOut < 1)
        stepOut = 1;
}

LConvertRateBase::LConvertRateBase(int inRate, int outRate, int tapCount, bool narrow, bool approximate)
    : taps(tapCount)
{
    if (inRate < 1)
        inRate = 1;
    if (outRate < 1)
        outRate = 1;
    ChooseRatio(inRate, outRate, approximate, phases, step);
    DesignCoefficients(inRate, outRate, narrow);
}

void LConvertRateBase::DesignCoefficients(int inRate, int outRate, bool narrow)
{
    // Cut-off and window shape.
    long double cutoff = kUpCutoff;
    long double beta = kUpKaiserBeta;
    if (inRate >= outRate) {
        cutoff = static_cast<long double>(outRate) / inRate - (narrow ? kDownNarrowCutoffMargin : kDownCutoffMargin);
        beta = kDownKaiserBeta;
    }
    // One row per phase (or per offset step), in extended precision.
    const int half = taps >> 1;
    const long double windowSpan = static_cast<long double>(half + 1);
    const long double besselBeta = BesselI0(beta);
    const int offsetSteps = phases <= kMaxTableRows ? phases : kMaxTableRows;
    rowCount = phases <= kMaxTableRows ? phases : kMaxTableRows + 1;
    coefficients = std::make_unique<int[]>(static_cast<long>(rowCount) * taps);
    for (int i = 0; i < rowCount; ++i) {
        int* row = coefficients.get() + static_cast<long>(i) * taps;
        for (int j = 0; j < taps; ++j) {
            const long double x = static_cast<long double>(j - half) - static_cast<long double>(i) / offsetSteps;
            if (x == 0.0L) {
                row[j] = static_cast<int>(kUnityGainQ16 * cutoff + 0.5L);
                continue;
            }
            const long double window = BesselI0(beta * std::sqrt(1.0L - x * x / (windowSpan * windowSpan))) / besselBeta;
            const long double angle = kPi * cutoff * x;
            row[j] = static_cast<int>(std::lround(kUnityGainQ16 * cutoff * window * std::sin(angle) / angle));
        }
    }
}
