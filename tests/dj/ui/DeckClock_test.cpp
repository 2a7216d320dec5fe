/*
 * Paints the deck clock into off-screen canvases and into a live window, then checks pixels and
 * paint events. The canvas tests set the clock's time directly, call Prepaint and compare the
 * result with a reference drawing or with single probe pixels. The live tests put the clock in a
 * real window and let the event loop deliver its paints, so they need a display. The clocks share
 * one theme object, which the fixture destroys after each test.
 */
#include "VDeckClock.h"
#include "PinnedFonts.h"
#include "Screenshot.h"
#include "TestCanvas.h"
#include "support/ControlTestWindow.h"
#include "support/CoversItself.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kW = VDeckClock::kWidthPixels, kH = VDeckClock::kHeightPixels;

struct RGB {
    int r, g, b;
    bool operator==(const RGB&) const = default;
};

// GoogleTest prints both colours through this when a comparison fails; it is found because it sits
// in the same namespace as RGB.
std::ostream& operator<<(std::ostream& out, const RGB& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

RGB At(TestCanvas& canvas, int x, int y)
{
    return {canvas.Red(x, y), canvas.Green(x, y), canvas.Blue(x, y)};
}

// The first is the same grey DrawReference fills the face with, the second the one-pixel border
// drawn one pixel in from the edge.
constexpr RGB kC18{113, 112, 113}, kP2{66, 66, 66};

class DeckClockTest : public ::testing::Test {
protected:
    // Runs after the test body's clocks are gone, so no clock still holds the theme when it is
    // destroyed.
    void TearDown() override { DJTheme::DestroyInstance(); }
};

// The face, one line of text drawn whole (never cut) and centred, as a
// reference to hold the clock's pixels against.
void DrawReference(TestCanvas& canvas, const LGuiFont& font, const char* text)
{
    LPaintContext& c = canvas.Context();
    LPaintSurface::FillRect(c, LGuiSolidBrush(LGuiColor::FromRGB(113, 112, 113)), 0, 0, kW, kH);
    c.SelectFont(font);
    c.SetTextColour(LGuiColor::FromRGB(191, 191, 191));
    LPaintSurface::DrawText(c, text, 0, 0, kW, kH, kAlignCentreX, kAlignCentreY, kWrapNone, kTrimNone);
}

TEST_F(DeckClockTest, ShowsHoursMinutesSecondsAndHundredthsWholeInsideTheFrame)
{
    struct Row {
        int milliseconds;
        const char* text;
    };
    const Row rows[] = {
        {0, "0:00:00.00"},
        {3600000 + 2 * 60000 + 5678, "1:02:05.68"}, // 5 ms added before cutting to hundredths
        {9 * 3600000 + 59 * 60000 + 59994, "9:59:59.99"},
    };
    VDeckClock clock;
    for (const Row& row : rows) {
        clock.time = row.milliseconds;
        TestCanvas drawn(kW, kH), reference(kW, kH);
        clock.Prepaint(drawn.Context());
        DrawReference(reference, clock.font, row.text);
        int differing = 0, light = 0;
        // The outer two pixels on each side are left out, because the clock draws its border there
        // and the reference has none.
        for (int y = 2; y < kH - 2; ++y)
            for (int x = 2; x < kW - 2; ++x) {
                differing += drawn.Pixel(x, y) != reference.Pixel(x, y);
                // The text is 191 and the face 113, so red above 160 counts text pixels. Without
                // this count, two equally blank canvases would pass.
                light += drawn.Red(x, y) > 160;
            }
        EXPECT_EQ(differing, 0) << row.text;
        EXPECT_GT(light, 40) << row.text << ": the text is there";
        if (row.milliseconds != 0)
            WriteScreenshot("DeckClock", drawn.surface);
    }
}

TEST_F(DeckClockTest, FaceIsTheClockGreyInsideAOnePixelButtonBorder)
{
    VDeckClock clock;
    TestCanvas canvas(kW, kH);
    clock.Prepaint(canvas.Context());
    const struct {
        int x, y;
        RGB colour;
    } probes[] = {
        {0, 0, kC18},  {kW - 1, kH - 1, kC18}, {2, 2, kC18},          {kW - 3, kH - 3, kC18},
        {1, 1, kP2},   {kW - 2, kH - 2, kP2},  {kW / 2, 1, kP2},       {1, kH / 2, kP2},
        {kW - 2, 1, kP2}, {1, kH - 2, kP2},    {kW / 2, kH - 2, kP2},
    };
    for (const auto& p : probes)
        EXPECT_EQ(At(canvas, p.x, p.y), p.colour) << p.x << ", " << p.y;
    EXPECT_TRUE(canvas.Context().bAntiAlias) << "anti-aliasing comes back after the frame";
}

class RecordingClock : public VDeckClock {
public:
    std::vector<int> painted;
    void Prepaint(LPaintContext& context) override
    {
        VDeckClock::Prepaint(context);
        // Noted after the base class has painted, so an entry means that this time has been
        // through a whole paint.
        painted.push_back(time.GetMilliseconds());
    }
};

TEST_F(DeckClockTest, ClearingTheDeckShowsZeroAtOnce)
{
    REQUIRE_GUI();
    ControlTestWindow window;
    ASSERT_TRUE(window.CreateResizableModelessWindow(120, 60));
    GtkWidget* area = AddArea(window, 1967, 10, 10, kW, kH);
    RecordingClock clock;
    ASSERT_TRUE(clock.Init(window, 1967));
    ASSERT_TRUE(ShowAndWait(window, area));
    clock.ShowTime(65430);
    ASSERT_TRUE(RunLoopUntil([&] { return !clock.painted.empty() && clock.painted.back() == 65430; }));
    // Empties the loop of leftovers from the first paint, so that the next event taken can only
    // come from ShowTime(0).
    Drain();

    clock.painted.clear();
    clock.ShowTime(0);
    // The immediate repaint is the next thing the loop serves: no frame waited for.
    platform::LoopEvent event;
    ASSERT_TRUE(platform::EventLoop::Main().TakeNext(event, 0));
    LProcessDispatchTaken(event);
    ASSERT_EQ(clock.painted.size(), 1u);
    EXPECT_EQ(clock.painted[0], 0);
    clock.DestroyPaintControl();
}

TEST_F(DeckClockTest, ClockSharesTheOneTheme)
{
    VDeckClock a, b;
    EXPECT_EQ(a.pTheme, b.pTheme);
    EXPECT_EQ(a.pTheme, DJTheme::pTheme);
    EXPECT_EQ(a.time.GetMilliseconds(), 0);
}

// What the window shows behind the clock is not painted first: it never shows.
TEST_F(DeckClockTest, PaintsOverWhateverIsBehindIt)
{
    REQUIRE_GUI();
    ControlTestWindow window;
    ASSERT_TRUE(window.CreateResizableModelessWindow(120, 60));
    GtkWidget* area = AddArea(window, 1967, 10, 10, kW, kH);
    ASSERT_TRUE(ShowAndWait(window, area));
    VDeckClock clock;
    EXPECT_TRUE(clock.CoversItself());
    // Includes a negative time and ten hours, both outside the range of the text table above.
    for (int ms : {0, 61234, -5000, 36000000}) {
        clock.time = ms;
        EXPECT_TRUE(
            covers_itself::PaintsOverWhatIsBehind(kW, kH, [&](LPaintContext& c) { clock.Prepaint(c); }, area))
            << ms;
    }
}

} // namespace
