// The dB edit: where the pointer puts the level, the wheel's step, what it
// paints, and the control in a window through the window's dB wrappers
// (clicks, drags, the wheel and the commands they run).

#include "LDBEdit.h"
#include "PinnedFonts.h"
#include "TestCanvas.h"
#include "support/ControlTestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// An edit with no view, painted on a canvas.
class LooseEdit : public LDBEdit {
public:
    LooseEdit(int minimum, int maximum, int level)
    {
        SetRange(LdB<signed char>(static_cast<signed char>(minimum)), LdB<signed char>(static_cast<signed char>(maximum)));
        SetLevel(LdB<signed char>(static_cast<signed char>(level)));
    }
};

uint32_t Rgb(TestCanvas& canvas, int x, int y)
{
    return canvas.Pixel(x, y) & 0xFFFFFF;
}

constexpr uint32_t kBackground = 0xA7AEA6, kGreenOuter = 0x669933, kGreenInner = 0x99CC66, kRedOuter = 0x870A16,
                   kRedInner = 0xC00055, kThumb = 0x2F6FB5, kThumbInner = 0x2F6FD4;

TEST(DBEdit, PointerPositionsMapToTheNearestLevelOfTheRange)
{
    const struct {
        int x, width, minimum, maximum, level;
    } rows[] = {
        { 2, 200, -36, 12, -36 },   // the left end of the track
        { 198, 200, -36, 12, 12 },  // W - 2
        { 0, 200, -36, 12, -36 },   // left of the track: clamped
        { 400, 200, -36, 12, 12 },  // right of it
        { -50, 200, -36, 12, -36 }, // rounding below the track's start stays at the minimum
        { 100, 200, -36, 12, -12 }, // 98 * 48 / 196 = 24 steps
        { 6, 200, -36, 12, -35 },   // 4 px is 0.98 dB: rounds up
        { 4, 200, -36, 12, -36 },   // 0.49 dB rounds down
        { 50, 100, -3, 3, 0 },
        { 2, 200, 5, 5, 5 },        // a range of one level
    };
    for (const auto& r : rows)
        EXPECT_EQ(LDBEdit::LevelFromX(r.x, r.width, r.minimum, r.maximum, 0), r.level)
            << "x " << r.x << " of " << r.width << " over " << r.minimum << ".." << r.maximum;
}

TEST(DBEdit, TooNarrowAControlKeepsItsLevel)
{
    for (int width : { 4, 3, 0, -10 })
        EXPECT_EQ(LDBEdit::LevelFromX(2, width, -36, 12, -7), -7) << width;
}

TEST(DBEdit, WheelStepIsATenthOfTheHalfRangeAndAtLeastOne)
{
    const struct {
        int minimum, maximum, step;
    } rows[] = { { -36, 12, 2 }, { -3, 3, 1 }, { -127, 127, 12 }, { -60, 0, 3 }, { 0, 0, 1 }, { -20, 20, 2 } };
    for (const auto& r : rows)
        EXPECT_EQ(LDBEdit::WheelStep(r.minimum, r.maximum), r.step) << r.minimum << ".." << r.maximum;
}

TEST(DBEdit, ZeroDecibelsSits142PixelsIntoA190PixelTrack)
{
    EXPECT_EQ(LDBEdit::ZeroX(200, -36, 12), 142);
    // A range wider in dB than the track in pixels: one pixel per dB.
    EXPECT_EQ(LDBEdit::ZeroX(60, -100, 12), 100);
}

TEST(DBEdit, PaintsGreenBelowZeroRedAboveAndTheThumbAtTheLevel)
{
    constexpr int kWidth = 200, kHeight = 25, kMid = kHeight / 2;
    {
        LooseEdit edit(-36, 12, 6); // 6 dB: 23 px of red from x 142
        TestCanvas canvas(kWidth, kHeight);
        edit.Paint(canvas.Context());
        EXPECT_EQ(Rgb(canvas, 0, kMid), kBackground);
        EXPECT_EQ(Rgb(canvas, 2, kMid), kGreenOuter);
        EXPECT_EQ(Rgb(canvas, 141, kMid), kGreenInner);
        EXPECT_EQ(Rgb(canvas, 142, 2), kRedOuter);
        EXPECT_EQ(Rgb(canvas, 143, kMid), kRedOuter);
        EXPECT_EQ(Rgb(canvas, 150, kMid), kRedInner);
        EXPECT_EQ(Rgb(canvas, 165, 3), kThumb);
        EXPECT_EQ(Rgb(canvas, 168, kMid), kThumbInner);
        EXPECT_EQ(Rgb(canvas, 175, kMid), kBackground);
        WriteScreenshot("DBEdit-6dB", canvas.surface);
    }
    {
        LooseEdit edit(-36, 12, -12); // green to x 142 - 47, the thumb 2 px on
        TestCanvas canvas(kWidth, kHeight);
        edit.Paint(canvas.Context());
        EXPECT_EQ(Rgb(canvas, 70, kMid), kGreenInner);
        EXPECT_EQ(Rgb(canvas, 96, kMid), kGreenInner);
        EXPECT_EQ(Rgb(canvas, 96, 3), kGreenOuter);
        EXPECT_EQ(Rgb(canvas, 97, 3), kThumb);
        EXPECT_EQ(Rgb(canvas, 142, kMid), kBackground) << "no red below 0 dB";
    }
    {
        LooseEdit edit(-36, 12, -36); // at the minimum: no bar, thumb at 2
        TestCanvas canvas(kWidth, kHeight);
        edit.Paint(canvas.Context());
        EXPECT_EQ(Rgb(canvas, 3, 3), kThumb);
        EXPECT_EQ(Rgb(canvas, 100, kMid), kBackground);
    }
    {
        LooseEdit edit(-36, 12, 12); // the thumb stops at the track's end, W - 10
        TestCanvas canvas(kWidth, kHeight);
        edit.Paint(canvas.Context());
        EXPECT_EQ(Rgb(canvas, 189, 3), kThumb);
        EXPECT_EQ(Rgb(canvas, 190, 3), kThumb);
        EXPECT_EQ(Rgb(canvas, 196, 3), kThumb);
        EXPECT_EQ(Rgb(canvas, 199, kMid), kBackground);
    }
}

TEST(DBEdit, TheLevelIsWrittenAsWholeDecibels)
{
    // The control's text against the same text drawn on the same green.
    constexpr int kWidth = 200, kHeight = 25;
    const auto textArea = [](int level, const char* text) {
        LooseEdit edit(-36, 12, level);
        TestCanvas painted(kWidth, kHeight), expected(kWidth, kHeight);
        edit.Paint(painted.Context());
        LPaintSurface::FillRect(expected.Context(), LGuiSolidBrush(LGuiColor::FromRGB(153, 204, 102)), 0, 0, kWidth,
                                kHeight);
        LPaintSurface::DrawText(expected.Context(), text, 12, (kHeight - 4) / 4, 0, 0, kAlignLeft, kAlignTop,
                                kWrapNone, kTrimNone);
        int differing = 0, ink = 0;
        for (int y = 4; y < kHeight - 4; ++y)
            for (int x = 12; x < 60; ++x) {
                differing += Rgb(painted, x, y) != Rgb(expected, x, y);
                ink += Rgb(expected, x, y) != 0x99CC66;
            }
        EXPECT_GT(ink, 20) << text << ": the reference shows text";
        return differing;
    };
    EXPECT_EQ(textArea(-6, "-6dB"), 0);
    EXPECT_EQ(textArea(-12, "-12dB"), 0);
    EXPECT_GT(textArea(-6, "-7dB"), 0) << "the comparison sees a wrong text";
}

TEST(DBEdit, ANarrowControlOrARangeOfOneLevelDrawsNoBar)
{
    // UBSan stops the run on a division by zero.
    {
        LooseEdit edit(-36, 12, 6);
        TestCanvas canvas(4, 25);
        edit.Paint(canvas.Context());
        EXPECT_EQ(edit.GetLevel().Get(), 6);
        EXPECT_NE(Rgb(canvas, 2, 12), kGreenInner);
    }
    {
        LooseEdit edit(-6, -6, -6);
        TestCanvas canvas(200, 25);
        edit.Paint(canvas.Context());
        EXPECT_EQ(edit.GetLevel().Get(), -6);
        EXPECT_EQ(Rgb(canvas, 100, 12), kBackground);
        EXPECT_EQ(Rgb(canvas, 3, 3), kThumb);
    }
    {
        // A range above 0 dB: the bar starts at the left inset like any
        // other, not off the control's edge.
        LooseEdit edit(3, 12, 12);
        TestCanvas canvas(200, 25);
        edit.Paint(canvas.Context());
        EXPECT_EQ(Rgb(canvas, 1, 12), kBackground);
        EXPECT_EQ(Rgb(canvas, 2, 12), kRedOuter);
        EXPECT_EQ(Rgb(canvas, 100, 12), kRedInner);
    }
}

TEST(DBEdit, RangesAreTakenTheRightWayRoundAndClampTheLevel)
{
    LooseEdit edit(-36, 12, 10);
    edit.SetRange(LdB<signed char>(6), LdB<signed char>(-6));
    EXPECT_EQ(edit.GetMinimum(), -6);
    EXPECT_EQ(edit.GetMaximum(), 6);
    EXPECT_EQ(edit.GetLevel().Get(), 6);
    edit.SetLevel(LdB<signed char>(-100));
    EXPECT_EQ(edit.GetLevel().Get(), -6);
    edit.SetRange(LdB<signed char>(LdB<signed char>::kSilence), LdB<signed char>(0));
    edit.SetLevel(LdB<signed char>(LdB<signed char>::kSilence));
    EXPECT_EQ(edit.GetLevel().Get(), -127) << "levels read back within -127..127";
}

// ---- in a window

constexpr int kIdEdit = 4301, kIdPlain = 4302;
constexpr int kEditX = 10, kEditY = 20, kEditWidth = 200;

class DBEditWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        LDBEdit::InstallWindowHook();
        ASSERT_TRUE(w.CreateResizableModelessWindow(260, 80));
        ASSERT_NE(w.AddDBEdit(kIdEdit, kEditX, kEditY, kEditWidth), nullptr);
        ASSERT_NE(w.AddDBEdit(kIdPlain, kEditX, kEditY + 30, kEditWidth), nullptr);
        w.DBEditInit(kIdEdit);
        pane = w.FindControl(kIdEdit);
        edit = LDBEdit::GetThisProperty(pane);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(ShowAndWait(w, pane));
        SendCrossing(pane, GDK_ENTER_NOTIFY, 1, 1);
        SendMotion(pane, X(100), Y());
        w.commands.clear();
    }
    // Points of the edit's own window.
    static double X(int x) { return x; }
    static double Y() { return 12; }
    void Wheel(GdkScrollDirection direction)
    {
        GdkEvent* event = gdk_event_new(GDK_SCROLL);
        event->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(pane)));
        event->scroll.direction = direction;
        event->scroll.x = X(50);
        event->scroll.y = Y();
        Deliver(event);
    }
    long Commands() const { return std::count(w.commands.begin(), w.commands.end(), kIdEdit); }

    ControlTestWindow w;
    GtkWidget* pane = nullptr;
    LDBEdit* edit = nullptr;
};

TEST_F(DBEditWindow, ClickAndDragSetTheLevelAndRunTheCommandOncePerMove)
{
    EXPECT_EQ(w.GetDBEdit(kIdEdit).Get(), 0) << "a new edit is at 0 dB";
    SendButton(pane, GDK_BUTTON_PRESS, 1, X(2), Y());
    EXPECT_EQ(w.GetDBEdit(kIdEdit).Get(), -36);
    EXPECT_EQ(Commands(), 1);
    SendMotion(pane, X(kEditWidth - 2), Y(), GDK_BUTTON1_MASK);
    EXPECT_EQ(w.GetDBEdit(kIdEdit).Get(), 12);
    SendMotion(pane, X(kEditWidth + 40), Y(), GDK_BUTTON1_MASK); // dragged past the end: captured
    EXPECT_EQ(w.GetDBEdit(kIdEdit).Get(), 12);
    SendMotion(pane, X(100), Y(), GDK_BUTTON1_MASK);
    EXPECT_EQ(w.GetDBEdit(kIdEdit).Get(), -12);
    EXPECT_EQ(Commands(), 4) << "one per move, the unchanged level too";
    SendButton(pane, GDK_BUTTON_RELEASE, 1, X(100), Y());
    EXPECT_FALSE(edit->IsDragging());
    SendMotion(pane, X(150), Y());
    EXPECT_EQ(w.GetDBEdit(kIdEdit).Get(), -12);
    EXPECT_EQ(Commands(), 4) << "moves without the button set nothing";
}

TEST_F(DBEditWindow, TheWheelStepsTheLevelAndRunsNoCommand)
{
    w.SetDBEdit(kIdEdit, LdB<signed char>(5));
    Wheel(GDK_SCROLL_UP);
    EXPECT_EQ(w.GetDBEdit(kIdEdit).Get(), 5) << "the pointer only passes over it";
    // A click lets the wheel in (and sets its own level, put back here).
    SendButton(pane, GDK_BUTTON_PRESS, 1, X(50), Y());
    SendButton(pane, GDK_BUTTON_RELEASE, 1, X(50), Y());
    const int clickCommands = Commands();
    w.SetDBEdit(kIdEdit, LdB<signed char>(0));
    Wheel(GDK_SCROLL_UP);
    EXPECT_EQ(w.GetDBEdit(kIdEdit).Get(), 2);
    Wheel(GDK_SCROLL_DOWN);
    Wheel(GDK_SCROLL_DOWN);
    EXPECT_EQ(w.GetDBEdit(kIdEdit).Get(), -2);
    w.SetDBEditRange(kIdEdit, LdB<signed char>(-3), LdB<signed char>(3));
    Wheel(GDK_SCROLL_UP);
    EXPECT_EQ(w.GetDBEdit(kIdEdit).Get(), -1);
    EXPECT_EQ(Commands(), clickCommands);

    // Disabled: the control takes no click, and the wheel never reaches it.
    gtk_widget_set_sensitive(pane, FALSE);
    edit->EvLButtonDown(2, 12);
    EXPECT_EQ(w.GetDBEdit(kIdEdit).Get(), -1);
    EXPECT_FALSE(edit->IsDragging());
    Wheel(GDK_SCROLL_UP);
    EXPECT_EQ(w.GetDBEdit(kIdEdit).Get(), -1);
    EXPECT_EQ(Commands(), clickCommands);
}

TEST_F(DBEditWindow, WrappersClampAndIgnoreIdsWithoutADBEdit)
{
    w.SetDBEditRange(kIdEdit, LdB<signed char>(-20), LdB<signed char>(6));
    w.SetDBEdit(kIdEdit, LdB<signed char>(30));
    EXPECT_EQ(w.GetDBEdit(kIdEdit).Get(), 6);
    w.SetDBEdit(kIdEdit, LdB<signed char>(-60));
    EXPECT_EQ(w.GetDBEdit(kIdEdit).Get(), -20);

    // A pane that was never made a dB edit, and an id naming nothing.
    for (int id : { kIdPlain, 9999 }) {
        w.SetDBEditRange(id, LdB<signed char>(-10), LdB<signed char>(10));
        w.SetDBEdit(id, LdB<signed char>(-5));
        EXPECT_EQ(w.GetDBEdit(id).Get(), 0) << id;
        w.DBEditInit(9999);
    }
    EXPECT_EQ(LDBEdit::GetThisProperty(w.FindControl(kIdPlain)), nullptr);
    EXPECT_EQ(w.GetDBEdit(kIdEdit).Get(), -20);
}

TEST_F(DBEditWindow, TheEditGoesWithItsPaneAndASecondInitReplacesIt)
{
    w.SetDBEdit(kIdEdit, LdB<signed char>(-6));
    w.DBEditInit(kIdEdit); // a fresh control at the default range and 0 dB
    LDBEdit* second = LDBEdit::GetThisProperty(pane);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(w.GetDBEdit(kIdEdit).Get(), 0);
    EXPECT_EQ(second->GetMinimum(), -36);
    EXPECT_EQ(second->GetMaximum(), 12);

    // What the window shows: the bar from the left at -6 dB.
    w.SetDBEdit(kIdEdit, LdB<signed char>(-6));
    Drain();
    cairo_surface_t* picture = RenderRootView(w);
    EXPECT_EQ(PixelAt(picture, kEditX + 40, kEditY + 12), kGreenInner);
    EXPECT_EQ(PixelAt(picture, kEditX + 160, kEditY + 12), kBackground);
    WriteScreenshot("DBEdit", picture);
    cairo_surface_destroy(picture);

    // LeakSanitizer sees an edit that outlives its pane.
    gtk_widget_destroy(pane);
    EXPECT_EQ(w.GetDBEdit(kIdEdit).Get(), 0);
}

} // namespace
