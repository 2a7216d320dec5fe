// Resizable windows: a layout only when the size changed, the status bar's
// height taken off the layout and added to the minimum, frame windows opened
// once and restored from the settings, and the main window's own bar.
#include "LFrameWindow.h"
#include "LMainWindow.h"
#include "LUserSetting.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Minimum 20 x 10 units: 160 x (10 + 2) x 17 = 204 pixels, and the bar.
constexpr int kMinUnitsW = 20, kMinUnitsH = 10;
// One unit is 8 pixels wide and 17 high, with two extra units of height: 60 x 20 becomes 480 x 374
// pixels before any status bar.
constexpr int kUnitsW = 60, kUnitsH = 20;
constexpr int kMinWidth = kMinUnitsW * 8;
constexpr int kMinHeight = (kMinUnitsH + 2) * 17;

// Counts the calls a frame window makes on its subclass and keeps the last layout size, so tests
// can tell a layout from a mere change of bounds.
class Frame : public LFrameWindow {
public:
    explicit Frame(bool bar) : withBar(bar) { }
    void InitDialog() override
    {
        ++initDialogs;
        // The bar is made anew in each InitDialog, so a window that is closed and opened again has
        // one too.
        if (withBar)
            StatusBarInit(*this);
    }
    // The height is what remains for the controls: a visible status bar has already been taken
    // off.
    void LayoutControls(int width, int height) override
    {
        ++layouts;
        lastWidth = width;
        lastHeight = height;
    }
    void EvBoundsChanged() override { ++boundsChanges; }
    // Runs on closing and stores the size under the section given to OpenModeless. Tests use
    // different sections so that one test's stored size does not become another's starting size.
    void DestroyDialog() override { WindowSizeSettingsStore(settingsName); }

    bool withBar;
    int initDialogs = 0, layouts = 0, boundsChanges = 0;
    int lastWidth = 0, lastHeight = 0;
};

class ResizableWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    static bool Open(Frame& frame, const char* section)
    {
        frame.OpenModeless(nullptr, section, kUnitsW, kUnitsH, kMinUnitsW, kMinUnitsH);
        // HasWindow is checked first, so the widget is not touched if opening failed. Waiting for
        // a first layout as well gives the tests a settled count to start from.
        return frame.HasWindow() && RunLoopUntil([&] {
                   return gtk_widget_get_mapped(frame.GetGtkWindow()) && frame.layouts > 0;
               });
    }
    // A resize takes effect only after the window manager has answered, so the size is polled in
    // the main loop instead of read once.
    static bool AllocatedAs(LWindow& window, int width, int height)
    {
        return RunLoopUntil([&] {
            GtkWidget* top = window.GetGtkWindow();
            return gtk_widget_get_allocated_width(top) == width && gtk_widget_get_allocated_height(top) == height;
        });
    }
};

TEST_F(ResizableWindows, MoveReportsBoundsButLaysNothingOut)
{
    Frame frame(false);
    ASSERT_TRUE(Open(frame, "FrameMove"));
    // The counters are read only after the window has reached 480 x 374, otherwise a late first
    // layout would look like one caused by the move.
    ASSERT_TRUE(AllocatedAs(frame, kUnitsW * 8, (kUnitsH + 2) * 17));
    const int layouts = frame.layouts;
    const int bounds = frame.boundsChanges;
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(frame.GetGtkWindow()), &x, &y);
    // Moves by an offset from the current position, so the bounds really change while the size
    // stays the same.
    gtk_window_move(GTK_WINDOW(frame.GetGtkWindow()), x + 40, y + 30);
    EXPECT_TRUE(RunLoopUntil([&] { return frame.boundsChanges > bounds; })) << "the move is reported";
    EXPECT_EQ(frame.layouts, layouts) << "a move of the same size lays nothing out";
    // Only the width changes, from 480 to 530, which is enough to need a layout.
    gtk_window_resize(GTK_WINDOW(frame.GetGtkWindow()), kUnitsW * 8 + 50, (kUnitsH + 2) * 17);
    EXPECT_TRUE(RunLoopUntil([&] { return frame.layouts > layouts; })) << "a new size lays out";
    EXPECT_EQ(frame.lastWidth, kUnitsW * 8 + 50);
}

TEST_F(ResizableWindows, VisibleStatusBarTakesItsHeightFromTheLayout)
{
    Frame frame(true);
    ASSERT_TRUE(Open(frame, "FrameBar"));
    // The default size is the layout area; the bar comes on top.
    const int clientHeight = (kUnitsH + 2) * 17 + LStatusBar::kHeightPixels;
    ASSERT_TRUE(AllocatedAs(frame, kUnitsW * 8, clientHeight));
    // Forces a layout at the current size, so lastHeight does not come from an earlier step of
    // opening.
    frame.Relayout();
    EXPECT_EQ(frame.lastHeight, clientHeight - LStatusBar::kHeightPixels);
    int x = 0, y = 0, w = 0, h = 0;
    frame.GetControlPixels(LStatusBar::kControlId, x, y, w, h);
    EXPECT_EQ(y, clientHeight - LStatusBar::kHeightPixels) << "the bar along the bottom";
    EXPECT_EQ(w, kUnitsW * 8);
    // Changing the flag alone lays nothing out; the Relayout after it gives the bar's height back
    // to the controls.
    frame.bVisible = false;
    frame.Relayout();
    EXPECT_EQ(frame.lastHeight, clientHeight) << "a hidden bar leaves the whole height";
}

TEST_F(ResizableWindows, MinimumIncludesTheStatusBar)
{
    struct Case {
        const char* name;
        bool bar;
        int minHeight;
    } cases[] = {
        { "with a bar", true, kMinHeight + LStatusBar::kHeightPixels },
        { "without", false, kMinHeight },
    };
    for (const Case& c : cases) {
        Frame frame(c.bar);
        ASSERT_TRUE(Open(frame, c.bar ? "FrameMinBar" : "FrameMin")) << c.name;
        // Asks for far less than allowed; the window must stop at 160 x 204, plus the bar's height
        // if it has one.
        gtk_window_resize(GTK_WINDOW(frame.GetGtkWindow()), 10, 10);
        EXPECT_TRUE(AllocatedAs(frame, kMinWidth, c.minHeight)) << c.name;
    }
}

TEST_F(ResizableWindows, SecondOpenOnlyBringsTheWindowForward)
{
    Frame frame(true);
    ASSERT_TRUE(Open(frame, "FrameTwice"));
    GtkWidget* first = frame.GetGtkWindow();
    frame.OpenModeless(nullptr, "FrameTwice", kUnitsW, kUnitsH, kMinUnitsW, kMinUnitsH);
    // The same widget and a single InitDialog show that the second call built nothing.
    EXPECT_EQ(frame.GetGtkWindow(), first);
    EXPECT_EQ(frame.initDialogs, 1);
    // Closed, it opens again as a new window on the same object.
    frame.Close(kCmdCancel);
    EXPECT_FALSE(frame.IsOpen());
    ASSERT_TRUE(Open(frame, "FrameTwice"));
    // InitDialog runs once for each window, not once for each object.
    EXPECT_EQ(frame.initDialogs, 2);
    EXPECT_TRUE(frame.HasStatusBar());
}

TEST_F(ResizableWindows, SavedSizeRestoresNeverBelowTheMinimum)
{
    struct Case {
        const char* name;
        const char* width;
        const char* height;
        // Saved heights leave out the status bar: 400 opens as 400 plus the bar, and 50 is first
        // raised to the minimum of 204.
        int clientWidth, clientHeight;
    } cases[] = {
        { "a saved size above the minimum", "700", "400", 700, 400 + LStatusBar::kHeightPixels },
        { "one below it: the minimum", "50", "50", kMinWidth, kMinHeight + LStatusBar::kHeightPixels },
    };
    for (const Case& c : cases) {
        // All four values are written before the frame opens, because they are read while it
        // opens.
        LUserSettingSetString("FrameSaved", "X", "20");
        LUserSettingSetString("FrameSaved", "Y", "20");
        LUserSettingSetString("FrameSaved", "Width", c.width);
        LUserSettingSetString("FrameSaved", "Height", c.height);
        Frame frame(true);
        ASSERT_TRUE(Open(frame, "FrameSaved")) << c.name;
        EXPECT_TRUE(AllocatedAs(frame, c.clientWidth, c.clientHeight)) << c.name;
    }
}

TEST_F(ResizableWindows, SizeStoredAtCloseComesBackTheSame)
{
    {
        // The inner block destroys the first frame, so the second can learn the size only from the
        // settings.
        Frame frame(true);
        ASSERT_TRUE(Open(frame, "FrameRoundTrip"));
        // These 420 pixels include the bar. Storing takes its height off and opening adds it
        // again; if only one side did so, the window would change size at each reopening.
        gtk_window_resize(GTK_WINDOW(frame.GetGtkWindow()), 640, 420);
        ASSERT_TRUE(AllocatedAs(frame, 640, 420));
        frame.Close(kCmdOk);
    }
    Frame again(true);
    ASSERT_TRUE(Open(again, "FrameRoundTrip"));
    EXPECT_TRUE(AllocatedAs(again, 640, 420)) << "the bar is not lost on the way";
}

TEST_F(ResizableWindows, MainWindowHasItsStatusBarAndMinimum)
{
    struct Shell : LMainWindow {
        void CmSettings() override { }
        // A menu bar above the root view, as the program has.
        void InitDialog() override
        {
            // A command of -1 with a text starts a menu, and the entry with a null text ends the
            // table. The 3 passed to SetMenu counts that last entry too.
            static constexpr LMenuItem kMenu[] = { { -1, "&File" }, { kCmdQuit, "&Quit" }, { -1, nullptr } };
            SetMenu(kMenu, 3, nullptr, 0);
        }
        void LayoutControls(int width, int height) override
        {
            lastWidth = width;
            lastHeight = height;
        }
        int lastWidth = 0, lastHeight = 0;
    } shell;
    // The window has to exist before MainWindowInitCommon, and the status bar is checked only
    // after both steps.
    ASSERT_TRUE(shell.MainWindowInitWindow());
    shell.MainWindowInitCommon();
    ASSERT_TRUE(shell.HasStatusBar());
    int clientWidth = 0, clientHeight = 0;
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(shell.GetGtkWindow()); }));
    shell.Relayout();
    shell.GetClientSize(clientWidth, clientHeight);
    // The client size leaves out the menu bar, so only the status bar is subtracted here.
    EXPECT_EQ(shell.lastHeight, clientHeight - LStatusBar::kHeightPixels);
    EXPECT_EQ(shell.lastWidth, clientWidth);
    const int menuBar = shell.MenuBarHeightPixels();
    EXPECT_GT(menuBar, 0);
    gtk_window_resize(GTK_WINDOW(shell.GetGtkWindow()), 300, 200);
    // The allocation of the whole window does include the menu bar, so both bars are added to the
    // minimum. Without the menu bar's height, the controls would get less than kMinHeight.
    EXPECT_TRUE(AllocatedAs(shell, LMainWindow::kMinWidth,
                            LMainWindow::kMinHeight + LStatusBar::kHeightPixels + menuBar));
    EXPECT_EQ(shell.lastHeight, LMainWindow::kMinHeight) << "laid out again at the minimum";
    // The bar sits on the bottom edge of the root view, below the menu bar.
    GtkWidget* bar = shell.GetStatusBarControl();
    // Compares bottom edges instead of y values, because the root view itself starts below the
    // menu bar.
    EXPECT_TRUE(RunLoopUntil([&] {
        GtkAllocation b, root;
        gtk_widget_get_allocation(bar, &b);
        gtk_widget_get_allocation(shell.GetRootView(), &root);
        return b.y + b.height == root.y + root.height && b.width == root.width;
    }));
    cairo_surface_t* picture = RenderRootView(shell);
    SaveScreenshot(picture, "MainWindow-status-bar");
    cairo_surface_destroy(picture);
    // This window was set up by direct calls, so it is also taken down by hand, with the quit flag
    // set first.
    shell.bSystemQuit = true;
    shell.MainWindowDestroyCommon();
}

} // namespace
