// The pitch slider under the real toolkit: presses that jump to the pointer,
// relative drags with the fraction carried and the pointer held on the knob,
// the double click back to the centre, and the knob where the owner puts it.

#include <gtest/gtest.h>

#include "DJPitchSlider.h"
#include "LGuiCursor.h"
#include "LPointerWarp.h"
#include "SliderTestSupport.h"
#include "TestCanvas.h"

namespace {

constexpr int kSliderId = 1021;
constexpr int kHeight = 30;

class PitchSliderTest : public ::testing::Test {
protected:
    SliderOwner window;
    DJPitchSlider slider;
    GtkWidget* area = nullptr;

    // A slider width pixels wide; the owner sets the pitch it is told, as
    // the deck panel does once the deck has changed.
    void Build(int width)
    {
        ASSERT_TRUE(window.CreateResizableModelessWindow(width + 40, kHeight + 40));
        area = AddArea(window, kSliderId, 20, 20, width, kHeight);
        ASSERT_TRUE(slider.Init(window, kSliderId));
        window.HandleInterWinMessage(window, DJPitchSlider::kMessagePosition);
        window.answer = [this](const SliderMessage& m) {
            if (m.id == DJPitchSlider::kMessagePosition)
                slider.SetPitch(int(m.b));
        };
        ASSERT_TRUE(ShowAndWait(window, area));
        ASSERT_TRUE(RunLoopUntil([&] { return slider.GetTrackLength() == width - 12; })) << "first paint";
    }

    // Waits for the next n messages.
    SliderMessages Next(size_t n = 1)
    {
        RunLoopUntil([&] { return window.messages.size() >= n; });
        return window.Take();
    }

    void SetUp() override { REQUIRE_GUI(); }
};

TEST_F(PitchSliderTest, APressJumpsToThePointerAndOneRightOfTheTrackDoesNothing)
{
    Build(212); // L = 200
    const struct {
        int x;
        long posted;
    } rows[] = { { 106, 500 }, { 6, 0 }, { 206, 1000 }, { 150, 720 }, { 0, 0 } };
    for (const auto& row : rows) {
        SimulateClick(area, row.x, kHeight / 2);
        EXPECT_EQ(Next(), (SliderMessages { { 1, kSliderId, row.posted } })) << "press at " << row.x;
        EXPECT_TRUE(RunLoopUntil([&] { return !slider.IsDragging(); })) << "released at " << row.x;
    }
    // x 213 lies past L + 12: no message, as the press that follows shows.
    SimulateClick(area, 213, kHeight / 2);
    SimulateClick(area, 56, kHeight / 2);
    EXPECT_EQ(Next(), (SliderMessages { { 1, kSliderId, 250 } }));
}

TEST_F(PitchSliderTest, DragStepsCarryTheFractionAndPutThePointerBackOnTheKnob)
{
    if (!LPointerWarp::IsAvailable())
        GTEST_SKIP() << "the display does not let programs move the pointer";
    Build(412); // L = 400: a one-pixel step is half a unit
    MovePointer(area, 206, kHeight / 2);
    HoldLeftButton(true);
    ASSERT_EQ(Next(), (SliderMessages { { 1, kSliderId, 500 } }));
    ASSERT_TRUE(slider.IsHoldingPointer());
    EXPECT_EQ(LGuiCursor::GetApplied().kind, LGuiCursor::Applied::Hidden);

    const long expected[] = { 500, 501, 501, 502 };
    for (long position : expected) {
        MovePointer(area, 207, kHeight / 2);
        EXPECT_EQ(Next(), (SliderMessages { { 1, kSliderId, position } }));
        int x = 0, y = 0;
        PointerInWidget(area, x, y);
        const int knobCentre = int(slider.GetPitch() * 400 * 0.001) + 6;
        EXPECT_EQ(x, knobCentre) << "after the step to " << position;
        EXPECT_EQ(y, kHeight / 2);
    }
    HoldLeftButton(false);
    ASSERT_TRUE(RunLoopUntil([&] { return !slider.IsDragging(); }));
    EXPECT_NE(LGuiCursor::GetApplied().kind, LGuiCursor::Applied::Hidden) << "the pointer shows again";

    // Leftwards from a new press (far enough not to make a double click) the
    // carry runs the other way: -0.5 stays, the second half moves.
    MovePointer(area, 226, kHeight / 2);
    HoldLeftButton(true);
    ASSERT_EQ(Next(), (SliderMessages { { 1, kSliderId, 550 } }));
    MovePointer(area, 225, kHeight / 2);
    EXPECT_EQ(Next(), (SliderMessages { { 1, kSliderId, 550 } }));
    // The slider puts the pointer back on the knob; a move made before the
    // server has done so would be no move at all.
    ASSERT_TRUE(RunLoopUntil([&] {
        int x = 0, y = 0;
        PointerInWidget(area, x, y);
        return x == int(slider.GetPitch() * 400 * 0.001) + 6;
    })) << "the pointer is back on the knob";
    SettleDisplay();
    MovePointer(area, 225, kHeight / 2);
    EXPECT_EQ(Next(), (SliderMessages { { 1, kSliderId, 549 } }));
    HoldLeftButton(false);
    EXPECT_TRUE(RunLoopUntil([&] { return !slider.IsDragging(); }));
}

TEST_F(PitchSliderTest, AStepOfOnePixelOnATrackOf200MovesOneUnitAndStepsStopAtTheEnds)
{
    if (!LPointerWarp::IsAvailable())
        GTEST_SKIP() << "the display does not let programs move the pointer";
    Build(212);
    MovePointer(area, 205, kHeight / 2); // 995
    HoldLeftButton(true);
    ASSERT_EQ(Next(), (SliderMessages { { 1, kSliderId, 995 } }));
    const int centre = int(995 * 200 * 0.001) + 6;
    MovePointer(area, centre + 1, kHeight / 2);
    EXPECT_EQ(Next(), (SliderMessages { { 1, kSliderId, 996 } }));
    MovePointer(area, centre + 40, kHeight / 2); // 40 units asked, 4 left
    EXPECT_EQ(Next(), (SliderMessages { { 1, kSliderId, 1000 } }));
    HoldLeftButton(false);
    EXPECT_TRUE(RunLoopUntil([&] { return !slider.IsDragging(); }));
}

TEST_F(PitchSliderTest, WhereThePointerCannotBeMovedItStaysVisibleAndStepsCountFromTheLastOne)
{
    // A view not on screen refuses the warp as a Wayland display would.
    ASSERT_TRUE(window.CreateResizableModelessWindow(300, 80));
    area = AddArea(window, kSliderId, 20, 20, 212, kHeight);
    ASSERT_TRUE(slider.Init(window, kSliderId));
    window.HandleInterWinMessage(window, DJPitchSlider::kMessagePosition);
    window.answer = [this](const SliderMessage& m) { slider.SetPitch(int(m.b)); };
    TestCanvas canvas(212, kHeight);
    slider.Prepaint(canvas.Context()); // L = 200

    slider.EvLButtonDown(106, 15);
    EXPECT_EQ(Next(), (SliderMessages { { 1, kSliderId, 500 } }));
    slider.EvMouseMove(107, 15);
    EXPECT_EQ(Next(), (SliderMessages { { 1, kSliderId, 501 } }));
    EXPECT_FALSE(slider.IsHoldingPointer());
    EXPECT_NE(LGuiCursor::GetApplied().kind, LGuiCursor::Applied::Hidden);
    // From 107, not from the knob's centre at 106.
    slider.EvMouseMove(108, 15);
    EXPECT_EQ(Next(), (SliderMessages { { 1, kSliderId, 502 } }));
    slider.EvMouseMove(98, 15);
    EXPECT_EQ(Next(), (SliderMessages { { 1, kSliderId, 492 } }));
    slider.EvLButtonUp(98, 15);
    EXPECT_FALSE(slider.IsDragging());
}

TEST_F(PitchSliderTest, ADoubleClickPostsTheCentreEvenWhenTheSliderIsThere)
{
    Build(212);
    ASSERT_EQ(slider.GetPitch(), 500);
    SimulateClick(area, 106, kHeight / 2);
    SimulateClick(area, 106, kHeight / 2);
    EXPECT_EQ(Next(2), (SliderMessages { { 1, kSliderId, 500 }, { 1, kSliderId, 500 } }));

    SimulateClick(area, 180, kHeight / 2);
    EXPECT_EQ(Next(), (SliderMessages { { 1, kSliderId, 870 } }));
    // The first press of the pair jumps, the second returns to the centre.
    SimulateClick(area, 40, kHeight / 2);
    SimulateClick(area, 40, kHeight / 2);
    EXPECT_EQ(Next(2), (SliderMessages { { 1, kSliderId, 170 }, { 1, kSliderId, 500 } }));
}

TEST_F(PitchSliderTest, ARightPressAsksTheOwnerForTheContextMenu)
{
    Build(212);
    window.HandleInterWinMessage(window, DJPitchSlider::kMessageContextMenu);
    SimulateClick(area, 50, kHeight / 2, 3);
    EXPECT_EQ(Next(), (SliderMessages { { 3, 0, 0 } }));
}

Rgb At(TestCanvas& canvas, int x, int y)
{
    return { canvas.Red(x, y), canvas.Green(x, y), canvas.Blue(x, y) };
}

TEST(PitchSliderPainting, SetPitchCutsToTheRangeAndTheKnobStandsWhereThePositionSays)
{
    DJPitchSlider slider;
    const Rgb face { 180, 180, 180 }, outline { 80, 80, 80 }, fill { 0, 0, 0 }, line { 185, 185, 185 };
    const struct {
        int value, position, knobLeft;
    } rows[] = { { 500, 500, 103 }, { 1000, 1000, 202 }, { 4000, 1000, 202 }, { 0, 0, 3 }, { -7, 0, 3 },
                 { 1, 1, 3 }, { 999, 999, 202 } };
    for (const auto& row : rows) {
        slider.SetPitch(row.value);
        TestCanvas canvas(212, kHeight);
        slider.Prepaint(canvas.Context());
        EXPECT_EQ(slider.GetPitch(), row.position) << row.value;
        EXPECT_EQ(slider.GetKnobLeft(), row.knobLeft) << row.value;
        const int k = row.knobLeft, y = kHeight / 2 - 2; // between the groove and the ticks
        EXPECT_EQ(At(canvas, k - 1, y), face) << row.value;
        EXPECT_EQ(At(canvas, k, y), outline) << row.value;
        EXPECT_EQ(At(canvas, k + 1, y), fill) << row.value;
        EXPECT_EQ(At(canvas, k + 3, 8), line) << row.value;
        EXPECT_EQ(At(canvas, k + 6, y), outline) << row.value;
        EXPECT_EQ(At(canvas, k + 7, y), face) << row.value;
    }
}

TEST(PitchSliderPainting, TrackTicksAndLabelsFollowTheWidth)
{
    DJPitchSlider slider;
    slider.SetPitch(0); // the knob out of the way at the left end
    const int h = 40, cy = h / 2;
    TestCanvas wide(212, h);
    slider.Prepaint(wide.Context());
    WriteScreenshot("pitch-slider-probe", wide.surface);
    // The groove from x 6 to 205 with its shadow above and light below.
    EXPECT_EQ(At(wide, 20, cy), (Rgb { 0, 0, 0 }));
    EXPECT_EQ(At(wide, 204, cy - 1), (Rgb { 82, 85, 90 }));
    EXPECT_EQ(At(wide, 204, cy + 1), (Rgb { 153, 163, 176 }));
    EXPECT_EQ(At(wide, 207, cy), (Rgb { 180, 180, 180 }));
    // Ticks every eighth of the track; the last at L + 5.
    for (int x : { 30, 80, 180, 205 }) {
        EXPECT_EQ(At(wide, x, cy - 4), (Rgb { 50, 50, 50 })) << x;
        EXPECT_EQ(At(wide, x, cy + 4), (Rgb { 50, 50, 50 })) << x;
    }
    EXPECT_EQ(At(wide, 206, cy - 4), (Rgb { 180, 180, 180 }));

    // Labels only from 151 pixels on, above and below the track.
    auto ink = [&](TestCanvas& canvas, int width, int top) {
        int count = 0;
        for (int y = top; y < top + 6; ++y)
            for (int x = 12; x < width - 8; ++x)
                count += At(canvas, x, y) != (Rgb { 180, 180, 180 }) ? 1 : 0;
        return count;
    };
    EXPECT_GT(ink(wide, 212, cy - 12), 0);
    EXPECT_GT(ink(wide, 212, cy + 6), 0);
    TestCanvas narrow(150, h);
    slider.Prepaint(narrow.Context());
    EXPECT_EQ(ink(narrow, 150, cy - 12), 0);
    EXPECT_EQ(ink(narrow, 150, cy + 6), 0);
}

TEST(PitchSliderPainting, TheScaleLabelsAreReadableFromTheBooth)
{
    DJPitchSlider slider;
    slider.SetPitch(0);
    const int h = 40, cy = h / 2;
    TestCanvas wide(212, h);
    slider.Prepaint(wide.Context());
    // The rows above the ticks that hold the labels' ink: their span is the
    // digits' height, which an 8 point font (about 11 pixels) makes at least
    // 7 pixels; the theme's size taken as it stands would give 4.
    int first = -1, last = -1;
    for (int y = 0; y < cy - 6; ++y)
        for (int x = 12; x < 204; ++x)
            if (At(wide, x, y) != (Rgb { 180, 180, 180 })) {
                first = first < 0 ? y : first;
                last = y;
            }
    ASSERT_GE(first, 0) << "the labels are drawn";
    EXPECT_GE(last - first + 1, 7);
}

TEST_F(PitchSliderTest, ThePressedSliderTakesTheKeyboardFocusAndPassesKeysOn)
{
    Build(212);
    gtk_widget_set_can_focus(area, TRUE);
    SimulateClick(area, 106, kHeight / 2);
    Next();
    EXPECT_TRUE(gtk_widget_has_focus(area));
    LKey key {};
    EXPECT_FALSE(slider.EvKeyDown(key));
    EXPECT_FALSE(slider.EvKeyUp(key));
}

} // namespace
