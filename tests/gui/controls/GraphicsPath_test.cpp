// Vector paths: arcs cut into short Béziers on the ellipse, segments that keep
// only the points their type takes, transforms, and filling through Cairo.

#include "LGraphicsPath.h"
#include "LPaintSurface.h"
#include "TestCanvas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

int CountType(const LGraphicsPath& path, int32_t type)
{
    int n = 0;
    for (size_t i = 0; i < path.GetSegmentCount(); ++i)
        n += path.GetSegment(i).GetType() == type;
    return n;
}

LPointTemplate<float> FirstPoint(const LGraphicsPath& path)
{
    return path.GetSegment(0).GetPoints()[0];
}

// Where the path ends. The path must not be empty or end in a close segment, since that holds no
// points.
LPointTemplate<float> LastPoint(const LGraphicsPath& path)
{
    return path.GetSegment(path.GetSegmentCount() - 1).GetPoints().back();
}

// The number of pieces is the size of the sweep divided by 45, rounded up, with 8 as the limit:
// 100 / 45 = 2.2 gives 3, 46 gives 2 and 1000 gives 8. The sign does not change the count.
TEST(GraphicsPath, ArcsAreCutIntoPiecesOfAtMostFortyFiveDegrees)
{
    struct Case {
        float sweep;
        int beziers;
    };
    for (const Case c : {Case{90, 2}, {100, 3}, {45, 1}, {46, 2}, {-90, 2}, {360, 8}, {1000, 8}, {0.5f, 1}}) {
        LGraphicsPath path;
        path.AddArc(0, 0, 100, 100, 0, c.sweep);
        EXPECT_EQ(CountType(path, kPathBezier), c.beziers) << "sweep " << c.sweep;
        EXPECT_EQ(CountType(path, kPathMoveTo), 1) << "sweep " << c.sweep;
        EXPECT_EQ(path.GetSegmentCount(), size_t(c.beziers + 1)) << "sweep " << c.sweep;
    }
    LGraphicsPath nothing;
    nothing.AddArc(0, 0, 100, 100, 30, 0);
    EXPECT_EQ(nothing.GetSegmentCount(), 0u);
    EXPECT_FALSE(nothing.IsStarted());
}

// A negative start gets 360 added once, then the result is held to 0 to 360: -30 becomes 330, -400
// becomes -40 and is raised to 0, and 500 is lowered to 360 instead of wrapping to 140.
TEST(GraphicsPath, StartAnglesWrapOnceAndAreClamped)
{
    struct Case {
        float start;
        float degrees; // where the arc really starts
    };
    for (const Case c : {Case{-30, 330}, {-400, 0}, {500, 360}, {90, 90}, {360, 360}}) {
        LGraphicsPath path;
        path.AddArc(0, 0, 100, 100, c.start, 10);
        const double a = c.degrees * M_PI / 180;
        const LPointTemplate<float> p = FirstPoint(path);
        EXPECT_NEAR(p.x, 50 + 50 * std::cos(a), 1e-3) << "start " << c.start;
        EXPECT_NEAR(p.y, 50 + 50 * std::sin(a), 1e-3) << "start " << c.start;
    }
}

TEST(GraphicsPath, AFullCircleEndsEachPieceOnTheCircle)
{
    LGraphicsPath path;
    path.AddArc(10, 20, 100, 100, 0, 360);
    ASSERT_EQ(CountType(path, kPathBezier), 8);
    for (size_t i = 1; i < path.GetSegmentCount(); ++i) {
        const auto& points = path.GetSegment(i).GetPoints();
        ASSERT_EQ(points.size(), 3u);
        const LPointTemplate<float> end = points[2];
        EXPECT_NEAR(std::hypot(end.x - 60.0, end.y - 70.0), 50.0, 1e-4) << "piece " << i;
        // The piece's middle stays on the circle too.
        const LPointTemplate<float> start = i == 1 ? FirstPoint(path) : path.GetSegment(i - 1).GetPoints()[2];
        // A cubic Bézier at t = 1/2 is (P0 + 3 P1 + 3 P2 + P3) / 8. The curve only approximates a
        // circle, hence a wider tolerance here than for the end points.
        const double mx = (start.x + 3 * points[0].x + 3 * points[1].x + end.x) / 8;
        const double my = (start.y + 3 * points[0].y + 3 * points[1].y + end.y) / 8;
        EXPECT_NEAR(std::hypot(mx - 60, my - 70), 50.0, 0.01) << "piece " << i;
    }
    EXPECT_NEAR(LastPoint(path).x, FirstPoint(path).x, 1e-4);
    EXPECT_NEAR(LastPoint(path).y, FirstPoint(path).y, 1e-4);
}

TEST(GraphicsPath, ArcAnglesAreGeometricOnEllipsesAndFollowRotation)
{
    struct Case {
        const char* what;
        float w, h, start, sweep, rotation;
        float endX, endY; // relative to the centre
    };
    // With half axes 100 and 50, x = y = 5000 / 111.8 = 44.7. Taking 45 degrees as the ellipse's
    // parameter would end at (70.7, 35.4) instead.
    const double d45 = 100 * 50 / std::hypot(100.0, 50.0); // where 45 degrees meets the ellipse
    const Case cases[] = {
        {"quarter of a wide ellipse", 200, 100, 0, 90, 0, 0, 50},
        {"45 degrees is on the diagonal", 200, 100, 0, 45, 0, float(d45), float(d45)},
        {"backwards", 200, 100, 0, -90, 0, 0, -50},
        {"rotated a quarter", 200, 100, 0, 90, 90, -50, 0},
    };
    for (const Case& c : cases) {
        LGraphicsPath path;
        path.AddArc(0, 0, c.w, c.h, c.start, c.sweep, c.rotation);
        EXPECT_NEAR(LastPoint(path).x - c.w / 2, c.endX, 1e-3) << c.what;
        EXPECT_NEAR(LastPoint(path).y - c.h / 2, c.endY, 1e-3) << c.what;
    }
}

TEST(GraphicsPath, LinesAndArcsJoinTheCurrentPoint)
{
    LGraphicsPath path;
    path.AddLine(0, 0, 10, 0);
    ASSERT_EQ(path.GetSegmentCount(), 2u);
    EXPECT_EQ(path.GetSegment(0).GetType(), kPathMoveTo);
    EXPECT_EQ(path.GetSegment(1).GetType(), kPathLineTo);
    // The path stands at (10, 0), so this line adds both its ends as one polyline: the join to
    // (10, 5), then the line to (0, 5).
    path.AddLine(10, 5, 0, 5);
    ASSERT_EQ(path.GetSegmentCount(), 3u);
    EXPECT_EQ(path.GetSegment(2).GetType(), kPathPolyline);
    EXPECT_EQ(path.GetSegment(2).GetPoints().size(), 2u);
    // The arc starts at (10, 5) while the path ends at (0, 5); a line-to bridges the gap in place
    // of a second move-to.
    path.AddArc(0, 0, 10, 10, 0, 90);
    EXPECT_EQ(path.GetSegment(3).GetType(), kPathLineTo);
    EXPECT_EQ(CountType(path, kPathMoveTo), 1);
}

// A Bézier takes whole groups of three, a move-to or line-to one point, a polyline all of them and
// a close none. Surplus points are dropped, so 5 for a Bézier keep 3. The result is true when all
// were kept, and false for a null pointer or a line-to given no points.
TEST(GraphicsPath, SegmentsKeepOnlyThePointsTheirTypeTakes)
{
    const LPointTemplate<float> points[6] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
    struct Case {
        int32_t type;
        const LPointTemplate<float>* points;
        uint32_t count;
        bool result;
        size_t kept;
    };
    const Case cases[] = {
        {kPathBezier, points, 5, false, 3}, {kPathBezier, points, 6, true, 6},   {kPathBezier, points, 2, false, 0},
        {kPathMoveTo, points, 2, false, 1}, {kPathLineTo, points, 1, true, 1},   {kPathPolyline, points, 5, true, 5},
        {kPathClose, points, 2, false, 0},  {kPathPolyline, nullptr, 3, false, 0}, {kPathLineTo, points, 0, false, 0},
    };
    for (const Case& c : cases) {
        LGraphicsPathSegment segment(c.type);
        EXPECT_EQ(segment.SetPoints(c.points, c.count), c.result) << "type " << c.type << " count " << c.count;
        EXPECT_EQ(segment.GetPoints().size(), c.kept) << "type " << c.type << " count " << c.count;
    }
}

TEST(GraphicsPath, TranslateAndScaleMovePointsAndKeepCloseSegments)
{
    LGraphicsPath path;
    path.AddLine(1, 2, 3, 4);
    path.AddClose();
    path.AddLine(5, 6, 7, 8);
    path.Translate(10, 20);
    // Scaling acts on the moved points: (1 + 10) * 2 = 22 and (2 + 20) * 3 = 66. In the other
    // order x would be 1 * 2 + 10 = 12.
    path.Scale(2, 3);
    ASSERT_EQ(path.GetSegmentCount(), 4u);
    EXPECT_EQ(path.GetSegment(2).GetType(), kPathClose);
    EXPECT_TRUE(path.GetSegment(2).GetPoints().empty());
    EXPECT_FLOAT_EQ(FirstPoint(path).x, 22);
    EXPECT_FLOAT_EQ(FirstPoint(path).y, 66);
    EXPECT_FLOAT_EQ(LastPoint(path).x, 34);
    EXPECT_FLOAT_EQ(LastPoint(path).y, 84);
}

TEST(GraphicsPath, PathsFillAndStrokeThroughTheSurface)
{
    TestCanvas canvas(40, 40);
    LGraphicsPath circle;
    circle.AddArc(0, 0, 20, 20, 0, 360);
    circle.AddClose();
    LPaintSurface::FillPath(canvas.Context(), LGuiSolidBrush(LGuiColor::FromRGB(255, 0, 0)), circle);
    EXPECT_EQ(canvas.Pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(canvas.Alpha(1, 1), 0);
    LGraphicsPath line;
    line.AddLine(0, 30, 39, 30);
    LPaintSurface::DrawPath(canvas.Context(), LGuiColor::FromRGB(0, 0, 255), line, 1);
    EXPECT_EQ(canvas.Pixel(20, 30), 0xFF0000FFu);
    // A stroke centred on y = 30 would half cover rows 29 and 30. Solid blue in row 30 and nothing
    // in row 31 mean that the line fills whole pixels.
    EXPECT_EQ(canvas.Alpha(20, 31), 0);
    // Cairo keeps the first error on a context, so one check at the end covers the drawing before
    // it.
    EXPECT_EQ(cairo_status(canvas.cr), CAIRO_STATUS_SUCCESS);
}

} // namespace
