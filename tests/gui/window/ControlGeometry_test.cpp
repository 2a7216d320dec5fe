// Control geometry in layout coordinates: the toolbar offset, input fields
// inset and 18 high, up-down pairs moved by their arrows, relative moves,
// show and hide by id and by range.
#include "support/ControlTestWindow.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The frame in the root view, without the layout offset.
Rect Frame(const LWindow& w, int id)
{
    // This is the place inside the root view, whereas Pixels gives layout coordinates. With a
    // toolbar height of 56, a control at layout y 100 has the frame y 44.
    Rect r {};
    w._GetControlRootPosition(w.FindControl(id), r.x, r.y);
    r.width = w.GetControlWidthPixels(id);
    r.height = w.GetControlHeightPixels(id);
    return r;
}

TEST(ControlGeometry, ToolbarOffsetAppliesInLayoutCoordinatesOnly)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(400, 300));
    w.toolbarHeight = 56;
    w.AddButton(10, "Button", false, 0, -300, 20, 20);
    w.MoveControlPixels(10, 10, 100, 50, 20);
    EXPECT_EQ(Frame(w, 10).y, 44);
    const Rect r = Pixels(w, 10);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 100);
    EXPECT_EQ(r.width, 50);
    EXPECT_EQ(r.height, 20);
    // The values above are read straight after the move, but GTK's own allocation is compared only
    // once layout has settled.
    ControlTestWindow::Settle();
    // The root view's own y is taken off the control's allocation, which leaves the position
    // inside the root view, again 100 - 56 = 44.
    EXPECT_EQ(w.Allocation(10).y - gtk_widget_get_allocated_height(w.GetRootView()) * 0
                  - [&] { GtkAllocation a; gtk_widget_get_allocation(w.GetRootView(), &a); return a.y; }(),
              44);
    // A relative move by nothing stays put, toolbar or not.
    w.MoveControlRelPixels(10, 0, 0);
    EXPECT_EQ(Pixels(w, 10).y, 100);
    // The offset must not be applied a second time: y goes from 100 to 93, and x from 10 to 15.
    w.MoveControlRelPixels(10, 5, -7);
    EXPECT_EQ(Pixels(w, 10).x, 15);
    EXPECT_EQ(Pixels(w, 10).y, 93);

    // An embedded window counts no toolbar.
    ControlTestWindow pane;
    // The height is set to the same 56 as in the host, yet frame and layout y both stay 100.
    pane.toolbarHeight = 56;
    ASSERT_TRUE(pane.CreateEmbeddedWindow(w, 70));
    pane.AddButton(11, "In pane", false, 0, -300, 20, 20);
    pane.MoveControlPixels(11, 10, 100, 50, 20);
    EXPECT_EQ(Frame(pane, 11).y, 100);
    EXPECT_EQ(Pixels(pane, 11).y, 100);
}

TEST(ControlGeometry, InputFieldsAreInsetAndEighteenHigh)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(400, 300));
    w._AddEditText(20, "text", 0, -300, 100, 30);
    struct Case {
        int x, y, width, height;
    } cases[] = { { 10, 20, 120, 40 }, { 0, 0, 60, 18 }, { 50, 200, 300, 10 } };
    for (const Case& c : cases) {
        // The field loses 3 pixels on either side and ignores the height asked for: 10, 20, 120,
        // 40 becomes 13, 20, 114, 18. The last case asks for a height of 10 and still gets 18.
        w.MoveControlPixels(20, c.x, c.y, c.width, c.height);
        const Rect r = Pixels(w, 20);
        EXPECT_EQ(r.x, c.x + 3);
        EXPECT_EQ(r.y, c.y);
        EXPECT_EQ(r.width, c.width - 6);
        EXPECT_EQ(r.height, 18);
    }
}

TEST(ControlGeometry, UpDownPairMovesOnlyThroughItsArrows)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(400, 300));
    // The arrows take id 30 and their field the next one, 31, added in that order.
    w._AddLittleArrows(30, 0, -300, 20, 20);
    w._AddEditText(31, "5", 0, -300, 20, 20);
    const Rect before = Pixels(w, 31);
    w.MoveControlPixels(31, 10, 10, 100, 24); // the field alone: nothing
    const Rect same = Pixels(w, 31);
    EXPECT_EQ(same.x, before.x);
    EXPECT_EQ(same.y, before.y);
    EXPECT_EQ(same.width, before.width);
    // The pair shares the rectangle 10, 10, 100, 24. The field starts 3 pixels in and is centred
    // in height, 10 + (24 - 18) / 2 = 13. The arrows are 13 wide and end at the right edge, 97 +
    // 13 = 110, and reach 2 pixels above and below the rectangle. Between the field's end at 91
    // and the arrows lie 6 pixels.
    w.MoveControlPixels(30, 10, 10, 100, 24);
    const Rect field = Pixels(w, 31);
    EXPECT_EQ(field.x, 13);
    EXPECT_EQ(field.y, 13);
    EXPECT_EQ(field.width, 78);
    EXPECT_EQ(field.height, 18);
    const Rect arrows = Pixels(w, 30);
    EXPECT_EQ(arrows.x, 97);
    EXPECT_EQ(arrows.y, 8);
    EXPECT_EQ(arrows.width, 13);
    EXPECT_EQ(arrows.height, 28);
    w.MoveControlRelPixels(31, 5, 5); // the field alone: nothing
    EXPECT_EQ(Pixels(w, 31).x, 13);
    // A relative move shifts the pair without laying it out again, so the field's width stays 78
    // instead of shrinking by another inset.
    w.MoveControlRelPixels(30, 5, 5);
    EXPECT_EQ(Pixels(w, 31).x, 18);
    EXPECT_EQ(Pixels(w, 31).width, 78);
}

TEST(ControlGeometry, ShowAndHideByIdAndRange)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(400, 300));
    for (int id = 4; id <= 6; ++id)
        w._AddStatic(id, "label", 10, 20 * id, 100, 18);
    // The first id is above the last, so the range is empty and nothing is hidden.
    w.ShowControlRange(5, 4, false);
    for (int id = 4; id <= 6; ++id)
        EXPECT_TRUE(w.IsControlShown(id)) << id;
    w.ShowControlRange(5, 5, false);
    EXPECT_TRUE(w.IsControlShown(4));
    EXPECT_FALSE(w.IsControlShown(5));
    EXPECT_TRUE(w.IsControlShown(6));
    w.ShowControlRange(4, 6, false);
    EXPECT_FALSE(w.IsControlShown(4));
    w.ShowControl(4, true);
    EXPECT_TRUE(w.IsControlShown(4));
    // 2147483647 is the largest int, so a loop that steps past the last id before comparing would
    // overflow. No control has these ids, which must do no harm.
    w.ShowControlRange(2147483646, 2147483647, true); // the last id ends the walk
    EXPECT_EQ(w.GetControlWidthPixels(999), 0);
}

TEST(ControlGeometry, ScreenPositionIsTheWindowOriginPlusTheControl)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(400, 300));
    w._AddStatic(40, "here", 30, 50, 100, 18);
    // The origin and the root view's allocation are only meaningful after layout.
    ControlTestWindow::Settle();
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(w.GetGtkWindow()), &ox, &oy);
    int x = 0, y = 0;
    w.GetControlAbsoluteScreenPositionPixels(40, x, y);
    GtkAllocation root;
    gtk_widget_get_allocation(w.GetRootView(), &root);
    // The control's x of 30 counts from the root view, whose own place in the window is added to
    // the window's origin on the screen.
    EXPECT_EQ(x, ox + root.x + 30);
    EXPECT_EQ(y, oy + root.y + 50);
}

} // namespace
