/*
 * Keeps a path as a list of typed segments and replays them into a cairo context. AddLine and
 * AddArc turn shapes into moves, lines and Béziers and pass them to AddSegment, which lets
 * SetPoints trim the points and drops a segment left without the points it needs. They share
 * bStarted, which decides whether a shape opens the path or is joined to the current point;
 * AddSegment and AddClose leave it alone. Translate and Scale change only the points stored so
 * far.
 */
#include "LGraphicsPath.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace {

// Pi / 180 cut to eleven decimals; over a full turn the error is a few billionths of a radian.
constexpr double kRadiansPerDegree = 0.01745329251;
constexpr double kFullTurnDegrees = 360.0;

// A rotated ellipse by centre, half axes and the cosine and sine of its rotation.
struct Ellipse {
    double cx, cy, rx, ry, cosPhi, sinPhi;

    // The point at parametric angle theta.
    LPointTemplate<double> Point(double theta) const
    {
        const double c = std::cos(theta), s = std::sin(theta);
        return {cx + rx * cosPhi * c - ry * sinPhi * s, cy + rx * sinPhi * c + ry * cosPhi * s};
    }
    // The derivative at parametric angle theta.
    LPointTemplate<double> Tangent(double theta) const
    {
        const double c = std::cos(theta), s = std::sin(theta);
        return {-rx * cosPhi * s - ry * sinPhi * c, -rx * sinPhi * s + ry * cosPhi * c};
    }
    // The parametric angle of the geometric angle alpha (degrees).
    double Parametric(double alphaDegrees) const
    {
        const double alpha = alphaDegrees * kRadiansPerDegree;
        if (!(rx > 0) || !(ry > 0)) // a flat ellipse: 0 / 0 would make the points NaN
            return alpha;
        // Point at the returned angle lies in direction alpha from the centre, before rotation.
        // With rx 2 and ry 1, 45 degrees becomes about 63.4, whose point (0.894, 0.894) is on the
        // diagonal.
        return std::atan2(std::sin(alpha) / ry, std::cos(alpha) / rx);
    }
};

LPointTemplate<float> ToFloat(LPointTemplate<double> p)
{
    return {float(p.x), float(p.y)};
}

double NormaliseStart(double start)
{
    // Only one turn is added and the rest is clamped, not wrapped: -90 becomes 270, 400 becomes
    // 360.
    if (start < 0)
        start += kFullTurnDegrees;
    return std::clamp(start, 0.0, kFullTurnDegrees);
}

} // namespace

bool LGraphicsPathSegment::SetPoints(const LPointTemplate<float>* points, uint32_t count)
{
    if (!points || count == 0)
        return false;
    uint32_t keep = 0;
    bool exact = true;
    switch (iType) {
    case kPathMoveTo:
    case kPathLineTo:
        keep = 1;
        exact = count == 1;
        break;
    case kPathBezier:
        // Seven points keep six and return false; two points keep none.
        keep = count - count % 3;
        exact = count % 3 == 0;
        break;
    case kPathPolyline:
        keep = count;
        break;
    default:
        return false;
    }
    mPoints.assign(points, points + keep);
    return exact;
}

LGraphicsPathSegment* LGraphicsPath::AddSegment(int32_t type, const LPointTemplate<float>* points, uint32_t count)
{
    auto segment = std::make_unique<LGraphicsPathSegment>(type);
    if (type != kPathClose) {
        // The result is ignored on purpose of the check below: a trimmed Bézier is still added,
        // and only an empty segment is refused. The returned pointer outlives growth of the list,
        // since each segment has its own allocation.
        segment->SetPoints(points, count);
        if (segment->GetPoints().empty())
            return nullptr;
    }
    mSegments.push_back(std::move(segment));
    return mSegments.back().get();
}

void LGraphicsPath::AddLine(float x1, float y1, float x2, float y2)
{
    const LPointTemplate<float> ends[2] = {{x1, y1}, {x2, y2}};
    if (bStarted) {
        // The polyline's first point draws the joining line, which has no length when the path
        // already ends at x1, y1.
        AddSegment(kPathPolyline, ends, 2);
        return;
    }
    AddSegment(kPathMoveTo, &ends[0], 1);
    bStarted = true;
    AddSegment(kPathLineTo, &ends[1], 1);
}

void LGraphicsPath::AddClose()
{
    AddSegment(kPathClose, nullptr, 0);
}

void LGraphicsPath::AddArc(float x, float y, float w, float h, float start, float sweep, float rotation)
{
    const double startDegrees = NormaliseStart(start);
    const double sweepDegrees = std::clamp(double(sweep), -kFullTurnDegrees, kFullTurnDegrees);
    const double rotationDegrees = std::clamp(double(rotation), -kFullTurnDegrees, kFullTurnDegrees);
    // A sweep of nothing adds nothing; NaN counts as nothing too.
    if (!(std::fabs(sweepDegrees) > 0))
        return;

    const double phi = rotationDegrees * kRadiansPerDegree;
    const Ellipse ellipse{x + w / 2.0, y + h / 2.0, w / 2.0, h / 2.0, std::cos(phi), std::sin(phi)};
    // A sweep of 100 degrees gives three pieces, 45, 45 and 10; a full turn gives eight.
    const int pieces = int(std::ceil(std::fabs(sweepDegrees) / kArcPieceDegrees));
    const double step = sweepDegrees < 0 ? -kArcPieceDegrees : kArcPieceDegrees;

    double alpha1 = startDegrees;
    for (int i = 0; i < pieces; ++i) {
        // The last piece takes its end from the whole sweep, so it is shortened to fit.
        const double alpha2 = i + 1 == pieces ? startDegrees + sweepDegrees : alpha1 + step;
        const double theta1 = ellipse.Parametric(alpha1);
        double theta2 = ellipse.Parametric(alpha2);
        // atan2 wraps at +-180 degrees; keep the piece short and in the sweep's direction.
        double delta = theta2 - theta1;
        // On a circle, the piece from 180 to 225 degrees has parametric angles 180 and -135: the
        // difference of -315 becomes 45.
        if (sweepDegrees > 0 && delta < 0)
            delta += 2 * M_PI;
        else if (sweepDegrees < 0 && delta > 0)
            delta -= 2 * M_PI;
        theta2 = theta1 + delta;
        const double halfTan = std::tan(delta / 2);
        // The length of the control handles as a share of the tangent, about 0.265 for 45 degrees
        // on a circle. It is negative for a negative sweep, which turns the handles round without
        // a second formula.
        const double k = std::sin(delta) * (std::sqrt(4 + 3 * halfTan * halfTan) - 1) / 3;

        const LPointTemplate<double> p1 = ellipse.Point(theta1), p2 = ellipse.Point(theta2);
        const LPointTemplate<double> e1 = ellipse.Tangent(theta1), e2 = ellipse.Tangent(theta2);
        if (i == 0) {
            const LPointTemplate<float> first = ToFloat(p1);
            AddSegment(bStarted ? kPathLineTo : kPathMoveTo, &first, 1);
            bStarted = true;
        }
        const LPointTemplate<float> curve[3] = {ToFloat({p1.x + k * e1.x, p1.y + k * e1.y}),
                                                ToFloat({p2.x - k * e2.x, p2.y - k * e2.y}), ToFloat(p2)};
        AddSegment(kPathBezier, curve, 3);
        alpha1 = alpha2;
    }
}

void LGraphicsPath::Translate(float dx, float dy)
{
    for (auto& segment : mSegments)
        for (auto& p : segment->Points())
            p.x += dx, p.y += dy;
}

void LGraphicsPath::Scale(float sx, float sy)
{
    // Scaling is about the origin, so a shape that lies away from it moves as well: x 10 becomes
    // 20 at sx 2.
    for (auto& segment : mSegments)
        for (auto& p : segment->Points())
            p.x *= sx, p.y *= sy;
}

void LGraphicsPath::AddToContext(cairo_t* context) const
{
    for (const auto& segment : mSegments) {
        const auto& p = segment->GetPoints();
        switch (segment->GetType()) {
        case kPathMoveTo:
            // AddSegment stores no move without its point, so p[0] exists unless the points were
            // removed through Points().
            cairo_move_to(context, p[0].x, p[0].y);
            break;
        case kPathLineTo:
        case kPathPolyline:
            for (const auto& point : p)
                cairo_line_to(context, point.x, point.y);
            break;
        case kPathBezier:
            for (size_t i = 0; i + 2 < p.size(); i += 3)
                cairo_curve_to(context, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[i + 2].x, p[i + 2].y);
            break;
        case kPathClose:
            cairo_close_path(context);
            break;
        default:
            break;
        }
    }
}
