#include "LSRCDistortion.h"

#include "LEffectMath.h"

#include <cstdint>

namespace {
constexpr double kMiddleSlopeDrop = 0.22;  // y = 1 - 0.22 x degree
constexpr int kLowerKneeDivisor = 4;
constexpr int kPercent = 100;
} // namespace

LSRCDistortion::LSRCDistortion(LSoundSource& source, double curveDegree, int curveLevel, int mixPercent)
    : LSoundProcessBase(source), degree(curveDegree), level(curveLevel), mix(mixPercent)
{
    Rebuild();
}

void LSRCDistortion::Rebuild()
{
    // The knees.
    upperKnee = level;
    lowerKnee = level / kLowerKneeDivisor;
    // The slopes; a quarter of the first and three quarters of the second make 1,
    // so the curve passes through (level, level).
    slope3 = LTruncToInt((1.0 - degree) * kQ24OneDouble);
    const double y = 1.0 - kMiddleSlopeDrop * degree;
    slope2 = LTruncToInt(y * kQ24OneDouble);
    slope1 = LTruncToInt((4.0 - 3.0 * y) * kQ24OneDouble);
    // Offsets that join the segments at both knees.
    offset2 = LSaturateToInt(std::int64_t(LQ24Product(slope1, lowerKnee)) - LQ24Product(slope2, lowerKnee));
    offset3 = LSaturateToInt(std::int64_t(offset2) + LQ24Product(slope2, upperKnee) - LQ24Product(slope3, upperKnee));
}

int LSRCDistortion::Shape(int x) const
{
    std::int64_t d;
    if (x >= 0) {
        if (x < lowerKnee)
            d = LQ24Product(slope1, x);
        else if (x < upperKnee)
            d = std::int64_t(LQ24Product(slope2, x)) + offset2;
        else
            d = std::int64_t(LQ24Product(slope3, x)) + offset3;
    } else {
        if (x > -std::int64_t(lowerKnee))
            d = LQ24Product(slope1, x);
        else if (x > -std::int64_t(upperKnee))
            d = std::int64_t(LQ24Product(slope2, x)) - offset2;
        else
            d = std::int64_t(LQ24Product(slope3, x)) - offset3;
    }
    if (mix == kPercent)
        return LSaturateToInt(d);
    // 64-bit so that a loud bent sample times the mix never wraps.
    return LSaturateToInt(LSaturateToInt(d) * std::int64_t(mix) / kPercent +
                          std::int64_t(x) * (kPercent - std::int64_t(mix)) / kPercent);
}

void LSRCDistortion::Read(int* buffer, int frames)
{
    upstream.Read(buffer, frames);
    const long count = static_cast<long>(frames) * channels;
    for (long i = 0; i < count; ++i)
        buffer[i] = Shape(buffer[i]);
}
