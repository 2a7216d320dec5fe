// Buttons: the standard row, widths from titles, the Help button, toggling
// bevels, the shared click handler, and Return and Escape.
#include "support/ControlTestWindow.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ButtonRow, StandardRowOnA400By300Area)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(400, 300));
    // The buttons are added at y -300, above the visible area, and stay there until
    // LayoutOkCancelHelp places them.
    w.AddOkCancelHelp(0, -300, 400);
    w.LayoutOkCancelHelp(0, 0, 400, 300);
    // The margins are 16 and the gap between buttons is 10. OK starts at 400 - 16 - 100 = 284,
    // Cancel at 284 - 10 - 100 = 174, and the row at 300 - 16 - 20 = 264. Help sits at the left
    // margin.
    struct Case {
        int id;
        Rect expected;
    } cases[] = {
        { kIdHelp, { 16, 264, 20, 20 } },
        { kIdOk, { 284, 264, 100, 20 } },
        { kIdCancel, { 174, 264, 100, 20 } },
    };
    for (const Case& c : cases) {
        const Rect r = Pixels(w, c.id);
        EXPECT_EQ(r.x, c.expected.x) << c.id;
        EXPECT_EQ(r.y, c.expected.y) << c.id;
        EXPECT_EQ(r.width, c.expected.width) << c.id;
        EXPECT_EQ(r.height, c.expected.height) << c.id;
    }
}

TEST(ButtonRow, WithoutHelpOkStillEndsSixteenFromTheRight)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(400, 300));
    w.AddOkButton(0, -300, 20);
    // The area starts at x 10, so its right edge is 410 and OK must end at 394. Checking the end
    // and not the start keeps the test independent of the button's width.
    w.LayoutOkCancelHelp(10, 0, 400, 300);
    const Rect ok = Pixels(w, kIdOk);
    EXPECT_EQ(ok.x + ok.width, 10 + 400 - 16);
}

TEST(ButtonRow, WidthsFollowTheTitle)
{
    REQUIRE_GUI();
    // A button is its text plus 21 pixels, and a standard one is at least 100. So 90 gives 111,
    // while 79 gives exactly 100, the last width at which the minimum and the sum agree. Without
    // the minimum, 0 gives 21 and 40 gives 61.
    struct Case {
        int textWidth;
        bool standard;
        int expected;
    } cases[] = { { 90, true, 111 }, { 70, true, 100 }, { 79, true, 100 }, { 0, true, 100 }, { 0, false, 21 }, { 40, false, 61 } };
    for (const Case& c : cases)
        EXPECT_EQ(LWindow::ButtonWidthForTextPixels(c.textWidth, c.standard), c.expected) << c.textWidth;
    EXPECT_EQ(LWindow::MeasureButtonWidthPixels(""), 21);
    // A null title measures the same as an empty one.
    EXPECT_EQ(LWindow::MeasureButtonWidthPixels(nullptr), 21);
    const int wide = LWindow::MeasureButtonWidthPixels("A much longer button title here");
    EXPECT_GT(wide, LWindow::MeasureButtonWidthPixels("OK"));

    // A long OK title widens the laid-out button by its measured width.
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(600, 300));
    w.AddOkButton("Save the whole library to disk now", 0, -300, 20);
    // Cancel is added 20 wide with an empty title, yet it measures 100 because the standard
    // minimum applies to it.
    w.AddButton(kIdCancel, "", false, 0, -300, 20, 20);
    EXPECT_EQ(w.MeasureCancelButtonWidthPixels(), 100);
    const int measured = w.MeasureOkButtonWidthPixels();
    EXPECT_EQ(measured, w.MeasureButtonWidthPixels(kIdOk));
    EXPECT_GT(measured, 100);
    w.LayoutOkCancelHelp(0, 0, 600, 300);
    EXPECT_EQ(Pixels(w, kIdOk).width, measured);
    // Cancel is placed from OK's measured width, so a wider OK pushes it to the left. Adding
    // Cancel's own width of 100 gives its right edge, which must lie 10 before OK.
    EXPECT_EQ(Pixels(w, kIdCancel).x + 100, 600 - 16 - measured - 10);
}

TEST(ButtonRow, HelpIdMakesTheRoundHelpButton)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(300, 200));
    // With this id the title and the requested 150 by 60 are not used. The position is kept and
    // the size becomes 20 by 20.
    w.AddButton(kIdHelp, "ignored title", false, 30, 40, 150, 60);
    const Rect r = Pixels(w, kIdHelp);
    EXPECT_EQ(r.x, 30);
    EXPECT_EQ(r.y, 40);
    EXPECT_EQ(r.width, 20);
    EXPECT_EQ(r.height, 20);
    GtkWidget* help = w.FindControl(kIdHelp);
    EXPECT_TRUE(gtk_style_context_has_class(gtk_widget_get_style_context(help), "circular"));
}

TEST(ButtonRow, ToggleBevelReportsItsNewValueWhenCommandRuns)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(300, 200));
    // The two flags are independent: toggle makes a button that keeps its state, while style 1
    // alone stays a plain push button.
    LButtonFlags toggle;
    toggle.toggle = 1;
    w.AddButton(60, "Toggle", toggle, 10, 10, 100, 20);
    LButtonFlags bevel;
    bevel.style = 1;
    w.AddButton(61, "Bevel", bevel, 10, 40, 100, 20);
    GtkWidget* t = w.FindControl(60);
    ASSERT_TRUE(GTK_IS_TOGGLE_BUTTON(t));
    gtk_button_clicked(GTK_BUTTON(t));
    gtk_button_clicked(GTK_BUTTON(t));
    ASSERT_EQ(w.commands, (std::vector<int> { 60, 60 }));
    // The value is recorded while the command runs. Seeing 1 and then 0 shows that the button has
    // already switched by then, so a handler reads the new state and not the old one.
    EXPECT_EQ(w.valuesAtCommand, (std::vector<int> { 1, 0 }));
    EXPECT_EQ(w.enableControls, 2);
    GtkWidget* b = w.FindControl(61);
    EXPECT_FALSE(GTK_IS_TOGGLE_BUTTON(b));
    // The toggle's values are cleared, so the single 0 that follows belongs to the bevel, which
    // has no state to report.
    w.valuesAtCommand.clear();
    gtk_button_clicked(GTK_BUTTON(b));
    EXPECT_EQ(w.valuesAtCommand, (std::vector<int> { 0 }));
}

TEST(ButtonRow, CheckBoxTogglesOncePerClickAndMixedTurnsOff)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(300, 200));
    w.AddCheckBox(70, "Check", 10, 10, 100, 20);
    GtkWidget* c = w.FindControl(70);
    gtk_button_clicked(GTK_BUTTON(c));
    EXPECT_EQ(w.GetControlValue(70), 1);
    gtk_button_clicked(GTK_BUTTON(c));
    EXPECT_EQ(w.GetControlValue(70), 0);
    // Value 2 is the mixed state. A click on it turns the box off and does not step on to 1.
    w.SetControlValue(70, 2);
    gtk_button_clicked(GTK_BUTTON(c));
    EXPECT_EQ(w.GetControlValue(70), 0);
    // Three entries for three clicks also show that setting the box to mixed in between issued no
    // command.
    EXPECT_EQ(w.valuesAtCommand, (std::vector<int> { 1, 0, 0 }));
    // Values the program sets issue no commands.
    w.SetCheck(70, true);
    EXPECT_EQ(w.commands.size(), 3u);
}

TEST(ButtonRow, RadioClearingStopsAtSiblingsWithoutId)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(400, 300));
    // The controls are, in order: a, fence, b, c, fence, d. A click clears the other radio buttons
    // between the nearest statics with id -1, so c clears b but reaches neither a nor d.
    w.AddRadioButton(80, "a", 10, 10, 80, 20);
    w._AddStatic(-1, "fence", 10, 30, 80, 18);
    w.AddRadioButton(81, "b", 10, 50, 80, 20);
    w.AddRadioButton(82, "c", 10, 70, 80, 20);
    w._AddStatic(-1, "fence", 10, 90, 80, 18);
    w.AddRadioButton(83, "d", 10, 110, 80, 20);
    for (int id : { 80, 81, 83 })
        w.SetRadioCheck(id, true);
    EXPECT_TRUE(w.GetRadioCheck(80)); // setting one never clears the others
    gtk_button_clicked(GTK_BUTTON(w.FindControl(82)));
    EXPECT_TRUE(w.GetRadioCheck(80));
    EXPECT_FALSE(w.GetRadioCheck(81));
    EXPECT_TRUE(w.GetRadioCheck(82));
    EXPECT_TRUE(w.GetRadioCheck(83));
    // Clearing b is not reported: the click gives one command, for c, and one enable pass.
    EXPECT_EQ(w.commands, (std::vector<int> { 82 }));
    EXPECT_EQ(w.enableControls, 1);
}

TEST(ButtonRow, PressAndReleaseOutsideDoesNothing)
{
    REQUIRE_GUI();
    ControlTestWindow w;
    ASSERT_TRUE(w.Open(300, 200));
    w.AddButton(90, "Push", false, 20, 20, 100, 30);
    w.AddCheckBox(91, "Check", 20, 80, 100, 30);
    ControlTestWindow::Settle();
    using T = ControlTestWindow;
    // The buttons are 100 by 30, so 250, 150 lies outside both. The leave event comes before the
    // release, because that is how the button learns that the pointer has gone.
    for (int id : { 90, 91 }) {
        GtkWidget* button = w.FindControl(id);
        // Released outside: nothing.
        T::DoButtonEvent(button, GDK_ENTER_NOTIFY, 10, 10);
        T::DoButtonEvent(button, GDK_BUTTON_PRESS, 10, 10);
        T::DoButtonEvent(button, GDK_LEAVE_NOTIFY, 250, 150);
        T::DoButtonEvent(button, GDK_BUTTON_RELEASE, 250, 150);
        T::Settle();
        EXPECT_TRUE(w.commands.empty()) << id;
        EXPECT_EQ(w.enableControls, 0) << id;
        EXPECT_EQ(w.GetControlValue(91), 0);
    }
    // Released inside: one command each, the check box on.
    for (int id : { 90, 91 }) {
        // The release at 12, 12 shows that a small movement inside the button still counts as a
        // click. The leave event after it must not add a second command.
        GtkWidget* button = w.FindControl(id);
        T::DoButtonEvent(button, GDK_ENTER_NOTIFY, 10, 10);
        T::DoButtonEvent(button, GDK_BUTTON_PRESS, 10, 10);
        T::DoButtonEvent(button, GDK_BUTTON_RELEASE, 12, 12);
        T::DoButtonEvent(button, GDK_LEAVE_NOTIFY, 250, 150);
        T::Settle();
    }
    EXPECT_EQ(w.commands, (std::vector<int> { 90, 91 }));
    EXPECT_EQ(w.GetControlValue(91), 1);
}

TEST(ButtonRow, ReturnAndEscapeReachParkedStandardButtons)
{
    REQUIRE_GUI();
    // Both handlers return false, which keeps the window open, so Return and Escape can be tried
    // one after the other on the same dialog.
    struct Dialog : ControlTestWindow {
        bool CmOk() override
        {
            okPressed = true;
            return false; // stay open
        }
        bool CmCancel() override
        {
            cancelPressed = true;
            return false;
        }
        bool okPressed = false;
        bool cancelPressed = false;
    } w;
    ASSERT_TRUE(w.Open(300, 200));
    w.AddOkCancel("Apply");
    char title[LWindow::kControlTextBytes];
    w.GetText(kIdOk, title, sizeof title);
    EXPECT_STREQ(title, "Apply");
    int x, y, width, height;
    w.GetControlPixels(kIdOk, x, y, width, height);
    // The buttons were never laid out and still sit above the visible area, but the keys must
    // reach them all the same.
    EXPECT_EQ(y, -300);
    w.PutKey(GDK_KEY_Return);
    // The key goes through the main loop, so the test waits for the handler to set its flag.
    EXPECT_TRUE(RunLoopUntil([&] { return w.okPressed; }));
    EXPECT_FALSE(w.cancelPressed);
    w.PutKey(GDK_KEY_Escape);
    EXPECT_TRUE(RunLoopUntil([&] { return w.cancelPressed; }));
    // A disabled default button is not pressed.
    w.okPressed = false;
    gtk_widget_set_sensitive(w.FindControl(kIdOk), FALSE);
    // Calling this directly gives the answer at once. Waiting for a key to do nothing could only
    // end in a timeout.
    EXPECT_FALSE(w.PressDefaultOrCancel(false));
    EXPECT_FALSE(w.okPressed);
}

} // namespace
