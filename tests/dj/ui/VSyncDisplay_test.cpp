// The console's beat-phase display: bar phases from play times, strong
// beats, overlap measured round the circle (the bar's end meets the next
// bar's start), the colours of overlapping arcs and of the centre glow, and
// the arcs and glow probed where they are painted.

#include <gtest/gtest.h>

#include "DJTheme.h"
#include "TestCanvas.h"
#include "VSyncDisplay.h"
#include "Screenshot.h"
#include "support/ControlTestWindow.h"
#include "support/CoversItself.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int kRate = 44100;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb Of(const LGuiColorAlpha& c)
{
    return { c.red >> 8, c.green >> 8, c.blue >> 8 };
}

Rgb Of(const LGuiColor& c)
{
    return { c.red >> 8, c.green >> 8, c.blue >> 8 };
}

Rgb Pixel(TestCanvas& canvas, int x, int y)
{
    return { canvas.Red(x, y), canvas.Green(x, y), canvas.Blue(x, y) };
}

bool Near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// A display with both decks' beats of beatMs from time 0.
class VSyncDisplayTest : public ::testing::Test {
protected:
    VSyncDisplay display;

    void Beats(DJDeckPosition deck, int beatMs, int firstBeatMs = 0)
    {
        display.SetDeckCycleTime(deck, float(beatMs) * kRate / 1000, firstBeatMs * kRate / 1000, kRate);
    }
    // The deck's time so that it stands phaseMs into a bar (a whole bar on
    // for phase 0: time 0 is no time).
    void Stand(DJDeckPosition deck, int phaseMs)
    {
        const int bar = int(4 * display.GetBeatLengthMs(deck));
        display.UpdateTiming(deck, display.GetFirstBeatMs(deck) + (phaseMs == 0 ? bar : phaseMs));
    }
    Rgb Deck(DJDeckPosition deck) { return Of(DJTheme::GetInstance()->GetDeckColour(deck)); }
};

TEST_F(VSyncDisplayTest, TheCycleTimeIsTakenFromSamplesAtTheGivenRate)
{
    display.SetDeckCycleTime(kDeckA, 22050, 441, kRate);
    EXPECT_FLOAT_EQ(display.GetBeatLengthMs(kDeckA), 500.0f);
    EXPECT_EQ(display.GetFirstBeatMs(kDeckA), 10);

    // A first beat far into a long track does not overflow on the way.
    display.SetDeckCycleTime(kDeckB, 26460, 2000000000, kRate);
    EXPECT_FLOAT_EQ(display.GetBeatLengthMs(kDeckB), 600.0f);
    EXPECT_EQ(display.GetFirstBeatMs(kDeckB), 45351473);

    // A rate that is not positive and a deck that is neither A nor B change nothing.
    display.SetDeckCycleTime(kDeckA, 44100, 0, 0);
    display.SetDeckCycleTime(kDeckNone, 44100, 0, kRate);
    display.SetDeckCycleTime(DJDeckPosition(-1), 44100, 0, kRate);
    EXPECT_FLOAT_EQ(display.GetBeatLengthMs(kDeckA), 500.0f);
    EXPECT_EQ(display.GetFirstBeatMs(kDeckNone), 0);
    EXPECT_EQ(display.GetDeckAngle(kDeckNone), -90);
}

TEST_F(VSyncDisplayTest, PhaseAngleAndStrongBeatFollowThePlayTime)
{
    Beats(kDeckA, 500);
    display.EnableDeckTiming(kDeckA, true);
    const struct {
        int timeMs, phaseMs;
        double angle;
        bool strong;
    } rows[] = {
        { 1000, 1000, 90, false },  // half a bar in: pointing down
        { 2050, 50, -81, true },    // just past the next bar's start
        { 1950, 1950, 261, true },  // just before it
        { 0, 1950, 261, true },     // no time yet: nothing changes
        { 1900, 1900, 252, true },  // the last 100 ms count
        { 1899, 1899, 251.82, false },
        { 2100, 100, -72, true },   // and the first 100
        { 2101, 101, -71.82, false },
    };
    for (const auto& row : rows) {
        display.UpdateTiming(kDeckA, row.timeMs);
        EXPECT_EQ(display.GetPhaseMs(kDeckA), row.phaseMs) << row.timeMs;
        EXPECT_NEAR(display.GetDeckAngle(kDeckA), row.angle, 1e-9) << row.timeMs;
        EXPECT_EQ(display.IsStrongBeat(kDeckA), row.strong) << row.timeMs;
    }
}

TEST_F(VSyncDisplayTest, ADeckWithoutTimingTakesTheStrongBeatOnlyBeforeItsFirstBeat)
{
    Beats(kDeckB, 500, 1000);
    display.UpdateTiming(kDeckB, 400);
    EXPECT_EQ(display.GetPhaseMs(kDeckB), 0);
    EXPECT_TRUE(display.IsStrongBeat(kDeckB)) << "before the first beat, shown or not";
    display.UpdateTiming(kDeckB, 1000 + 2000 + 20);
    EXPECT_EQ(display.GetPhaseMs(kDeckB), 20);
    EXPECT_FALSE(display.IsStrongBeat(kDeckB)) << "a hidden deck has no strong beat after it";
    EXPECT_EQ(Of(display.GetStrongBeatMixColour()), (Rgb { 0, 0, 0 }));

    // An unknown beat computes nothing and keeps its arc at the top.
    display.Reset(kDeckB);
    display.UpdateTiming(kDeckB, 1500);
    EXPECT_EQ(display.GetPhaseMs(kDeckB), 0);
    EXPECT_FALSE(display.IsStrongBeat(kDeckB));
    EXPECT_EQ(display.GetDeckAngle(kDeckB), -90);
}

TEST_F(VSyncDisplayTest, OverlapIsMeasuredRoundTheCircle)
{
    // Beats of 900 ms: ten milliseconds a degree.
    Beats(kDeckA, 900);
    Beats(kDeckB, 900);
    display.EnableDeckTiming(kDeckA, true);
    display.EnableDeckTiming(kDeckB, true);
    const struct {
        int phaseA, phaseB;
        bool overlap;
    } rows[] = {
        { 900, 999, true },    // 0 and 9.9 degrees
        { 900, 1000, false },  // 0 and 10
        { 1000, 900, false },
        { 3580, 20, true },    // 268 and -88: across the bar's start
        { 20, 3580, true },
        { 3550, 50, false },   // 265 and -85: exactly 10 apart
        { 0, 3599, true },     // -90 and 269.9
        { 1800, 0, false },    // opposite
    };
    for (const auto& row : rows) {
        Stand(kDeckA, row.phaseA);
        Stand(kDeckB, row.phaseB);
        EXPECT_EQ(display.IsDecksOverlapped(kDeckA, kDeckB), row.overlap) << row.phaseA << " / " << row.phaseB;
        EXPECT_EQ(display.IsDecksOverlapped(kDeckB, kDeckA), row.overlap) << row.phaseA << " / " << row.phaseB;
    }

    Stand(kDeckA, 900);
    Stand(kDeckB, 900);
    display.EnableDeckTiming(kDeckB, false);
    EXPECT_FALSE(display.IsDecksOverlapped(kDeckA, kDeckB)) << "only shown decks overlap";
    display.EnableDeckTiming(kDeckB, true);
    display.Clear();
    EXPECT_FALSE(display.IsDecksOverlapped(kDeckA, kDeckB));
    EXPECT_FALSE(display.IsDeckTimingEnabled(kDeckA));
}

TEST_F(VSyncDisplayTest, ArcsInPhaseAndDecksOnTheirStrongBeatAddTheirColours)
{
    const Rgb a = Deck(kDeckA), b = Deck(kDeckB), sum { 135, 204, 35 };
    ASSERT_EQ((Rgb { (a.r + b.r) % 256, (a.g + b.g) % 256, (a.b + b.b) % 256 }), sum);
    Beats(kDeckA, 500);
    Beats(kDeckB, 500);
    display.EnableDeckTiming(kDeckA, true);
    display.EnableDeckTiming(kDeckB, true);

    Stand(kDeckA, 1000);
    Stand(kDeckB, 1500);
    EXPECT_EQ(Of(display.GetTrackColour(kDeckA)), a);
    EXPECT_EQ(Of(display.GetTrackColour(kDeckB)), b);
    EXPECT_EQ(display.GetTrackColour(kDeckA).alpha, 255);

    Stand(kDeckB, 1020);
    EXPECT_EQ(Of(display.GetTrackColour(kDeckA)), sum);
    EXPECT_EQ(Of(display.GetTrackColour(kDeckB)), sum);

    const struct {
        int phaseA, phaseB;
        Rgb glow;
    } rows[] = { { 50, 1960, sum }, { 50, 1000, a }, { 1000, 1960, b }, { 1000, 1000, { 0, 0, 0 } } };
    for (const auto& row : rows) {
        Stand(kDeckA, row.phaseA);
        Stand(kDeckB, row.phaseB);
        EXPECT_EQ(Of(display.GetStrongBeatMixColour()), row.glow) << row.phaseA << " / " << row.phaseB;
        EXPECT_EQ(display.GetStrongBeatMixColour().alpha, 255);
    }
}

// ---- Painting, probed on an image of 216 x 216 (ring 71..101.5 px from the centre)

class VSyncDisplayPaintTest : public VSyncDisplayTest {
protected:
    static constexpr int kSize = 216;
    static constexpr double kCentre = 108;

    // The pixel at radius r and angle (degrees clockwise from the right).
    static void Polar(double r, double angle, int& x, int& y)
    {
        x = int(std::lround(kCentre + r * std::cos(angle * M_PI / 180)));
        y = int(std::lround(kCentre + r * std::sin(angle * M_PI / 180)));
    }
    Rgb OnRing(TestCanvas& canvas, double angle)
    {
        int x = 0, y = 0;
        Polar(92, angle, x, y);
        return Pixel(canvas, x, y);
    }
};

TEST_F(VSyncDisplayPaintTest, EachArcIsPaintedAtItsDecksAngleInItsColour)
{
    Beats(kDeckA, 500);
    Beats(kDeckB, 500);
    display.EnableDeckTiming(kDeckA, true);
    display.EnableDeckTiming(kDeckB, true);
    Stand(kDeckA, 500);   // 0 degrees: right
    Stand(kDeckB, 1500);  // 180: left
    TestCanvas canvas(kSize, kSize);
    display.Prepaint(canvas.Context());
    WriteScreenshot("sync-display-apart", canvas.surface);

    // Just behind each head the arc is near its deck's own colour; the disc
    // elsewhere on the ring is grey.
    const Rgb a = OnRing(canvas, -4), b = OnRing(canvas, 176);
    EXPECT_TRUE(a.b > a.g && a.g > a.r && a.r > 60) << a << " is deck A's colour";
    EXPECT_TRUE(b.r > 120 && b.g > 120 && b.b < b.r / 3) << b << " is deck B's colour";
    for (double angle : { -90.0, 90.0, 40.0, 220.0 }) {
        const Rgb grey = OnRing(canvas, angle);
        EXPECT_TRUE(std::abs(grey.r - grey.b) <= 2 && std::abs(grey.g - grey.b) <= 2) << grey << " at " << angle;
    }
    EXPECT_EQ(Pixel(canvas, 1, 1), (Rgb { 66, 66, 66 })) << "the face outside the disc";
    // The heads lead: just past each head the ring is grey again.
    const Rgb past = OnRing(canvas, 6);
    EXPECT_TRUE(std::abs(past.r - past.b) <= 2) << past;
}

TEST_F(VSyncDisplayPaintTest, ArcsInPhaseAcrossTheBarsStartArePaintedInTheSumOfTheColours)
{
    Beats(kDeckA, 900);
    Beats(kDeckB, 900);
    display.EnableDeckTiming(kDeckA, true);
    display.EnableDeckTiming(kDeckB, true);
    Stand(kDeckA, 3580); // 268 degrees
    Stand(kDeckB, 20);   // -88
    TestCanvas canvas(kSize, kSize);
    display.Prepaint(canvas.Context());
    WriteScreenshot("sync-display-overlapping", canvas.surface);
    const Rgb arc = OnRing(canvas, -94);
    EXPECT_TRUE(arc.g > arc.r && arc.r > arc.b && arc.b < arc.g / 3) << arc << " is (135, 204, 35) faded";
}

TEST_F(VSyncDisplayPaintTest, TheCentreGlowsInTheColoursOfTheDecksOnTheirStrongBeat)
{
    Beats(kDeckA, 500);
    Beats(kDeckB, 500);
    display.EnableDeckTiming(kDeckA, true);
    display.EnableDeckTiming(kDeckB, true);
    // 3 px from the centre of a glow of radius 27 the shade is 8/9 of the way in.
    auto expected = [](const Rgb& glow) {
        const double f = 1 - 3.0 / 27;
        return Rgb { int(glow.r * f + 66 * (1 - f)), int(glow.g * f + 66 * (1 - f)), int(glow.b * f + 66 * (1 - f)) };
    };
    const struct {
        int phaseA, phaseB;
        Rgb glow;
        bool lit;
    } rows[] = {
        { 50, 1960, { 135, 204, 35 }, true },
        { 50, 1000, Deck(kDeckA), true },
        { 1000, 1000, { 0, 0, 0 }, false },
    };
    for (const auto& row : rows) {
        Stand(kDeckA, row.phaseA);
        Stand(kDeckB, row.phaseB);
        TestCanvas canvas(kSize, kSize);
        display.Prepaint(canvas.Context());
        const Rgb probe = Pixel(canvas, 111, 108);
        if (row.lit)
            EXPECT_TRUE(Near(probe, expected(row.glow), 12)) << probe << " for " << row.glow;
        else
            EXPECT_TRUE(probe.r < 20 && probe.g < 20 && probe.b < 20) << probe << ": the dark centre of the disc";
    }
}

// Face, glow, arcs and rim hide whatever is behind the display.
TEST_F(VSyncDisplayPaintTest, PaintsOverWhateverIsBehindIt)
{
    REQUIRE_GUI();
    ControlTestWindow window;
    ASSERT_TRUE(window.CreateResizableModelessWindow(kSize + 20, kSize + 20));
    GtkWidget* area = AddArea(window, VSyncDisplay::kControlId, 10, 10, kSize, kSize);
    ASSERT_TRUE(ShowAndWait(window, area));
    EXPECT_TRUE(display.CoversItself());
    Beats(kDeckA, 500);
    Beats(kDeckB, 500);
    auto paint = [&](LPaintContext& c) { display.Prepaint(c); };
    EXPECT_TRUE(covers_itself::PaintsOverWhatIsBehind(kSize, kSize, paint, area)) << "no arcs";
    display.EnableDeckTiming(kDeckA, true);
    display.EnableDeckTiming(kDeckB, true);
    Stand(kDeckA, 50); // on the strong beat: the glow
    Stand(kDeckB, 1500);
    EXPECT_TRUE(covers_itself::PaintsOverWhatIsBehind(kSize, kSize, paint, area)) << "arcs and glow";
}

} // namespace
