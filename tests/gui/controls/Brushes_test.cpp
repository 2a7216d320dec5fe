// Gradient and texture brushes: where the colours land, how stops blend, and
// brushes that cannot draw.

#include "LGuiBrush.h"
#include "LImagePainter.h"
#include "LPaintSurface.h"
#include "TestCanvas.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Brushes are built from two colours, sometimes given other stops through SetBlend, then used by
// LPaintSurface::FillRect on a small off-screen canvas whose pixels are read back. SetBlend has to
// come before the fill, since the fill draws the stops the brush holds at that moment. Two tests
// also read mStops directly, because a drawn pixel cannot show which stops were kept or how they
// were rounded.
const LGuiColorAlpha kBlack = LGuiColorAlpha::FromRGBA(0, 0, 0);
const LGuiColorAlpha kWhite = LGuiColorAlpha::FromRGBA(255, 255, 255);
const LGuiColorAlpha kRed = LGuiColorAlpha::FromRGBA(255, 0, 0);
const LGuiColorAlpha kBlue = LGuiColorAlpha::FromRGBA(0, 0, 255);

TEST(Brushes, LinearGradientRampsBetweenItsPointsAndPadsBeyond)
{
    TestCanvas canvas(200, 1);
    LPaintSurface::FillRect(canvas.Context(), LGuiBrushGradientLinear(0, 0, 100, 0, kBlack, kWhite), 0, 0, 200, 1);
    struct Probe {
        int x, grey;
    };
    // Expected greys follow x / 100 * 255, so pixel 25 gives 63.75 and pixel 99 gives 252.45; the
    // tolerance of 1 covers where in the pixel the colour is sampled. Pixels 150 and 199 lie past
    // the end point and must hold the last colour.
    for (const Probe p : {Probe{0, 0}, {25, 64}, {50, 128}, {99, 252}, {150, 255}, {199, 255}}) {
        EXPECT_NEAR(canvas.Red(p.x, 0), p.grey, 1) << "pixel " << p.x;
        EXPECT_EQ(canvas.Alpha(p.x, 0), 255);
    }
}

TEST(Brushes, EqualStopPositionsGiveAHardEdge)
{
    TestCanvas canvas(100, 1);
    LGuiBrushGradientLinear brush(0, 0, 100, 0, kBlack, kWhite);
    // Factor 0 holds up to position 0.5 and factor 1 starts at the same position, so there is no
    // distance left to blend over. Pixel 50 touches the edge and is not probed.
    const float factors[] = {0, 0, 1, 1}, positions[] = {0, 0.5f, 0.5f, 1};
    brush.SetBlend(factors, positions, 4);
    LPaintSurface::FillRect(canvas.Context(), brush, 0, 0, 100, 1);
    EXPECT_EQ(canvas.Red(10, 0), 0);
    EXPECT_EQ(canvas.Red(49, 0), 0);
    EXPECT_EQ(canvas.Red(51, 0), 255);
    EXPECT_EQ(canvas.Red(90, 0), 255);
}

TEST(Brushes, BlendFactorsMixTheFirstAndLastColours)
{
    struct Case {
        const char* what;
        std::vector<float> factors, positions;
        std::vector<int> reds, alphas; // per resulting stop
    };
    const LGuiColorAlpha first = LGuiColorAlpha::FromRGBA(200, 10, 30, 255);
    const LGuiColorAlpha last = LGuiColorAlpha::FromRGBA(0, 250, 77, 101);
    // A stop is first + (last - first) * factor, cut to a whole number. Factor 0.25 gives red 200
    // - 50 = 150 and alpha 255 - 38.5 = 216.5, kept as 216; factor 0.999 gives red 0.2, kept as 0.
    const Case cases[] = {
        {"ends reproduced", {0, 1}, {0, 1}, {200, 0}, {255, 101}},
        {"sync display blend", {0, 0.25f, 1, 1}, {0, 0.25f, 0.8f, 1}, {200, 150, 0, 0}, {255, 216, 101, 101}},
        {"truncated, not rounded", {0.999f, 0.5f}, {0, 1}, {0, 100}, {101, 178}},
    };
    for (const Case& c : cases) {
        LGuiBrushGradientLinear brush(0, 0, 10, 0, first, last);
        brush.SetBlend(c.factors.data(), c.positions.data(), c.factors.size());
        ASSERT_EQ(brush.mStops.count, int(c.factors.size())) << c.what;
        for (size_t i = 0; i < c.factors.size(); ++i) {
            // Red is held with its 8-bit value in the high byte, so it is shifted down before
            // comparing; alpha is compared as it stands.
            EXPECT_EQ(brush.mStops.colours[i].red >> 8, c.reds[i]) << c.what << " stop " << i;
            EXPECT_EQ(brush.mStops.colours[i].alpha, c.alphas[i]) << c.what << " stop " << i;
            EXPECT_EQ(brush.mStops.positions[i], c.positions[i]) << c.what << " stop " << i;
        }
    }
    // The ends come back exactly, green and blue too.
    LGuiBrushGradientLinear brush(0, 0, 10, 0, first, last);
    // One array serves as factors and positions, since factor 0 belongs at position 0 and factor 1
    // at position 1.
    const float ends[] = {0, 1};
    brush.SetBlend(ends, ends, 2);
    EXPECT_EQ(brush.mStops.colours[0].green, first.green);
    EXPECT_EQ(brush.mStops.colours[1].blue, last.blue);
}

TEST(Brushes, MoreThanTwentyFactorsKeepTwenty)
{
    float factors[25], positions[25];
    for (int i = 0; i < 25; ++i)
        factors[i] = positions[i] = float(i) / 24;
    LGuiBrushGradientLinear brush(0, 0, 100, 0, kBlack, kWhite);
    brush.SetBlend(factors, positions, 25);
    EXPECT_EQ(brush.mStops.count, kGradientMaxStops);
    // Index 19 is the last one kept and still stands at 19/24: the surplus stops are dropped
    // without stretching the rest to reach 1.
    EXPECT_FLOAT_EQ(brush.mStops.positions[19], 19.0f / 24);
    TestCanvas canvas(100, 1);
    LPaintSurface::FillRect(canvas.Context(), brush, 0, 0, 100, 1);
    EXPECT_EQ(canvas.Alpha(50, 0), 255);
}

TEST(Brushes, GradientsOfOneStopDrawTheOneColour)
{
    LGuiBrushGradientLinear linear(0, 0, 10, 0, kRed, kBlue);
    LGuiBrushGradientRadial radial(5, 5, 5, 5, kRed, kBlue);
    // The single factor 1 selects the second colour alone, so both brushes must paint opaque blue.
    // For the radial brush the probed corners lie outside its radius of 5, which shows that the
    // padding uses the same colour.
    const float one[] = {1};
    linear.SetBlend(one, one, 1);
    radial.SetBlend(one, one, 1);
    for (const LGuiBrush* brush : {static_cast<const LGuiBrush*>(&linear), static_cast<const LGuiBrush*>(&radial)}) {
        TestCanvas canvas(10, 10);
        LPaintSurface::FillRect(canvas.Context(), *brush, 0, 0, 10, 10);
        EXPECT_EQ(canvas.Pixel(0, 0), 0xFF0000FFu) << brush->iKind;
        EXPECT_EQ(canvas.Pixel(9, 9), 0xFF0000FFu) << brush->iKind;
    }
}

TEST(Brushes, RadialGradientRunsFromTheRimToTheCentre)
{
    struct Case {
        const char* what;
        float rx, ry;
        int x, y;
        bool red, blue; // which colours are present at the probe
    };
    // The first colour belongs to the rim and the last to the centre. At (85, 50) the distance is
    // 35 of 40, leaving 12.5% blue, about 32 and above the threshold of 20; at (50, 11) it is 39
    // of 40, leaving about 6, which counts as absent.
    const Case cases[] = {
        {"centre", 40, 40, 50, 50, false, true},
        {"near the rim", 40, 40, 50, 11, true, false},
        {"outside", 40, 40, 2, 2, true, false},
        {"half way", 40, 40, 70, 50, true, true},
        {"ellipse keeps its centre", 40, 20, 50, 50, false, true},
        {"ellipse is flat", 40, 20, 50, 25, true, false},
        {"ellipse is wide", 40, 20, 85, 50, true, true},
    };
    for (const Case& c : cases) {
        TestCanvas canvas(101, 101);
        LPaintSurface::FillRect(canvas.Context(), LGuiBrushGradientRadial(50, 50, c.rx, c.ry, kRed, kBlue), 0, 0, 101,
                                101);
        EXPECT_EQ(canvas.Red(c.x, c.y) > 20, c.red) << c.what << " red " << canvas.Red(c.x, c.y);
        EXPECT_EQ(canvas.Blue(c.x, c.y) > 20, c.blue) << c.what << " blue " << canvas.Blue(c.x, c.y);
    }
}

TEST(Brushes, TextureBrushesTileTheirPicture)
{
    LGuiImage tile;
    {
        // The inner block ends the painter's life before the tile is used as a brush.
        LImagePainter painter(tile, 2, 2);
        const LGuiColor colours[] = {LGuiColor::FromRGB(255, 0, 0), LGuiColor::FromRGB(0, 255, 0),
                                     LGuiColor::FromRGB(0, 0, 255), LGuiColor::FromRGB(255, 255, 255)};
        for (int i = 0; i < 4; ++i)
            LPaintSurface::FillRect(painter.GetContext(), LGuiSolidBrush(colours[i]), i % 2, i / 2, 1, 1);
    }
    TestCanvas canvas(6, 6);
    LPaintSurface::FillRect(canvas.Context(), LGuiTextureBrush(tile, 0), 0, 0, 6, 6);
    // This only proves that the pattern repeats, which a blank canvas would also satisfy; the two
    // fixed colours checked afterwards rule that out.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(canvas.Pixel(x, y), canvas.Pixel(x % 2, y % 2)) << x << "," << y;
    EXPECT_EQ(canvas.Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(canvas.Pixel(1, 1), 0xFFFFFFFFu);
    // An empty picture tiles nothing.
    TestCanvas empty(4, 4);
    LPaintSurface::FillRect(empty.Context(), LGuiTextureBrush(LGuiImage(), 0), 0, 0, 4, 4);
    EXPECT_EQ(empty.Alpha(1, 1), 0);
}

} // namespace
