// The EQ preset shapes: corner points of the visual EQ and band gains of the
// band EQ from the shape dialogs' values, with the clamping of edges, widths
// and levels.
#include "EqPresetCurves.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Points = std::vector<EqCurvePoint>;

EqShapeValues Band(int S, int e, int k, int A)
{
    EqShapeValues v;
    v.bandStart = S;
    v.bandEnd = e;
    v.bandSlope = k;
    v.bandAmplitude = A;
    return v;
}

EqShapeValues Pass(int F, int W)
{
    EqShapeValues v;
    v.passFrequency = F;
    v.passSlope = W;
    return v;
}

EqShapeValues Shelf(int F, int W, int A)
{
    EqShapeValues v;
    v.shelfFrequency = F;
    v.shelfSlope = W;
    v.shelfAmplitude = A;
    return v;
}

EqShapeValues Notch(int S, int e)
{
    EqShapeValues v;
    v.notchStart = S;
    v.notchEnd = e;
    return v;
}

TEST(EqPresetCurves, CornerPointsOfEachShape)
{
    struct Case {
        const char* what;
        int preset;
        EqShapeValues values;
        Points points;
    };
    const Case cases[] = {
        { "band pass", kEqPresetBandPass, Band(8000, 12000, 1000, 20),
          { { 10, -20 }, { 7000, -20 }, { 8000, 0 }, { 12000, 0 }, { 13000, -20 }, { 20000, -20 } } },
        { "band stop at amplitude 60", kEqPresetBandStop, Band(8000, 12000, 1000, 60),
          { { 10, 0 }, { 7000, 0 }, { 8000, -60 }, { 12000, -60 }, { 13000, 0 }, { 20000, 0 } } },
        { "boost capped at +20", kEqPresetBoost, Band(8000, 12000, 1000, 35),
          { { 10, 0 }, { 7000, 0 }, { 8000, 20 }, { 12000, 20 }, { 13000, 0 }, { 20000, 0 } } },
        { "an end below the start makes a zero-width band", kEqPresetBandPass, Band(5000, 3000, 1000, 20),
          { { 10, -20 }, { 4000, -20 }, { 5000, 0 }, { 5000, 0 }, { 6000, -20 }, { 20000, -20 } } },
        { "the ramp never starts below 0 Hz", kEqPresetBandStop, Band(300, 2000, 1000, 10),
          { { 10, 0 }, { 0, 0 }, { 300, -10 }, { 2000, -10 }, { 2300, 0 }, { 20000, 0 } } },
        { "nor ends above 20 kHz", kEqPresetBandStop, Band(5000, 19500, 1000, 10),
          { { 10, 0 }, { 4500, 0 }, { 5000, -10 }, { 19500, -10 }, { 20000, 0 }, { 20000, 0 } } },
        { "high pass", kEqPresetHighPass, Pass(500, 1000), { { 10, -30 }, { 500, 0 }, { 20000, 0 } } },
        { "high pass, steep", kEqPresetHighPass, Pass(4000, 1000),
          { { 10, -60 }, { 3000, -60 }, { 4000, 0 }, { 20000, 0 } } },
        { "high pass, slope 0", kEqPresetHighPass, Pass(4000, 0),
          { { 10, -60 }, { 4000, -60 }, { 4000, 0 }, { 20000, 0 } } },
        { "low pass near the top", kEqPresetLowPass, Pass(19500, 1000), { { 10, 0 }, { 19500, 0 }, { 20000, -30 } } },
        { "low pass, slope 0", kEqPresetLowPass, Pass(4000, 0),
          { { 10, 0 }, { 4000, 0 }, { 4000, -60 }, { 20000, -60 } } },
        { "notch", kEqPresetNotch, Notch(9750, 10250),
          { { 10, 0 }, { 9750, 0 }, { 9750, -60 }, { 10250, -60 }, { 10250, 0 }, { 20000, 0 } } },
        { "notch with its end at its start", kEqPresetNotch, Notch(9750, 9750),
          { { 10, 0 }, { 9750, 0 }, { 9750, -60 }, { 9751, -60 }, { 9751, 0 }, { 20000, 0 } } },
        { "high shelf narrower than its corner", kEqPresetHighShelf, Shelf(500, 1000, 20),
          { { 10, -20 }, { 0, -20 }, { 500, 0 }, { 20000, 0 } } },
        { "low shelf near the top", kEqPresetLowShelf, Shelf(19800, 1000, 20),
          { { 10, 0 }, { 19800, 0 }, { 20000, -20 }, { 20000, -20 } } },
        { "select preset", kEqPresetSelect, EqShapeValues {}, {} },
        { "unknown", 9, EqShapeValues {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Points points = EqPresetPoints(c.preset, c.values);
        ASSERT_EQ(points.size(), c.points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_FLOAT_EQ(points[i].frequency, c.points[i].frequency) << i;
            EXPECT_FLOAT_EQ(points[i].gain, c.points[i].gain) << i;
        }
    }
}

TEST(EqPresetCurves, BandGainsAtTheirCentres)
{
    struct Case {
        const char* what;
        int preset;
        EqShapeValues values;
        int frequency;
        int gain;
    };
    const Case cases[] = {
        { "band pass, on the ramp", kEqPresetBandPass, Band(8000, 12000, 1000, 20), 7500, -10 },
        { "band pass, inside", kEqPresetBandPass, Band(8000, 12000, 1000, 20), 10000, 0 },
        { "band pass, beyond", kEqPresetBandPass, Band(8000, 12000, 1000, 20), 15360, -20 },
        { "band stop, inside", kEqPresetBandStop, Band(8000, 12000, 1000, 20), 10000, -20 },
        { "band stop, closing ramp", kEqPresetBandStop, Band(8000, 12000, 1000, 20), 12250, -15 },
        { "boost, inside", kEqPresetBoost, Band(8000, 12000, 1000, 20), 11255, 20 },
        { "high pass, halfway", kEqPresetHighPass, Pass(500, 1000), 250, -15 },
        { "high pass, near the corner", kEqPresetHighPass, Pass(500, 1000), 400, -6 },
        { "high pass, above", kEqPresetHighPass, Pass(500, 1000), 1116, 0 },
        { "high pass, slope 0, at the cut-off", kEqPresetHighPass, Pass(1116, 0), 1116, 0 },
        { "high pass, slope 0, below", kEqPresetHighPass, Pass(1116, 0), 110, -60 },
        { "low pass, slope 0, at the cut-off", kEqPresetLowPass, Pass(1116, 0), 1116, 0 },
        { "low pass, slope 0, above", kEqPresetLowPass, Pass(1116, 0), 11255, -60 },
        { "low pass, on the ramp", kEqPresetLowPass, Pass(1000, 1000), 1500, -30 },
        { "notch, inside", kEqPresetNotch, Notch(9750, 10250), 10000, -60 },
        { "notch, outside", kEqPresetNotch, Notch(9750, 10250), 11255, 0 },
        { "high shelf, on the slope", kEqPresetHighShelf, Shelf(4000, 1000, 20), 3500, -10 },
        { "low shelf, beyond", kEqPresetLowShelf, Shelf(4000, 1000, 20), 12000, -20 },
        { "low shelf, truncated toward zero", kEqPresetLowShelf, Shelf(4000, 1000, 20), 4333, -6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int gain = 99;
        ASSERT_TRUE(EqPresetBandGain(c.preset, c.values, c.frequency, gain));
        EXPECT_EQ(gain, c.gain);
    }
    int untouched = 7;
    EXPECT_FALSE(EqPresetBandGain(kEqPresetSelect, EqShapeValues {}, 1000, untouched));
    EXPECT_FALSE(EqPresetBandGain(9, EqShapeValues {}, 1000, untouched));
    EXPECT_EQ(untouched, 7);
}

TEST(EqPresetCurves, LevelsStayWithinMinus60ToPlus20)
{
    for (auto [in, out] : { std::pair { -80, -60 }, std::pair { -60, -60 }, std::pair { -7, -7 }, std::pair { 20, 20 },
                            std::pair { 45, 20 } })
        EXPECT_EQ(EqPresetLevel(in), out) << in;
}

} // namespace
