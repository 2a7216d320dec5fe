// The visual EQ's curve control: frequency and gain mappings both ways in
// both scales, the curve written back on release, clicks kept to the plot,
// and the trace drawn over the frequency grid.
#include "CurveTestSupport.h"
#include "LEqPointLineControl.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kW = 540, kH = 290, kM = 20;

using Points = EqPoints;

TEST(VisualEqCurveMapping, FrequenciesAndGainsMapToPixelsAndBack)
{
    struct Case {
        float hz;
        bool logarithmic;
        int x;
    };
    for (const Case& c : { Case { 10, false, 20 }, Case { 20000, false, 520 }, Case { 1000, false, 270 },
                           Case { 10500, true, 395 }, Case { 11000, true, 395 }, Case { 20000, true, 520 },
                           Case { 3, false, 20 }, Case { 50000, true, 520 } })
        EXPECT_EQ(LEqPointLineControl::FrequencyToX(c.hz, kW, kM, c.logarithmic), c.x) << c.hz;
    EXPECT_FLOAT_EQ(LEqPointLineControl::XToFrequency(270, kW, kM, false), 1000);
    EXPECT_FLOAT_EQ(LEqPointLineControl::XToFrequency(270, kW, kM, true), 1000);
    EXPECT_NEAR(LEqPointLineControl::XToFrequency(20, kW, kM, false), 10.036, 0.0005);
    EXPECT_NEAR(LEqPointLineControl::XToFrequency(20, kW, kM, true), 10.009, 0.0005);
    EXPECT_FLOAT_EQ(LEqPointLineControl::XToFrequency(520, kW, kM, false), 20000);
    EXPECT_FLOAT_EQ(LEqPointLineControl::XToFrequency(600, kW, kM, true), 20000);

    const std::tuple<float, int, float> gains[] = { { 0, 82, 0 },     { -3, 91, -3 },   { -37.5f, 199, -37 },
                                                    { 20, 20, 20 },   { -60, 270, -60 } };
    for (auto [db, y, back] : gains) {
        EXPECT_EQ(LEqPointLineControl::GainToY(db, kH, kM), y) << db;
        EXPECT_FLOAT_EQ(LEqPointLineControl::YToGain(y, kH, kM), back) << db;
    }
}

class VisualEqCurve : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(curve.Open(kW, kH));
        ASSERT_TRUE(control.Init(curve.owner, CurveArea::kId));
        ASSERT_TRUE(curve.Show());
    }
    LSPEqPointLine settings;
    CurveArea curve;
    LEqPointLineControl control { &settings };
};

TEST_F(VisualEqCurve, TheFlatCurveLiesAcrossTheZeroLineAndAReleaseRewritesEveryPoint)
{
    const L2DPointLine<int>& pixels = control.GetPixelLine();
    ASSERT_EQ(pixels.GetCount(), 2u);
    EXPECT_EQ(pixels.Get(0), (L2DPoint<int> { 20, 82 }));
    EXPECT_EQ(pixels.Get(1), (L2DPoint<int> { 520, 82 }));
    curve.Click(270, 91);  // a new point at 1000 Hz, -3 dB
    const Points written = PointsOf(settings);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_NEAR(written[0].first, 10.036, 0.0005);
    EXPECT_FLOAT_EQ(written[1].first, 1000);
    EXPECT_FLOAT_EQ(written[1].second, -3);
    EXPECT_FLOAT_EQ(written[2].first, 20000);
}

TEST_F(VisualEqCurve, ClicksInTheMarginAddNothingAndRightClickDeletionsReachTheSettings)
{
    SetCurve(settings, { { 10, 0 }, { 1000, -3 }, { 20000, 0 } });
    control.ConvertEqUnitsToPointline();
    curve.Click(10, 150);
    curve.Click(300, 281);
    EXPECT_EQ(control.GetPixelLine().GetCount(), 3u);
    curve.Press(270, 91, 3);
    curve.Release(700, 91, 3);  // let go outside the plot
    EXPECT_EQ(settings.GetPoints().size(), 2u);
    EXPECT_FALSE(control.IsCaptured()) << "every release ends the grab";
    EXPECT_EQ(curve.Count(102), 3);
}

TEST_F(VisualEqCurve, TheTraceRunsThroughThe1kHzPointOverTheGrid)
{
    SetCurve(settings, { { 10, -20 }, { 1000, 0 }, { 20000, -20 } });
    control.ConvertEqUnitsToPointline();
    cairo_surface_t* picture = curve.Render();
    EXPECT_TRUE(NearColour(PixelAt(picture, 270, 82), 0, 0, 0, 3)) << "the 1 kHz handle";
    EXPECT_TRUE(NearColour(PixelAt(picture, 275, 83), 200, 200, 200, 50)) << "the trace leaving it";
    EXPECT_TRUE(NearColour(PixelAt(picture, 20, 200), 0, 0, 0, 4)) << "the axis";
    SaveScreenshot(picture, "VisualEqCurve");
    cairo_surface_destroy(picture);
}

} // namespace
