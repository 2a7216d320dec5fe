// Track bars: inversion, the live value tip at the thumb, marks, and ranges
// that hold a single value.
#include "support/EditTestSupport.h"

#include "EventLoop.h"

#include <algorithm>
#include <string>

namespace {

// Exercises horizontal track bars in a shown window, comparing the toolkit's own range value with
// the position the window reports. _HandleTBChange binds the command and the inversion, after
// which a change made on the widget counts as a drag and one made through TBSetPosition as the
// program's. The live tip is read as a text and an x offset computed from the bar's laid-out size,
// so bars are settled before they are measured.
constexpr int kIdBar = 3201;
constexpr int kIdTall = 3202;
constexpr int kCmdDrag = 3301;

class TrackBars : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_EDIT_GUI();
        ASSERT_TRUE(w.OpenShown(420, 200));
    }
    // Settles the layout before returning, so the caller sees the bar at its allocated width.
    GtkWidget* AddBar(int id, bool liveTip, int width, int minimum, int maximum)
    {
        LTrackBarFlags flags;
        flags.bLiveToolTip = liveTip;
        GtkWidget* bar = w.AddHTrackBar(id, flags, 10, 10, width, minimum, maximum);
        ControlTestWindow::Settle();
        return bar;
    }
    // What the user's drag does at one step: the toolkit moves the value.
    static void DragTo(GtkWidget* bar, double value) { gtk_range_set_value(GTK_RANGE(bar), value); }

    EditTestWindow w;
};

TEST_F(TrackBars, InvertedBarPutsTheThumbAtMaximumMinusPosition)
{
    GtkWidget* bar = AddBar(kIdBar, false, 200, 0, 100);
    // The last argument turns inversion on. With a range of 0 to 100, position 30 is stored in the
    // widget as 100 - 30 = 70.
    w._HandleTBChange(kIdBar, kCmdDrag, true);
    w.TBSetPosition(kIdBar, 30);
    EXPECT_EQ(gtk_range_get_value(GTK_RANGE(bar)), 70);
    EXPECT_EQ(w.TBGetPosition(kIdBar), 30);
    EXPECT_TRUE(w.commands.empty()) << "the program's changes run no command";
    // Turning inversion off leaves the widget's value alone, so the same 70 is now read back as it
    // stands.
    w._HandleTBChange(kIdBar, kCmdDrag, false);
    EXPECT_EQ(w.TBGetPosition(kIdBar), 70);
}

TEST_F(TrackBars, DraggingRunsTheCommandAndShowsTheValueAtTheThumb)
{
    GtkWidget* bar = AddBar(kIdBar, true, 200, 0, 100);
    // The offsets expected below are worked out from a width of 200, so another width would make
    // them meaningless.
    ASSERT_EQ(gtk_widget_get_allocated_width(bar), 200);
    w._HandleTBChange(kIdBar, kCmdDrag, false);
    DragTo(bar, 50);
    // One step of the drag runs the command once, not once for the value and again for the tip.
    EXPECT_EQ(std::count(w.commands.begin(), w.commands.end(), kCmdDrag), 1);
    char text[LWindow::kControlTextBytes];
    int x = -1;
    ASSERT_TRUE(LWindow::_TBGetLiveTip(bar, text, x));
    EXPECT_STREQ(text, "50");
    EXPECT_EQ(x, 91); // (200 - 17) * 0.5, cut
    ASSERT_TRUE(RunLoopUntil([&] { return w.BubbleTipHasActiveBubble(); }));
    DragTo(bar, 100);
    ASSERT_TRUE(LWindow::_TBGetLiveTip(bar, text, x));
    EXPECT_STREQ(text, "100");
    // At the maximum the thumb has travelled the full 200 - 17 = 183.
    EXPECT_EQ(x, 183);
    w.BubbleTipHide();
    ControlTestWindow::Settle();
    cairo_surface_t* picture = RenderRootView(w);
    WriteScreenshot("TrackBars", picture);
    cairo_surface_destroy(picture);
}

// A pane scrolled while the pointer rests over a bar: the wheel goes on to
// the pane until the bar was clicked or reached by the keyboard.
TEST_F(TrackBars, TheWheelMovesABarOnlyOnceItHasTheFocus)
{
    GtkWidget* bar = AddBar(kIdBar, false, 200, 0, 100);
    w.TBSetPosition(kIdBar, 50);
    int passedOn = 0;
    GtkWidget* pane = gtk_widget_get_parent(bar);
    // Stands in for a scrolling pane: it counts the wheel events that reach it and returns TRUE,
    // so they go no further up. The plus sign turns the lambda into the plain function pointer
    // that G_CALLBACK needs.
    const gulong watch = g_signal_connect(pane, "scroll-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer count) -> gboolean {
                                              ++*static_cast<int*>(count);
                                              return TRUE;
                                          }), &passedOn);
    const auto wheel = [&] {
        GdkEvent* event = gdk_event_new(GDK_SCROLL);
        event->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(bar)));
        event->scroll.send_event = TRUE;
        event->scroll.direction = GDK_SCROLL_DOWN;
        event->scroll.time = GDK_CURRENT_TIME;
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        gdk_event_set_device(event, gdk_seat_get_pointer(seat));
        // Delivers the event to the bar first and then to its parents until one handles it, which
        // is the path being tested.
        gtk_propagate_event(bar, event);
        gdk_event_free(event);
    };
    wheel();
    EXPECT_EQ(w.TBGetPosition(kIdBar), 50) << "the pointer only passed over it";
    EXPECT_EQ(passedOn, 1) << "the pane got the wheel";
    gtk_widget_grab_focus(bar);
    // The second half means nothing without real focus, so the case stops here if the grab did not
    // work.
    ASSERT_TRUE(gtk_widget_has_focus(bar));
    wheel();
    EXPECT_NE(w.TBGetPosition(kIdBar), 50) << "the focused bar moves";
    // Still 1: the focused bar used the wheel itself and the pane never saw it.
    EXPECT_EQ(passedOn, 1);
    // The handler holds the address of a local variable, while the pane lives on until the fixture
    // is destroyed.
    g_signal_handler_disconnect(pane, watch);
}

TEST_F(TrackBars, TallBarShowsNoTipAndSingleValueRangeDoesNotDivide)
{
    LTrackBarFlags live;
    live.bLiveToolTip = true;
    GtkWidget* tall = w.AddHTrackBar(kIdTall, live, 10, 40, 40, 0, 100);
    ASSERT_NE(tall, nullptr);
    // Makes the bar 40 wide and 80 high, the shape for which no live tip is given.
    w.MoveControlPixels(kIdTall, 10, 40, 40, 80);
    ControlTestWindow::Settle();
    DragTo(tall, 40);
    char text[LWindow::kControlTextBytes];
    int x = -1;
    EXPECT_FALSE(LWindow::_TBGetLiveTip(tall, text, x));

    // Minimum and maximum are both 5, so the span the thumb's place would be divided by is 0. The
    // offset must come out as 0.
    GtkWidget* flat = AddBar(kIdBar, true, 200, 5, 5);
    w._TBShowLiveToolTip(flat, true); // UBSan stops the run on a division by zero
    ASSERT_TRUE(LWindow::_TBGetLiveTip(flat, text, x));
    EXPECT_EQ(x, 0);
    EXPECT_STREQ(text, "5");
    // 9 lies outside the range and is brought back to 5, its single value.
    w.TBSetPosition(kIdBar, 9);
    EXPECT_EQ(w.TBGetPosition(kIdBar), 5);
}

TEST_F(TrackBars, PlaceholderPanesTakeTheirIdsAndHeights)
{
    constexpr int kIdDB = 3210, kIdMeter = 3211, kIdEditSlider = 3212;
    ASSERT_NE(w.AddDBEdit(kIdDB, 10, 10, 190), nullptr);
    ASSERT_NE(w.AddDBDisplay(kIdMeter, 10, 40, 190, 12), nullptr);
    ASSERT_NE(w.AddEditSlider(kIdEditSlider, 10, 60, 150), nullptr);
    ControlTestWindow::Settle();
    // No height was passed for this pane or the edit slider, and both come out at 25; the meter
    // keeps the 12 it was given.
    EXPECT_EQ(Pixels(w, kIdDB).height, 25);
    EXPECT_EQ(Pixels(w, kIdDB).width, 190);
    EXPECT_EQ(Pixels(w, kIdMeter).height, 12);
    EXPECT_EQ(Pixels(w, kIdEditSlider).height, 25);
}

} // namespace
