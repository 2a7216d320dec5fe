// The bubble tip: where it goes beside a control or at a point, its size, and
// when it shows and hides.
#include "LBubbleTip.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BubbleTips, PlacementBesideAControl)
{
    // The tip goes left of the control when it fits there. In the first case x is 500 - 120 = 380,
    // and y is 100 + (20 - 30) / 2 = 95, which centres the tip on the control. Near the left edge
    // 50 - 120 is negative, so the tip starts at the control's right side, 50 + 80 = 130.
    const LBubbleMonitor monitor { 0, 0, 1280, 1024 };
    struct Case {
        const char* name;
        // The last member of the anchor marks a list. A list at least as large as the tip gets it
        // centred inside: x = 300 + (400 - 120) / 2 = 440 and y = 200 + (300 - 30) / 2 = 335. When
        // the list is 100 wide or 20 high the tip does not fit, and it goes to the left at 300 -
        // 120 = 180.
        LBubbleAnchor anchor;
        int width, height;
        int x, y;
    } cases[] = {
        { "room on the left: left of the control", { 500, 100, 80, 20, false }, 120, 30, 380, 95 },
        { "near the left edge: right of the control", { 50, 100, 80, 20, false }, 120, 30, 130, 95 },
        { "a list it fits: centred over it", { 300, 200, 400, 300, true }, 120, 30, 440, 335 },
        { "a list too narrow: beside it", { 300, 200, 100, 300, true }, 120, 30, 180, 335 },
        { "a list too low: beside it", { 300, 200, 400, 20, true }, 120, 30, 180, 195 },
        { "too low for the left: right of the control", { 500, 1010, 80, 20, false }, 120, 30, 580, 1005 },
    };
    // The last case fails at the bottom, not at the side: y is 1005 and 1005 + 30 passes the
    // monitor's 1024, so the tip moves to the right of the control at 500 + 80 = 580 and keeps its
    // y.
    for (const Case& c : cases) {
        int x = 0, y = 0;
        LBubbleTip::PlaceBesideControl(c.anchor, c.width, c.height, monitor, x, y);
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
    }
}

TEST(BubbleTips, ClampingKeepsTheTipOnItsMonitor)
{
    // The end is applied before the start, so the start wins when both cannot hold. From 1250 a
    // size of 50 would reach 1300, so it is pulled back to 1280 - 50 = 1230. A size of 2000 would
    // give -720, which the start then raises to 0.
    struct Case {
        const char* name;
        int coordinate, size, start, end, expected;
    } cases[] = {
        { "inside: unchanged", 100, 50, 0, 1280, 100 },
        { "before the start: the start", -30, 50, 0, 1280, 0 },
        { "past the end: pulled back", 1250, 50, 0, 1280, 1230 },
        { "wider than the monitor: starts at its left", 1300, 2000, 0, 1280, 0 },
        { "a second monitor: its own start", 1200, 50, 1280, 2560, 1280 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LBubbleTip::ClampToMonitor(c.coordinate, c.size, c.start, c.end), c.expected) << c.name;
}

TEST(BubbleTips, BoxSizeFollowsTitleAndText)
{
    // The width is the wider of title and text plus 16, and the height is the sum of both heights
    // plus 8. A gap of 4 is added when both are present: 13 + 26 + 8 + 4 = 51. With one of them
    // empty there is no gap, so 13 + 8 = 21.
    struct Case {
        const char* name;
        int titleW, titleH, textW, textH, width, height;
    } cases[] = {
        { "both empty", 0, 0, 0, 0, 16, 8 },
        { "text only", 0, 0, 100, 13, 116, 21 },
        { "title only", 60, 13, 0, 0, 76, 21 },
        { "both: the wider and a gap", 60, 13, 100, 26, 116, 51 },
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        LBubbleTip::BoxSize(c.titleW, c.titleH, c.textW, c.textH, w, h);
        EXPECT_EQ(w, c.width) << c.name;
        EXPECT_EQ(h, c.height) << c.name;
    }
}

// Gives the tests below a shown window of 400 by 300 to put tips on. Without a display the skip in
// SetUp also keeps the test body from running.
class BubbleTipWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        ASSERT_TRUE(window.CreateResizableModelessWindow(400, 300));
        window.ShowWindow(true);
        ASSERT_TRUE(RunLoopUntil([this] { return gtk_widget_get_mapped(window.GetRootView()); }));
    }
    // The flag is static and so shared by all windows. Clearing it here keeps a test that stops
    // early from suppressing the tips of the tests after it.
    void TearDown() override { LWindow::bIsUsingPopupMenu = false; }

    LWindow window;
};

TEST_F(BubbleTipWindow, EmptyTipIsSixteenByEight)
{
    // The size is known as soon as Show returns, but the popup gets its allocation from the main
    // loop, so the widget's height is waited for before its width is read.
    LBubbleTip& tip = window.GetBubbleTip();
    tip.Show(window, 100, 100, nullptr, nullptr);
    ASSERT_TRUE(tip.IsShown());
    EXPECT_EQ(tip.GetWidth(), 16);
    EXPECT_EQ(tip.GetHeight(), 8);
    EXPECT_TRUE(RunLoopUntil([&] { return gtk_widget_get_allocated_height(tip.GetPopup()) == 8; }));
    EXPECT_EQ(gtk_widget_get_allocated_width(tip.GetPopup()), 16);
}

TEST_F(BubbleTipWindow, NoTipWhileAPopupMenuIsOpenOrTheWindowIsDisabled)
{
    // The two obstacles are tried one at a time: the menu flag is cleared before the window is
    // disabled, so the second refusal can only come from the disabled window. The last call
    // repeats the same arguments with neither obstacle, which shows that the arguments were not
    // the reason.
    LWindow::bIsUsingPopupMenu = true;
    window._BubbleTipRun(nullptr, "Hint", 100, 100);
    EXPECT_FALSE(window.BubbleTipHasActiveBubble());
    LWindow::bIsUsingPopupMenu = false;
    window.EnableWindow(false);
    window._BubbleTipRun(nullptr, "Hint", 100, 100);
    EXPECT_FALSE(window.BubbleTipHasActiveBubble());
    window.EnableWindow(true);
    window._BubbleTipRun(nullptr, "Hint", 100, 100);
    EXPECT_TRUE(window.BubbleTipHasActiveBubble());
}

TEST_F(BubbleTipWindow, TimerAndClickHideTheTip)
{
    LBubbleTip& tip = window.GetBubbleTip();
    // Showing the tip starts its timer. TimerAction is called directly to avoid the wait, and
    // afterwards no timer may be pending that could hide a later tip too early.
    tip.Show(window, 100, 100, "Sync", "Deck B has no BPM yet");
    ASSERT_TRUE(tip.IsShown());
    EXPECT_TRUE(tip.IsTimerPending());
    tip.TimerAction(); // what the 10 s timer does
    EXPECT_FALSE(tip.IsShown());
    EXPECT_FALSE(tip.IsTimerPending());

    tip.Show(window, 100, 100, "Sync", "again");
    // The click needs the popup's GdkWindow, so the test waits until the popup is mapped before it
    // builds the event.
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(tip.GetPopup()); }));
    GdkEvent* click = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free drops a reference on the event's window, so the event must be given one of
    // its own. Without it the popup would lose a reference it still needs.
    click->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(tip.GetPopup())));
    click->button.button = 1;
    click->button.x = 4;
    click->button.y = 4;
    // GTK's handling of pointer events looks up the device, and a hand-made event has none until
    // it is set.
    gdk_event_set_device(click, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    // The event is delivered before this call returns, so the tip can be checked without running
    // the loop.
    gtk_main_do_event(click);
    gdk_event_free(click);
    EXPECT_FALSE(tip.IsShown()) << "a click hides the tip";
}

TEST_F(BubbleTipWindow, MoveKeepsTitleAndTextAndTextsAreCutOnACharacter)
{
    LBubbleTip& tip = window.GetBubbleTip();
    // Each character takes two bytes, so the loop ends at 300 bytes, or 150 characters. The kept
    // 258 bytes are 129 whole characters. A cut after an odd number of bytes would leave half a
    // character, which g_utf8_validate rejects.
    std::string title;
    while (title.size() < 300)
        title += "\xC3\xA9"; // U+00E9
    tip.Show(window, 100, 100, title.c_str(), "-6 dB");
    EXPECT_EQ(std::string(tip.GetTitle()).size(), 258u);
    EXPECT_TRUE(g_utf8_validate(tip.GetTitle(), -1, nullptr));
    // The text changes while the tip is up, and the move must show the new text with the old,
    // already shortened title, now at the new position.
    tip.SetText("-3 dB");
    window.BubbleTipMove(150, 120);
    ASSERT_TRUE(tip.IsShown());
    EXPECT_EQ(std::string(tip.GetTitle()).size(), 258u);
    EXPECT_STREQ(tip.GetText(), "-3 dB");
    EXPECT_EQ(tip.GetX(), 150);
    EXPECT_EQ(tip.GetY(), 120);
}

TEST_F(BubbleTipWindow, PaneUsesTheTipOfItsTopLevelWindow)
{
    // The pane is a local, so it is destroyed before the fixture's window that contains it.
    LWindow pane;
    ASSERT_TRUE(pane.CreateEmbeddedWindow(window, 70));
    pane._BubbleTipRun(nullptr, "from the pane", 100, 100);
    EXPECT_TRUE(window.BubbleTipHasActiveBubble());
    // The addresses are compared because pane and window must share one tip object. That is also
    // why hiding through the pane ends the window's bubble.
    EXPECT_EQ(&pane.GetBubbleTip(), &window.GetBubbleTip());
    pane.BubbleTipHide();
    EXPECT_FALSE(window.BubbleTipHasActiveBubble());
}

TEST_F(BubbleTipWindow, TipBesideAControlIsDrawnOnItsLightBox)
{
    GtkWidget* control = window._AddButton(12, "Sync", LButtonFlags(), 200, 100, 80, 24);
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(control); }));
    window.PopupControlDataInvalid(12, "Enter a value from 1 to 999.", "BPM");
    LBubbleTip& tip = window.GetBubbleTip();
    ASSERT_TRUE(tip.IsShown());
    // The tip's y is in screen coordinates. It is the window's origin, plus the control's offset
    // inside the window, plus half the difference between the two heights.
    int ox = 0, oy = 0, cx = 0, cy = 0;
    gdk_window_get_origin(gtk_widget_get_window(window.GetGtkWindow()), &ox, &oy);
    gtk_widget_translate_coordinates(control, window.GetGtkWindow(), 0, 0, &cx, &cy);
    // The allocated height is used instead of the requested 24, because the toolkit may give a
    // control more than it asked for.
    const int height = gtk_widget_get_allocated_height(control);
    EXPECT_EQ(tip.GetY(), oy + cy + (height - tip.GetHeight()) / 2) << "centred on the control";
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_allocated_width(tip.GetPopup()) == tip.GetWidth(); }));
    // The picture is drawn at the tip's own size, so the wait above makes sure that the popup has
    // really reached it. The surface belongs to the test, which destroys it at the end.
    cairo_surface_t* picture = RenderWidget(tip.GetPopup(), tip.GetWidth(), tip.GetHeight());
    // The sample is taken three pixels in from the bottom right corner, to find the plain
    // background and not a letter.
    EXPECT_EQ(PixelAt(picture, tip.GetWidth() - 3, tip.GetHeight() - 3), 0xE6E6E6u) << "the box";
    SaveScreenshot(picture, "BubbleTip-beside-control");
    cairo_surface_destroy(picture);
}

} // namespace
