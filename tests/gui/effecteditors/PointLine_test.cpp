// The point containers and the point-line control: ordered insertion and
// growth, the fixed list's checks, and the control's gestures (hit, add,
// drag within the rules, right-click delete) driven by pointer events.
#include "CurveTestSupport.h"
#include "L2DPointLine.h"
#include "LPointLineControl.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;

Points PointsOf(const L2DPointLine<int>& line)
{
    Points out;
    for (uint32_t i = 0; i < line.GetCount(); ++i)
        out.emplace_back(line.Get(i).x, line.Get(i).y);
    return out;
}

void Fill(L2DPointLine<int>& line, const Points& points)
{
    line.Clear();
    for (auto [x, y] : points)
        line.Insert(x, y);
}

TEST(L2DPointLine, KeepsXOrderAndPutsAnEqualXAfterTheOthers)
{
    L2DPointLine<int> line(2);
    EXPECT_EQ(line.Insert(50, 1), 0);
    EXPECT_EQ(line.Insert(10, 2), 0);
    EXPECT_EQ(line.Insert(50, 3), 2);  // after the existing 50
    EXPECT_EQ(line.Insert(30, 4), 1);
    EXPECT_EQ(PointsOf(line), (Points { { 10, 2 }, { 30, 4 }, { 50, 1 }, { 50, 3 } }));
    EXPECT_EQ(line.GetCapacity(), 4u);
    line.Remove(1);
    EXPECT_EQ(PointsOf(line), (Points { { 10, 2 }, { 50, 1 }, { 50, 3 } }));
    EXPECT_EQ(line.Get(99).y, 3) << "an index past the end reads the last point";
}

TEST(L2DPointLine, AFullLineWithoutGrowthAddsNothingAndAnEmptyLineReadsADefaultPoint)
{
    L2DPointLine<int> fixed(0, 1);
    EXPECT_EQ(fixed.Insert(5, 5), 0);
    EXPECT_EQ(fixed.Insert(6, 6), -1);
    EXPECT_EQ(fixed.GetCount(), 1u);
    L2DPointLine<int> empty(16);
    EXPECT_EQ(empty.Get(0), (L2DPoint<int> {}));
    EXPECT_EQ(empty.Get(5), (L2DPoint<int> {}));
    fixed.Clear();
    EXPECT_EQ(fixed.GetCount(), 0u);
    EXPECT_EQ(fixed.GetCapacity(), 1u) << "clearing keeps the storage";
}

TEST(LPointList, ValidateCapsTheCountAndRaisesXBelowItsPredecessor)
{
    LPointList list = LPointList::Empty();
    list.count = 70;
    list.Validate();
    EXPECT_EQ(list.count, 64u);
    list.count = 3;
    list.points[0] = { 10, 1 };
    list.points[1] = { 5, 2 };
    list.points[2] = { 12, 3 };
    list.Validate();
    EXPECT_EQ(list.points[0].x, 10);
    EXPECT_EQ(list.points[1].x, 10);
    EXPECT_EQ(list.points[2].x, 12);
    EXPECT_EQ(list.points[1].y, 2);
}

TEST(LPointList, EqualOnlyWithTheSameCountAndPoints)
{
    LPointList a = LPointList::Empty(), b = LPointList::Empty();
    EXPECT_TRUE(a == b);
    a.count = b.count = 2;
    a.points[0] = b.points[0] = { 1, 2 };
    a.points[1] = b.points[1] = { 3, 4 };
    EXPECT_TRUE(a == b);
    b.points[1].y = 5;
    EXPECT_FALSE(a == b);
    b.points[1].y = 4;
    b.count = 3;  // the third point is zero in both, yet the counts differ
    EXPECT_FALSE(a == b);
}

class PointLineControl : public ::testing::Test {
protected:
    static constexpr int kW = 300, kH = 200;
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(curve.Open(kW, kH));
        ASSERT_TRUE(control.Init(curve.owner, CurveArea::kId));
        ASSERT_TRUE(curve.Show());
        ASSERT_EQ(control.GetWidth(), kW);
        ASSERT_EQ(control.GetHeight(), kH);
    }
    L2DPointLine<int> line { 16 };
    CurveArea curve;
    LPointLineControl control { &line };
};

TEST_F(PointLineControl, AClickWithinTheHitDistanceGrabsAndFartherAddsAPoint)
{
    struct Case {
        int dx, dy;
        bool grabs;
    };
    const Case cases[] = { { 5, 0, true }, { 5, 3, true }, { 4, 4, true }, { 0, 5, true },
                           { 6, 0, false }, { 5, 4, false }, { -6, 0, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        Fill(line, { { 20, 100 }, { 150, 100 }, { 280, 100 } });
        curve.Click(150 + c.dx, 100 + c.dy);
        EXPECT_EQ(line.GetCount(), c.grabs ? 3u : 4u);
        if (c.grabs)
            EXPECT_EQ(control.GetDragIndex(), 1u);
        else
            EXPECT_EQ(line.Get(uint32_t(control.GetDragIndex())), (L2DPoint<int> { 150 + c.dx, 100 + c.dy }));
        EXPECT_FALSE(control.IsDragging()) << "the release ends the drag";
    }
}

TEST_F(PointLineControl, ANewPointAtAnExistingXGoesAfterItAndLeftOfAllBecomesTheFirst)
{
    Fill(line, { { 20, 100 }, { 150, 100 }, { 280, 100 } });
    curve.Click(150, 30);
    EXPECT_EQ(PointsOf(line), (Points { { 20, 100 }, { 150, 100 }, { 150, 30 }, { 280, 100 } }));
    EXPECT_EQ(control.GetDragIndex(), 2u);
    curve.Click(5, 150);
    EXPECT_EQ(line.Get(0), (L2DPoint<int> { 5, 150 }));
}

TEST_F(PointLineControl, DragsKeepTheEndsOnTheMarginsAndInnerPointsBetweenNeighbours)
{
    struct Case {
        Points start;
        int grabX, grabY, toX, toY;
        Points expected;
    };
    const Case cases[] = {
        // The first point moves only up and down, at the margin.
        { { { 20, 100 }, { 150, 100 }, { 280, 100 } }, 20, 100, 90, 50, { { 20, 50 }, { 150, 100 }, { 280, 100 } } },
        // The last stays at W - margin.
        { { { 20, 100 }, { 150, 100 }, { 280, 100 } }, 280, 100, 200, 60, { { 20, 100 }, { 150, 100 }, { 280, 60 } } },
        // An inner point stops at its right neighbour, and at its left one.
        { { { 20, 100 }, { 100, 100 }, { 200, 100 }, { 280, 100 } }, 100, 100, 260, 90,
          { { 20, 100 }, { 200, 90 }, { 200, 100 }, { 280, 100 } } },
        { { { 20, 100 }, { 100, 100 }, { 200, 100 }, { 280, 100 } }, 200, 100, 30, 90,
          { { 20, 100 }, { 100, 100 }, { 100, 90 }, { 280, 100 } } },
        // Outside the control the point follows the clamped pointer.
        { { { 20, 100 }, { 150, 100 }, { 280, 100 } }, 150, 100, 150, 900, { { 20, 100 }, { 150, 180 }, { 280, 100 } } },
        { { { 20, 100 }, { 150, 100 }, { 280, 100 } }, 150, 100, 150, -40, { { 20, 100 }, { 150, 20 }, { 280, 100 } } },
        // A single point sits at W - margin.
        { { { 100, 100 } }, 100, 100, 50, 70, { { 280, 70 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grab " << c.grabX << " to " << c.toX << "," << c.toY);
        Fill(line, c.start);
        curve.owner.messages.clear();
        curve.Drag(c.grabX, c.grabY, c.toX, c.toY);
        EXPECT_EQ(PointsOf(line), c.expected);
        // The drag step told the parent where the point went, and the release.
        const auto moved = line.Get(uint32_t(control.GetDragIndex()));
        EXPECT_EQ(curve.Last(67).a, moved.x);
        EXPECT_EQ(curve.Last(67).b, moved.y);
        EXPECT_EQ(curve.Count(102), 1);
        EXPECT_EQ(curve.Last(102).a, c.toX);
    }
}

TEST_F(PointLineControl, ARightClickDeletesOnlyInnerPoints)
{
    struct Case {
        int x, y;
        Points expected;
        unsigned long dragIndex;
    };
    const Points start { { 20, 100 }, { 150, 100 }, { 280, 100 } };
    const Case cases[] = {
        { 20, 100, start, 0 },
        { 280, 100, start, 2 },
        { 60, 60, start, 0 },
        { 152, 101, { { 20, 100 }, { 280, 100 } }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Fill(line, start);
        curve.owner.messages.clear();
        curve.Click(c.x, c.y, 3);
        EXPECT_EQ(PointsOf(line), c.expected);
        EXPECT_EQ(control.GetDragIndex(), c.dragIndex);
        EXPECT_EQ(curve.Count(102), 1) << "a right release is reported too";
    }
    line.Clear();
    curve.Click(100, 100, 3);
    EXPECT_EQ(line.GetCount(), 0u);
}

TEST_F(PointLineControl, EveryIdleMoveReportsTheClampedPointerAndHoverFollowsTheHitTest)
{
    Fill(line, { { 20, 100 }, { 150, 100 }, { 280, 100 } });
    curve.owner.messages.clear();
    curve.Move(5, 195);
    EXPECT_EQ(curve.Last(67).a, 20);
    EXPECT_EQ(curve.Last(67).b, 180);
    EXPECT_FALSE(control.IsOverPoint());
    curve.Move(152, 98);
    EXPECT_TRUE(control.IsOverPoint());
    curve.Move(170, 98);
    EXPECT_FALSE(control.IsOverPoint());
    EXPECT_EQ(curve.Count(67), 3);
    EXPECT_EQ(line.GetCount(), 3u) << "moving never edits";
}

TEST_F(PointLineControl, AReleaseOutsideTheControlEndsTheCapture)
{
    Fill(line, { { 20, 100 }, { 150, 100 }, { 280, 100 } });
    curve.Press(150, 100);
    EXPECT_TRUE(control.IsCaptured());
    curve.Release(500, 500);
    EXPECT_FALSE(control.IsCaptured());
    curve.Press(150, 100, 3);
    curve.Release(-50, 50, 3);
    EXPECT_FALSE(control.IsCaptured());
    EXPECT_EQ(curve.Count(102), 2);
}

TEST_F(PointLineControl, TheTraceAndHandlesAreDrawnOverTheGradientWithTheInfoText)
{
    Fill(line, { { 20, 150 }, { 150, 50 }, { 280, 0 } });
    control.SetInfoText(std::string(400, 'x').c_str());
    EXPECT_EQ(std::string(control.GetInfoText()).size(), 259u);
    control.SetInfoText("hello");
    cairo_surface_t* picture = curve.Render();
    // Gradient: top and bottom colours at the edges of an empty column.
    EXPECT_TRUE(NearColour(PixelAt(picture, 5, 0), 58, 81, 87, 3));
    EXPECT_TRUE(NearColour(PixelAt(picture, 5, kH - 1), 122, 158, 167, 3));
    // Handles: black squares of 6 x 6 on the points.
    EXPECT_TRUE(NearColour(PixelAt(picture, 150, 50), 0, 0, 0, 3));
    EXPECT_TRUE(NearColour(PixelAt(picture, 20, 150), 0, 0, 0, 3));
    // A point at y = 0 is drawn at y = 2.
    EXPECT_TRUE(NearColour(PixelAt(picture, 280, 2), 0, 0, 0, 3));
    // The trace halfway between the first two points.
    EXPECT_TRUE(NearColour(PixelAt(picture, 85, 100), 200, 200, 200, 40));
    // White info text somewhere in the top right corner.
    bool white = false;
    for (int y = 2; y < 18 && !white; ++y)
        for (int x = kW - 160; x < kW - 100 && !white; ++x)
            white = NearColour(PixelAt(picture, x, y), 255, 255, 255, 60);
    EXPECT_TRUE(white);
    SaveScreenshot(picture, "PointLineControl");
    cairo_surface_destroy(picture);
}

TEST_F(PointLineControl, ADisabledControlDrawsItsOwnGreyFace)
{
    Fill(line, { { 20, 150 }, { 280, 50 } });
    gtk_widget_set_sensitive(curve.area, FALSE);
    cairo_surface_t* picture = curve.Render();
    EXPECT_TRUE(NearColour(PixelAt(picture, 5, 5), 100, 100, 100, 2));
    cairo_surface_destroy(picture);
}

} // namespace
