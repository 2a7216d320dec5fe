// The grids of the curve controls: where frequencies and levels land, the
// labels, and what a drawn axis shows at known places.
#include "CurveTestSupport.h"
#include "LFrequencyDBAxis.h"
#include "LGuiBrush.h"
#include "LPaintControl.h"
#include "LPaintSurface.h"

#include <gtest/gtest.h>

namespace {

constexpr int kMargin = 20;

TEST(FrequencyDBAxis, FrequenciesLandInTheirQuarterOfThePlot)
{
    struct Case {
        double hz;
        bool logarithmic;
        int x;
    };
    // W = 540: plot 500 wide from 20, quarters of 125.
    const Case cases[] = {
        { 10, false, 20 },     { 5, false, 20 },      { 100, false, 145 },  { 1000, false, 270 },
        { 10000, false, 395 }, { 20000, false, 520 }, { 40000, false, 520 }, { 55, false, 82 },
        { 31.6, true, 82 },    { 10500, true, 395 },  { 11000, true, 395 }, { 20000, true, 520 },
        { 1000, true, 270 },   { 5, true, 20 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << (c.logarithmic ? " log" : " linear"));
        EXPECT_EQ(LFrequencyDBAxis::FrequencyToX(c.hz, kMargin, 500, c.logarithmic), c.x);
    }
}

TEST(FrequencyDBAxis, GainsRunFromPlus20AtTheTopToMinus60AtTheBottomUnclipped)
{
    const std::pair<double, int> cases[] = { { 20, 20 }, { 0, 82 }, { -3, 91 }, { -60, 270 }, { -80, 332 } };
    for (auto [db, y] : cases)
        EXPECT_EQ(LFrequencyDBAxis::GainToY(db, kMargin, 250), y) << db;
}

TEST(FrequencyDBAxis, TheDBDBGridPutsTheLowestLevelBottomLeft)
{
    const LDBDBAxisData data;
    const double first = data.GetDB(0), last = data.GetDB(data.GetDBCount() - 1);
    EXPECT_EQ(first, -60);
    EXPECT_EQ(last, 0);
    const std::tuple<double, int, int> cases[] = { { -60, 20, 220 }, { -20, 153, 86 }, { 0, 220, 20 }, { -30, 120, 120 } };
    for (auto [db, x, y] : cases) {
        EXPECT_EQ(LDBDBAxis::ValueToX(db, first, last, kMargin, 200), x) << db;
        EXPECT_EQ(LDBDBAxis::ValueToY(db, first, last, kMargin, 200), y) << db;
    }
}

TEST(FrequencyDBAxis, LabelsCarryTheUnitOnlyOnTheLastValueAndMoveInAtTheRightEdge)
{
    const LFrequencyDBAxisData data;
    const unsigned long n = data.GetMajorFrequencyCount();
    EXPECT_EQ(AxisAcrossLabel(int(data.GetMajorFrequency(n - 1)), true, "Hz"), "20000Hz");
    EXPECT_EQ(AxisAcrossLabel(int(data.GetMajorFrequency(0)), false, "Hz"), "50");
    EXPECT_EQ(AxisAcrossLabel(0, true, "dB"), "0dB");
    EXPECT_EQ(AxisUpwardLabel(0), "0dB");
    EXPECT_EQ(AxisUpwardLabel(10), "+10");
    EXPECT_EQ(AxisUpwardLabel(-20), "-20");
    EXPECT_EQ(AxisLabelLeft(270, 30, 540), 255);
    EXPECT_EQ(AxisLabelLeft(520, 50, 540), 490) << "ends at the right edge";
    EXPECT_EQ(data.GetFrequencyCount(), 38u);
    EXPECT_EQ(data.GetFrequency(37), 20000.0f);
    EXPECT_EQ(data.GetDBCount(), 16u);
    EXPECT_EQ(data.GetDB(15), -55.0f);
}

// Draws one axis over dark grey, so the white labels show.
class AxisControl : public LPaintControlPrePaint {
public:
    explicit AxisControl(bool frequency) : bFrequency(frequency)
    {
        freq.SetPaintControl(this);
        freq.SetPaintData(&freqData);
        db.SetPaintControl(this);
        db.SetPaintData(&dbData);
    }
    ~AxisControl() override { DestroyPaintControl(); }
    void Prepaint(LPaintContext& context) override
    {
        LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColor::FromRGB(60, 60, 60)), 0, 0, GetWidth(),
                                GetHeight());
        if (bFrequency)
            freq.DrawDataToControl(context);
        else
            db.DrawDataToControl(context);
    }
    bool bFrequency;
    LFrequencyDBAxis freq;
    LFrequencyDBAxisData freqData;
    LDBDBAxis db;
    LDBDBAxisData dbData;
};

bool AnyNear(cairo_surface_t* picture, int x0, int y0, int x1, int y1, int r, int g, int b, int tolerance = 60)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (NearColour(PixelAt(picture, x, y), r, g, b, tolerance))
                return true;
    return false;
}

TEST(FrequencyDBAxisPicture, TheFrequencyGridShowsItsLinesAxesAndTheUnitLabelAtTheRightEdge)
{
    CurveArea curve;
    if (!BringUpGui())
        GTEST_SKIP() << "no display";
    ASSERT_TRUE(curve.Open(540, 290));
    AxisControl axis(true);
    ASSERT_TRUE(axis.Init(curve.owner, CurveArea::kId));
    ASSERT_TRUE(curve.Show());
    cairo_surface_t* picture = curve.Render();
    EXPECT_TRUE(NearColour(PixelAt(picture, 270, 150), 125, 160, 170, 4)) << "1000 Hz grid line";
    EXPECT_TRUE(NearColour(PixelAt(picture, 300, 145), 125, 160, 170, 4)) << "-20 dB grid line";
    EXPECT_TRUE(NearColour(PixelAt(picture, 20, 150), 0, 0, 0, 4)) << "the left axis";
    EXPECT_TRUE(NearColour(PixelAt(picture, 300, 270), 0, 0, 0, 4)) << "the bottom axis";
    EXPECT_TRUE(NearColour(PixelAt(picture, 300, 150), 60, 60, 60, 4)) << "nothing between the lines";
    EXPECT_TRUE(NearColour(PixelAt(picture, 395, 265), 211, 226, 255, 4)) << "10 kHz tick";
    // "20000Hz" moved in to end at the right edge, in white.
    EXPECT_TRUE(AnyNear(picture, 525, 276, 540, 290, 255, 255, 255)) << "the label's last letters";
    EXPECT_TRUE(AnyNear(picture, 0, 78, 20, 92, 255, 255, 255)) << "the 0dB label";
    SaveScreenshot(picture, "FrequencyDBAxis");
    cairo_surface_destroy(picture);
}

TEST(FrequencyDBAxisPicture, TheDBDBGridHasItsMajorLinesEveryTwentyDB)
{
    CurveArea curve;
    if (!BringUpGui())
        GTEST_SKIP() << "no display";
    ASSERT_TRUE(curve.Open(240, 240));
    AxisControl axis(false);
    ASSERT_TRUE(axis.Init(curve.owner, CurveArea::kId));
    ASSERT_TRUE(curve.Show());
    cairo_surface_t* picture = curve.Render();
    EXPECT_TRUE(NearColour(PixelAt(picture, 153, 120), 125, 160, 170, 4)) << "-20 dB across";
    EXPECT_TRUE(NearColour(PixelAt(picture, 100, 86), 125, 160, 170, 4)) << "-20 dB upward";
    EXPECT_TRUE(NearColour(PixelAt(picture, 20, 120), 0, 0, 0, 4));
    EXPECT_TRUE(NearColour(PixelAt(picture, 120, 220), 0, 0, 0, 4));
    EXPECT_TRUE(NearColour(PixelAt(picture, 23, 136), 211, 226, 255, 4)) << "-35 dB side tick";
    EXPECT_FALSE(AnyNear(picture, 30, 100, 80, 110, 0, 0, 0, 20)) << "no stray black inside the plot";
    SaveScreenshot(picture, "DBDBAxis");
    cairo_surface_destroy(picture);
}

} // namespace
