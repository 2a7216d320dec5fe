#include "LSRCPan.h"

#include "LEffectMath.h"

#include <cmath>

namespace {
constexpr int kPanLeft = -100;
constexpr int kPanRight = 100;
constexpr double kRadiansPerPanStep = 0.007853981633974483;  // pi / 400
constexpr int kStereo = 2;

double AngleOf(int pan)
{
    const int held = pan < kPanLeft ? kPanLeft : (pan > kPanRight ? kPanRight : pan);
    return (held + kPanRight) * kRadiansPerPanStep;
}
} // namespace

LSRCPan::LSRCPan(LSoundSource& source, const LList<LPanPoint>& from) : LSoundProcessBase(source)
{
    LPanPointsCopy(points, from);
}

bool LSRCPan::GetAngle(int p, double& theta, double& slope) const
{
    if (points.IsEmpty())
        return false;
    // The segment around p: before the first point the envelope starts from the
    // centre at frame 0.
    int leftPosition = 0;
    int leftPan = 0;
    const LPanPoint* right = nullptr;
    for (const LPanPoint* point = points.GetFirst(); point; point = point->next) {
        if (point->position <= p) {
            leftPosition = point->position;
            leftPan = point->pan;
        } else {
            right = point;
            break;
        }
    }
    theta = AngleOf(leftPan);
    // At and past the last point the pan holds the last point's value.
    if (!right || right->position == leftPosition) {
        slope = 0;
        return right == nullptr;
    }
    slope = (AngleOf(right->pan) - theta) / (double(right->position) - leftPosition);
    theta += slope * (double(p) - leftPosition);
    return true;
}

void LSRCPan::Read(int* buffer, int frames)
{
    // The position before reading.
    const int p = upstream.GetPositionSample();
    upstream.Read(buffer, frames);
    // The segment and the angle at its start.
    double theta = 0;
    double slope = 0;
    if (channels != kStereo || !GetAngle(p, theta, slope))
        return;
    // One gain pair per frame. The angle grows by slope per frame, so its
    // cosine and sine turn by a fixed rotation: two products a frame instead
    // of two library calls (the rounding this drifts by over a block stays
    // far below one step of the 24-bit gains).
    const double turnCos = std::cos(slope), turnSin = std::sin(slope);
    double c = std::cos(theta), s = std::sin(theta);
    for (int f = 0; f < frames; ++f) {
        const int gainLeft = LTruncToInt(c * kQ24OneDouble);
        const int gainRight = LTruncToInt(s * kQ24OneDouble);
        buffer[2 * f] = LQ24Product(gainLeft, buffer[2 * f]);
        buffer[2 * f + 1] = LQ24Product(gainRight, buffer[2 * f + 1]);
        const double next = c * turnCos - s * turnSin;
        s = s * turnCos + c * turnSin;
        c = next;
    }
}
