// Controls found again by id: reserved and duplicate ids, embedded windows
// kept apart both ways, the containers controls land in, fixed heights,
// progress values, parking; and a picture of a dialog with every adder.
#include "support/ControlTestWindow.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Checks how controls are found again by id, which container they land in and what size and place
// they get. The tests mostly open a ControlTestWindow, add controls, and read them back through
// FindControl, the getters or the GTK widget tree. One test leaves the window uncreated to show
// that operations on a missing control do nothing. The last builds a whole dialog, lays out its
// button row, lets it settle and only then renders it, so its checks cover both geometry and
// pixels.
TEST(ControlLookup, ReservedIdOneIsNeverFoundAndIssuesNoCommand)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(300, 200));
    w.AddButton(1, "One", false, 10, 10, 80, 20);
    w.AddCheckBox(1, "Also one", 10, 40, 120, 20);
    EXPECT_EQ(w.FindControl(1), nullptr);
    EXPECT_FALSE(w.IsControlValid(1));
    EXPECT_EQ(w.FindControl(-1), nullptr);
    // The button is there; clicking it reaches nobody.
    GList* children = gtk_container_get_children(GTK_CONTAINER(w.GetRootView()));
    // Two children show that the reserved id did not stop the controls from being made; they only
    // cannot be looked up.
    ASSERT_EQ(g_list_length(children), 2u);
    for (GList* l = children; l != nullptr; l = l->next)
        gtk_button_clicked(GTK_BUTTON(l->data));
    // The list is a copy owned by the caller, while the widgets still belong to the container.
    g_list_free(children);
    EXPECT_TRUE(w.commands.empty());
    // The clicks ran no command, so nothing asked for the controls to be refreshed either.
    EXPECT_EQ(w.enableControls, 0);
}

TEST(ControlLookup, DuplicateIdsFindTheShallowerThenTheEarlierSibling)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(400, 300));
    // The box covers x 10 to 210 and y 10 to 110. A control added later inside that area goes into
    // the box, while those at x 250 stay in the root view.
    w.AddGroup(-1, "Box", LGroupBoxFlags {}, 10, 10, 200, 100);
    w._AddStatic(7, "deep", 20, 30, 100, 18);        // inside the group
    GtkWidget* shallow = w._AddStatic(7, "shallow", 250, 30, 100, 18);
    w._AddStatic(7, "later sibling", 250, 60, 100, 18);
    ASSERT_NE(shallow, nullptr);
    // The deep control was added first and still loses, so depth counts before age. Among equals
    // in depth the earlier one wins.
    EXPECT_EQ(w.FindControl(7), shallow);
    char text[LWindow::kControlTextBytes];
    w.GetText(7, text, sizeof text);
    EXPECT_STREQ(text, "shallow");
    // The deep one lives in the group box's own container.
    GtkWidget* deep = nullptr;
    // The deep control with id 7 cannot be reached by id, so a second one with an id of its own is
    // needed to look at its parent.
    w._AddStatic(8, "deep only", 20, 60, 100, 18);
    deep = w.FindControl(8);
    ASSERT_NE(deep, nullptr);
    EXPECT_NE(gtk_widget_get_parent(deep), w.GetRootView());
    int x, y, width, height;
    // The answer is in the window's coordinates, not the box's: the control was added at 20, 60
    // and is reported there.
    w.GetControlPixels(8, x, y, width, height);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 60);
}

TEST(ControlLookup, EmbeddedWindowsAreIsolatedBothWays)
{
    REQUIRE_GUI();
    ControlTestWindow host;
    ASSERT_TRUE(host.Open(400, 300));
    ControlTestWindow pane;
    ASSERT_TRUE(pane.CreateEmbeddedWindow(host, 50));
    ControlTestWindow second;
    ASSERT_TRUE(second.CreateEmbeddedWindow(host, 51));
    host._AddStatic(10, "host", 10, 10, 100, 18);
    pane._AddStatic(20, "pane", 10, 10, 100, 18);
    EXPECT_EQ(host.FindControl(20), nullptr);
    EXPECT_EQ(pane.FindControl(10), nullptr);
    EXPECT_NE(pane.FindControl(20), nullptr);
    // The pane's widgets sit inside the host's, yet the nearest owning window is the answer and
    // not the outermost.
    EXPECT_EQ(LWindow::GetControlParent(pane.FindControl(20)), &pane);
    EXPECT_EQ(LWindow::GetControlParent(host.FindControl(10)), &host);
    // Setters on the other window's id do nothing, getters give the neutral value.
    host.SetStaticText(20, "changed");
    // The buffer starts as "x", so an empty string afterwards shows that GetText cleared it rather
    // than left it alone.
    char text[LWindow::kControlTextBytes] = "x";
    host.GetText(20, text, sizeof text);
    EXPECT_STREQ(text, "");
    pane.GetText(20, text, sizeof text);
    EXPECT_STREQ(text, "pane");
    EXPECT_EQ(host.GetControlWidthPixels(20), 0);
    // Each pane is parked 510 px right of the previous one.
    int x1, y1, w1, h1, x2, y2, w2, h2;
    host._GetControlGeometryPixels(pane.GetRootView(), x1, y1, w1, h1);
    host._GetControlGeometryPixels(second.GetRootView(), x2, y2, w2, h2);
    // Both panes start out of view at y -300, one step of 510 apart, so they do not overlap before
    // they are placed.
    EXPECT_EQ(x2 - x1, 510);
    EXPECT_EQ(y1, -300);
}

TEST(ControlLookup, RadioGroupKeepsOnlyRadioButtons)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(400, 300));
    // Both buttons added next lie within this group's rectangle, so their kind and not their
    // position decides which container holds them.
    w.AddRadioButtonGroup(30, "", 10, 10, 200, 100);
    w.AddRadioButton(31, "inside", 20, 20, 100, 20);
    w.AddCheckBox(32, "check", 20, 50, 100, 20);
    GtkWidget* group = w.FindControl(30);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(gtk_widget_get_parent(w.FindControl(31)), group);
    EXPECT_EQ(gtk_widget_get_parent(w.FindControl(32)), w.GetRootView());
    // Moved out, the check box keeps its place on screen.
    int x, y, width, height;
    w.GetControlPixels(32, x, y, width, height);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 50);
}

TEST(ControlLookup, FixedHeightsAndParking)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(400, 300));
    // The line and the progress bar are added without a height, so the 1 and 16 checked below are
    // fixed by the control itself.
    w.AddHLine(40, 10, 10, 200);
    GtkWidget* bar = w._AddProgressBar(41, 10, 40, 200);
    w.AddGroup(42, "", LGroupBoxFlags {}, 10, 80, 200, 60);
    struct Case {
        int id, width, height;
    } cases[] = { { 40, 200, 1 }, { 41, 200, 16 }, { 42, 200, 60 } };
    for (const Case& c : cases) {
        EXPECT_EQ(w.GetControlWidthPixels(c.id), c.width) << c.id;
        EXPECT_EQ(w.GetControlHeightPixels(c.id), c.height) << c.id;
    }
    ControlTestWindow::Settle();
    EXPECT_EQ(w.Allocation(40).height, 1);
    EXPECT_EQ(w.Allocation(41).height, 16);
    // An empty group caption shows one blank.
    GtkWidget* frame = GTK_WIDGET(g_object_get_data(G_OBJECT(w.FindControl(42)), "orvf"));
    ASSERT_NE(frame, nullptr);
    EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(frame)), " ");

    // The value shown is a whole percentage cut down, not rounded, so 0.999 gives 99 and only a
    // full 1.0 gives 100. Fractions outside 0 to 1 are held at the ends.
    struct Progress {
        double fraction;
        int shown;
    } progress[] = { { 0.5, 50 }, { 0.999, 99 }, { 1.0, 100 }, { 0.0, 0 }, { 1.7, 100 }, { -0.2, 0 } };
    for (const Progress& p : progress) {
        LWindow::_PBSetProgress(bar, p.fraction);
        EXPECT_EQ(w.GetControlValue(41), p.shown) << p.fraction;
    }
    LWindow::_PBSetProgress(nullptr, 0.5); // no bar: nothing happens

    // Parked controls step 510 px right at y -300 and do not grow the window.
    const int before = w.iNextHiddenX;
    w.AddOkCancel("Apply");
    int x, y, width, height;
    w.GetControlPixels(kIdCancel, x, y, width, height);
    // The position advances before each button is placed, and Cancel comes first: it lands one
    // step after the old value and OK two steps after it.
    EXPECT_EQ(x, before + 510);
    EXPECT_EQ(y, -300);
    w.GetControlPixels(kIdOk, x, y, width, height);
    EXPECT_EQ(x, before + 1020);
    int minimum = 0;
    gtk_widget_get_preferred_width(w.GetRootView(), &minimum, nullptr);
    // A parked control far to the right would otherwise raise the minimum width of the root view.
    EXPECT_EQ(minimum, 0);
}

TEST(ControlLookup, AFoundNothingMakesEveryOperationHarmless)
{
    REQUIRE_GUI();
    // The window is never created, so the adder has nowhere to put its control and each later call
    // has to cope with an id that is not found.
    ControlTestWindow w; // no window at all
    w._AddStatic(5, "lost", 0, 0, 10, 10);
    EXPECT_EQ(w.FindControl(5), nullptr);
    w.SetStaticText(5, "x");
    w.SetCheck(5, true);
    w.MoveControlPixels(5, 0, 0, 1, 1);
    w.ShowControl(5, false);
    w.SetStaticTextColor(5, 1, 2, 3);
    w.LayoutOkCancelHelp(0, 0, 400, 300);
    EXPECT_FALSE(w.GetCheck(5));
    EXPECT_EQ(w.MeasureTextWidth(5, "abc"), 0);
    // The text fills the buffer with its terminator, so an untouched buffer would still read
    // "abc".
    char text[4] = "abc";
    w.GetText(5, text, sizeof text);
    EXPECT_STREQ(text, "");
}

// Every adder on one dialog, in the program's dark theme, for the reviewer.
TEST(ControlLookup, DialogWithEveryAdderRendersInTheDarkTheme)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(520, 420));
    w.SetCaption("Every control");
    LStaticFlags middle;
    middle.truncation = 1;
    LStaticFlags right;
    right.alignment = 2;
    w.AddStatic(100, "Plain text that wraps over two lines in its rectangle", 16, 12, 220, 36);
    // The one-line adders take a width but no height, unlike the wrapping text above, which gets
    // 36 pixels for two lines.
    w.AddStatic(101, "A long one-line text cut in the middle of it", middle, 16, 52, 220);
    w.AddStatic(102, "Right aligned", right, 16, 72, 220);
    w.AddStaticSmall(103, "Small text", 16, 92, 220);
    w.AddStaticBold(104, "Bold text", 16, 112, 220);
    w.AddGroup(105, "Options", LGroupBoxFlags {}, 260, 12, 244, 130);
    w.AddCheckBox(106, "Check box", 276, 36, 200, 20);
    w.AddRadioButton(107, "First radio", 276, 60, 200, 20);
    w.AddRadioButton(108, "Second radio", 276, 84, 200, 20);
    w.SetCheck(106, true);
    w.SetRadioCheck(107, true);
    w.AddHLine(109, 16, 140, 220);
    w._AddProgressBar(110, 16, 152, 220);
    LWindow::_PBSetProgress(w.FindControl(110), 0.6);
    w._AddEditText(111, "Input field", 16, 178, 220, 30);
    w._AddLittleArrows(112, 260, 150, 120, 30);
    w._AddEditText(113, "12", 260, 150, 120, 30);
    // The arrows and their field were added over the same rectangle. Moving the arrows is what
    // sets the two side by side, since the field cannot be moved alone.
    w.MoveControlPixels(112, 260, 150, 120, 30);
    w._AddUserPane(114, 16, 216, 220, 60);
    w.AddBitmap(115, 260, 216, 64, 64);
    w.AddIcon(116, 340, 216, 32, 32);
    LButtonFlags toggle;
    toggle.toggle = 1;
    w.AddButton(117, "Toggle", toggle, 260, 290, 110, 24);
    w.AddButton(118, "Push", false, 380, 290, 110, 24);
    w._AddScrollView(true, true, 16, 290, 220, 60);
    // The button is added out of view at y -300, because the layout call below gives it its place.
    w.AddSpecialButton(119, nullptr, 0, -300, 20);
    w.AddOkCancelHelp(0, 380, 504);
    // This must follow both adders, as it positions the extra button and the standard ones
    // together for a window of 520 by 420.
    w.LayoutOkCancelHelpSpecial(119, 0, 0, 520, 420);
    // The rendering needs the final allocations, so layout has to finish first.
    ControlTestWindow::Settle();
    cairo_surface_t* surface = RenderRootView(w);
    SaveScreenshot(surface, "ControlsEveryAdder");
    // Dark background in an empty corner; the OK button is drawn where the row put it.
    const uint32_t corner = PixelAt(surface, 510, 200);
    // Only the lowest byte of the pixel is compared, and it must lie in the darker half of its
    // range.
    EXPECT_LT(corner & 0xFF, 0x80u);
    int x, y, width, height;
    w.GetControlPixels(kIdOk, x, y, width, height);
    // The row starts 36 pixels above the bottom, 420 - 36 = 384, and OK ends 16 pixels from the
    // right edge, at 504.
    EXPECT_EQ(y, 420 - 36);
    EXPECT_EQ(x + width, 520 - 16);
    // The extra button sits left of Cancel, as wide as its title asks.
    const Rect special = Pixels(w, 119);
    EXPECT_EQ(special.x + special.width, Pixels(w, kIdCancel).x - 10);
    // The width is the title plus 21 but at least 100: a title 79 wide gives 100, and one 80 wide
    // gives 101.
    EXPECT_EQ(special.width, std::max(100, w.MeasureTextWidth(119) + 21));
    EXPECT_EQ(special.y, 420 - 36);
    cairo_surface_destroy(surface);
}

} // namespace
