#include "LRational.h"

#include <climits>
#include <cmath>

namespace {

constexpr long long kMax31Bits = 2147483647;
constexpr unsigned long long kMaxReducedTerm = 4294967295ull; // terms are stored in 32 bits
constexpr int kDoubleMantissaShift = 61;
constexpr double kLog2OfE = 1.4426950408889634;
constexpr double kLogBias = 1e-20; // keeps log() finite for 0

// Two's-complement wrap-around without signed overflow.
long long Negate(long long x)
{
    return static_cast<long long>(0ull - static_cast<unsigned long long>(x));
}

long long WrappingMultiplyAdd(long long a, long long b, long long r)
{
    return static_cast<long long>(static_cast<unsigned long long>(a) * static_cast<unsigned long long>(b) +
                                  static_cast<unsigned long long>(r));
}

int SwapDownAndUp(int rounding)
{
    if (rounding == kRoundDown)
        return kRoundUp;
    if (rounding == kRoundUp)
        return kRoundDown;
    return rounding;
}

long long AddedTerm(long long c, int rounding)
{
    if (rounding == kRoundNearest)
        return c / 2;
    if (rounding == kRoundAwayFromZero || rounding == kRoundUp)
        return c - 1;
    return 0;
}

// (a × b + r) / c over a 128-bit intermediate; the low 64 bits of the quotient.
long long DivideWideProduct(long long a, long long b, long long r, long long c)
{
    unsigned __int128 n = static_cast<unsigned __int128>(static_cast<unsigned long long>(a)) *
                              static_cast<unsigned long long>(b) +
                          static_cast<unsigned long long>(r);
    return static_cast<long long>(static_cast<unsigned long long>(n / static_cast<unsigned long long>(c)));
}

unsigned long long UnsignedGCD(unsigned long long a, unsigned long long b)
{
    while (b != 0) {
        unsigned long long t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// x × p + q, or false when it does not fit in 64 bits.
bool NextConvergentTerm(unsigned long long x, unsigned long long p, unsigned long long q,
                        unsigned long long& out)
{
    return !__builtin_mul_overflow(x, p, &out) && !__builtin_add_overflow(out, q, &out);
}

} // namespace

long long GCD(long long a, long long b)
{
    while (b != 0) {
        long long t = b == -1 ? 0 : a % b; // LLONG_MIN % -1 traps
        a = b;
        b = t;
    }
    return a;
}

long long LRescaleWithRounding(long long a, long long b, long long c, int rounding)
{
    if (c <= 0)
        return LLONG_MIN;

    // Negative counts mirror the positive ones.
    if (a < 0 && a != LLONG_MIN)
        return Negate(LRescaleWithRounding(Negate(a), b, c, SwapDownAndUp(rounding)));

    // The rounding term.
    long long r = AddedTerm(c, rounding);

    // Factors of 31 bits: one 64-bit multiplication and division.
    if (b <= kMax31Bits && c <= kMax31Bits) {
        if (a <= kMax31Bits)
            return WrappingMultiplyAdd(a, b, r) / c;
        return WrappingMultiplyAdd(a / c, b, WrappingMultiplyAdd(a % c, b, r) / c);
    }

    // Large factors: a 128-bit product divided by c.
    return DivideWideProduct(a, b, r, c);
}

long long LRescaleRational(long long a, LRational from, LRational to, int rounding)
{
    long long b = static_cast<long long>(from.num) * to.den;
    long long c = static_cast<long long>(to.num) * from.den;
    return LRescaleWithRounding(a, b, c, rounding);
}

bool LReduceFraction(unsigned long long num, unsigned long long den, unsigned long long max,
                     unsigned& outNum, unsigned& outDen)
{
    // Nothing to divide by.
    if (den == 0) {
        outNum = 0;
        outDen = 1;
        return true;
    }

    // Lowest terms.
    unsigned long long g = UnsignedGCD(den, num % den);
    num /= g;
    den /= g;

    // The bound; the results are 32-bit, so no bound may exceed that.
    if (max == 0 || max > kMaxReducedTerm)
        max = kMaxReducedTerm;

    // Already small enough.
    if (num <= max && den <= max) {
        outNum = static_cast<unsigned>(num);
        outDen = static_cast<unsigned>(den);
        return true;
    }

    // The last convergent whose terms stay within the bound.
    unsigned long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    while (den != 0) {
        unsigned long long x = num / den;
        unsigned long long p2 = 0, q2 = 0;
        if (!NextConvergentTerm(x, p1, p0, p2) || !NextConvergentTerm(x, q1, q0, q2) || p2 > max || q2 > max)
            break;
        p0 = p1;
        q0 = q1;
        p1 = p2;
        q1 = q2;
        unsigned long long rest = num % den;
        num = den;
        den = rest;
    }
    outNum = static_cast<unsigned>(p1);
    outDen = static_cast<unsigned>(q1);
    return false;
}

LRational LDoubleToRational(double x, int max)
{
    // Infinities and NaN.
    if (std::isnan(x))
        return {-1, 0};
    if (std::isinf(x))
        return {x > 0 ? 1 : -1, 0};

    // The binary exponent, so that x × den keeps 61 significant bits.
    int e = static_cast<int>(std::log(std::fabs(x) + kLogBias) * kLog2OfE);
    int exponent = e > 0 ? e : 0;
    if (exponent > kDoubleMantissaShift) // no 64-bit numerator holds x: its integer part exceeds any bound
        return {x > 0 ? 1 : -1, 0};

    // x as a fraction over a power of two.
    long long den = 1ll << (kDoubleMantissaShift - exponent);
    long long num = static_cast<long long>(x * static_cast<double>(den) + 0.5);

    // Bounded terms.
    unsigned outNum = 0, outDen = 0;
    LReduceFraction(static_cast<unsigned long long>(num), static_cast<unsigned long long>(den),
                    static_cast<unsigned long long>(static_cast<long long>(max)), outNum, outDen);
    return {static_cast<int>(outNum), static_cast<int>(outDen)};
}

LRational LDivideRational(LRational b, LRational c)
{
    constexpr unsigned long long kMaxTerm = 2147483647;
    unsigned outNum = 0, outDen = 0;
    LReduceFraction(static_cast<unsigned long long>(static_cast<long long>(b.num) * c.den),
                    static_cast<unsigned long long>(static_cast<long long>(b.den) * c.num), kMaxTerm, outNum,
                    outDen);
    return {static_cast<int>(outNum), static_cast<int>(outDen)};
}
