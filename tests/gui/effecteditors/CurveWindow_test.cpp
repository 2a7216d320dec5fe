// The curve editor windows: the gesture rules on a small point list (hits,
// adds up to 63 points, pinned ends, inner points between neighbours,
// right-click deletes), the flat curve, the drawing, and a waveform source
// handed over by a worker while the window paints.
#include "CurveTestSupport.h"
#include "LBrainWaveWindow.h"
#include "LProcessInterfaceVoid.h"
#include "LSoundSourceBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;

LPointList ListOf(const Points& points)
{
    LPointList list = LPointList::Empty();
    for (auto [x, y] : points)
        list.points[list.count++] = { uint16_t(x), uint16_t(y) };
    return list;
}

Points PointsOf(const LPointList& list)
{
    Points out;
    for (uint32_t i = 0; i < list.count; ++i)
        out.emplace_back(list.points[i].x, list.points[i].y);
    return out;
}

class CurveWindow : public ::testing::Test {
protected:
    static constexpr int kW = 568, kH = 400;
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(curve.Open(kW, kH));
        ASSERT_TRUE(window.Init(curve.owner, CurveArea::kId));
        ASSERT_TRUE(curve.Show());
        ASSERT_EQ(window.GetW(), kW);
        ASSERT_EQ(window.GetH(), kH);
    }
    LPointList list = LPointList::Empty();
    CurveArea curve;
    LBrainWaveWindowStereoPan window { list };
};

TEST_F(CurveWindow, GesturesFollowTheRulesOfTheCurve)
{
    const Points start { { 0, 200 }, { 284, 100 }, { 568, 200 } };
    enum Kind { kLeft, kRight };
    struct Case {
        const char* what;
        Kind button;
        int x, y, toX, toY;
        Points expected;
    };
    const Case cases[] = {
        { "5 across 3 down picks the point", kLeft, 289, 103, 289, 103, start },
        { "and drags it", kLeft, 289, 103, 300, 150, { { 0, 200 }, { 300, 150 }, { 568, 200 } } },
        { "6 across adds a point", kLeft, 290, 100, 290, 100, { { 0, 200 }, { 284, 100 }, { 290, 100 }, { 568, 200 } } },
        { "a new point follows the mouse", kLeft, 100, 300, 150, 350,
          { { 0, 200 }, { 150, 350 }, { 284, 100 }, { 568, 200 } } },
        { "at an existing x it goes after", kLeft, 284, 300, 284, 300,
          { { 0, 200 }, { 284, 100 }, { 284, 300 }, { 568, 200 } } },
        { "the first point moves only up and down", kLeft, 0, 200, 100, 50, { { 0, 50 }, { 284, 100 }, { 568, 200 } } },
        { "the last too", kLeft, 568, 200, 300, 380, { { 0, 200 }, { 284, 100 }, { 568, 380 } } },
        { "an inner point stops at its right neighbour", kLeft, 284, 100, 700, -30,
          { { 0, 200 }, { 568, 0 }, { 568, 200 } } },
        { "and at its left one", kLeft, 284, 100, -50, 500, { { 0, 200 }, { 0, 400 }, { 568, 200 } } },
        { "a right click deletes an inner point", kRight, 286, 99, 286, 99, { { 0, 200 }, { 568, 200 } } },
        { "but keeps the first", kRight, 0, 200, 0, 200, start },
        { "and the last", kRight, 566, 202, 566, 202, start },
        { "and a press beside every point deletes nothing", kRight, 400, 300, 400, 300, start },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list = ListOf(start);
        curve.owner.messages.clear();
        const guint button = c.button == kLeft ? 1 : 3;
        curve.Press(c.x, c.y, button);
        if (c.toX != c.x || c.toY != c.y)
            curve.Move(c.toX, c.toY, GDK_BUTTON1_MASK);
        curve.Release(c.toX, c.toY, button);
        EXPECT_EQ(PointsOf(list), c.expected);
        EXPECT_FALSE(window.IsDragging());
        EXPECT_FALSE(window.IsCaptured());
        EXPECT_EQ(curve.Count(102), 1);
        if (c.toX != c.x || c.toY != c.y) {
            const auto moved = list.points[window.GetSelected()];
            EXPECT_EQ(curve.Last(67).a, moved.x);
            EXPECT_EQ(curve.Last(67).b, moved.y);
        }
    }
}

TEST_F(CurveWindow, NoClickMakesMoreThan63Points)
{
    list = ListOf({});
    for (int i = 0; i < 63; ++i)
        list.points[list.count++] = { uint16_t(i * 9), 200 };
    curve.Click(300, 20);
    EXPECT_EQ(list.count, 63u);
    list.count = 62;
    curve.Click(300, 20);
    EXPECT_EQ(list.count, 63u) << "62 points still take one more";
}

TEST_F(CurveWindow, IdleMovesReportThePointerAndHoverFollowsThePoints)
{
    list = ListOf({ { 0, 200 }, { 284, 100 }, { 568, 200 } });
    curve.Move(700, 120);
    EXPECT_EQ(curve.Last(67).a, kW) << "clamped into the window";
    EXPECT_FALSE(window.IsHovering());
    curve.Move(286, 102);
    EXPECT_TRUE(window.IsHovering());
    EXPECT_EQ(PointsOf(list), (Points { { 0, 200 }, { 284, 100 }, { 568, 200 } }));
}

TEST_F(CurveWindow, SetFlatGivesTwoPointsAcrossTheMiddleDrawnInTheTraceColour)
{
    list = ListOf({ { 0, 10 }, { 100, 0 }, { 568, 390 } });
    cairo_surface_t* picture = curve.Render();
    EXPECT_TRUE(NearColour(PixelAt(picture, 100, 2), 0, 0, 0, 3)) << "a point at y = 0 is drawn at y = 2";
    EXPECT_TRUE(NearColour(PixelAt(picture, 50, 6), 255, 255, 153, 60)) << "the trace";
    EXPECT_TRUE(NearColour(PixelAt(picture, 300, 60), 60, 86, 92, 16)) << "the gradient";
    cairo_surface_destroy(picture);

    window.SetFlat();
    EXPECT_EQ(PointsOf(list), (Points { { 0, 200 }, { 568, 200 } }));
    picture = curve.Render();
    EXPECT_TRUE(NearColour(PixelAt(picture, 284, 200), 255, 255, 153, 40));
    SaveScreenshot(picture, "CurveWindowFlat");
    cairo_surface_destroy(picture);
}

// Interleaved samples in memory.
class ToneSource : public LSoundSourceBase {
public:
    explicit ToneSource(int frames) : LSoundSourceBase(44100, 1, kPeakCeiling16Bit), end(frames) { }
    void Read(int* buffer, int frames) override
    {
        for (int f = 0; f < frames; ++f, ++position)
            buffer[f] = position < end ? ((position / 50) % 2 == 0 ? 1 << 18 : -(1 << 18)) : 0;
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return end; }

private:
    int end;
    int position = 0;
};

TEST_F(CurveWindow, AWorkerHandsOverWaveformsWhileTheWindowPaints)
{
    list = ListOf({ { 0, 200 }, { 568, 200 } });
    EXPECT_FALSE(window.HasSoundSource());
    std::atomic<int> loads { 0 };
    std::thread worker([&] {
        LProcessInterfaceVoid job;
        for (int i = 0; i < 8; ++i) {
            LSoundSource source(new ToneSource(44100 + i * 1000));
            window.SetSoundSource(source, job);
            ++loads;
        }
    });
    while (loads.load() < 8) {
        cairo_surface_t* picture = curve.Render();
        cairo_surface_destroy(picture);
    }
    worker.join();
    EXPECT_TRUE(window.HasSoundSource());
    ASSERT_TRUE(RunLoopUntil([&] { return window.GetColumnCount() > 0; }));
    cairo_surface_t* picture = curve.Render();
    // The waveform under the curve, the pan labels, and the trace over it.
    EXPECT_TRUE(NearColour(PixelAt(picture, 100, 240), 58, 81, 88, 12)) << "a waveform column";
    bool label = false;
    for (int y = 5; y < 20 && !label; ++y)
        for (int x = 234; x < 334 && !label; ++x)
            label = NearColour(PixelAt(picture, x, y), 255, 255, 255, 40);
    EXPECT_TRUE(label) << "\"Full Left\" at the top";
    EXPECT_TRUE(NearColour(PixelAt(picture, 300, 200), 255, 255, 153, 40));
    SaveScreenshot(picture, "CurveWindowStereoPan");
    cairo_surface_destroy(picture);
}

} // namespace
