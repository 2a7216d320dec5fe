#include "LAspectRatio.h"

namespace {

constexpr int kMaxSampleAspectTerm = 255;

} // namespace

unsigned LAspectRatio::GCD(unsigned a, unsigned b)
{
    while (b != 0) {
        unsigned t = a % b;
        a = b;
        b = t;
    }
    return a;
}

void LAspectRatio::Simplify()
{
    // Unsigned arithmetic: terms are meant to be non-negative, and a negative
    // one must give a meaningless value rather than a trap.
    unsigned n = static_cast<unsigned>(num);
    unsigned d = static_cast<unsigned>(den);
    unsigned g = d != 0 ? GCD(d, n % d) : n;
    if (g == 0)
        return;
    num = static_cast<int>(n / g);
    den = static_cast<int>(d / g);
}

LRational LAspectRatioToFFMPEGSampleAspectRatio(LAspectRatio display, int width, int height)
{
    // An unknown display ratio keeps square pixels.
    LRational result{1, 1};
    if (display.num == 0 || display.den == 0)
        return result;

    // The picture already has the display's shape.
    LAspectRatio picture{width, height};
    LAspectRatio shape = display;
    picture.Simplify();
    shape.Simplify();
    if (picture == shape)
        return result;

    // display / (width / height), from the unreduced terms.
    result = LDivideRational(LRational{display.num, display.den}, LRational{width, height});

    // Encoders take only small terms.
    if (result.num > kMaxSampleAspectTerm || result.den > kMaxSampleAspectTerm)
        return {1, 1};
    return result;
}
