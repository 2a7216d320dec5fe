// Where windows go: the restore of a saved size and position over given work
// areas, the centring of dialogs, and a store-then-restore round trip of a
// real window with both bars.
#include "LUserSetting.h"
#include "LWindow.h"
#include "LWindowGeometry.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks window placement in two ways. The computed cases pass work areas, saved texts and a
// request with default and minimum sizes to the geometry functions, and compare the resulting
// rectangle without opening a window. The last test takes a real window through the settings: one
// window stores its size and position, a second one restores them. The request built here is the
// common starting point of the restore cases, which then change the bars, minimum or title bar
// they are about.
LWindowRestoreRequest MainWindowRequest()
{
    LWindowRestoreRequest r;
    r.defaultWidth = 1056;
    r.defaultHeight = 595;
    r.minWidth = 936;
    r.minHeight = 561;
    return r;
}

TEST(WindowGeometry, RestoreClampsSavedValuesToTheWorkArea)
{
    const LWorkArea screen { 0, 0, 1920, 1080 };
    const LWorkArea withPanel { 0, 25, 1920, 1055 }; // a top panel of 25 pixels
    const LWorkArea small { 0, 0, 800, 600 };
    // Saved texts are in the order maximized, x, y, width, height, with nullptr for a value that
    // was never stored; the expected placement puts maximized last. With nothing saved, the
    // position is 200 or the centred one, whichever is smaller: on the 1920 wide screen centring
    // 1056 gives 432, so 200 holds, while on the 800x600 one the width is cut to 800 and y becomes
    // (600 - 595) / 2 = 2.
    struct Case {
        const char* name;
        LWorkArea area;
        LWindowSavedSize saved;
        int barsHeight;
        LWindowPlacement expected;
    } cases[] = {
        { "none saved: default size 200 from the corner", screen, {}, 0, { 200, 200, 1056, 595, false } },
        { "none saved, centred nearer the corner", small, {}, 0, { 0, 2, 800, 595, false } },
        { "too wide: the available width", screen, { nullptr, "0", "100", "5000", "600" }, 0, { 0, 100, 1920, 600, false } },
        { "too small: the minimum", screen, { nullptr, "10", "100", "100", "100" }, 0, { 10, 100, 936, 561, false } },
        { "minimum wider than the screen: the screen", small, { nullptr, "0", "0", "100", "100" }, 0, { 0, 0, 800, 561, false } },
        { "X -50 is 0", screen, { nullptr, "-50", "100", "1000", "600" }, 0, { 0, 100, 1000, 600, false } },
        { "X right of centre stays where it fits", screen, { nullptr, "800", "100", "1000", "600" }, 0, { 800, 100, 1000, 600, false } },
        { "X past the right edge: flush with it", screen, { nullptr, "1500", "100", "1000", "600" }, 0, { 920, 100, 1000, 600, false } },
        { "Y 5 is the top of the work area", withPanel, { nullptr, "10", "5", "1000", "600" }, 0, { 10, 25, 1000, 600, false } },
        { "Y below centre stays where it fits", screen, { nullptr, "10", "400", "1000", "600" }, 0, { 10, 400, 1000, 600, false } },
        { "Y past the bottom: flush with it", screen, { nullptr, "10", "900", "1000", "600" }, 0, { 10, 480, 1000, 600, false } },
        { "bars come back on top of Height", screen, { nullptr, "10", "100", "1000", "600" }, 86, { 10, 100, 1000, 686, false } },
        { "Maximized 1", screen, { "1", "10", "100", "1000", "600" }, 0, { 10, 100, 1000, 600, true } },
        { "text that is no number reads as 0", screen, { "0", "abc", "100", "1000", "600" }, 0, { 0, 100, 1000, 600, false } },
    };
    for (const Case& c : cases) {
        LWindowRestoreRequest request = MainWindowRequest();
        // Saved heights leave the bars out, so their height is added to the client height: 600 +
        // 86 = 686.
        request.barsHeight = c.barsHeight;
        const LWindowPlacement p = LWindowComputeRestore(c.area, c.saved, request);
        EXPECT_EQ(p.x, c.expected.x) << c.name;
        EXPECT_EQ(p.y, c.expected.y) << c.name;
        EXPECT_EQ(p.clientWidth, c.expected.clientWidth) << c.name;
        EXPECT_EQ(p.clientHeight, c.expected.clientHeight) << c.name;
        EXPECT_EQ(p.maximized, c.expected.maximized) << c.name;
    }
}

TEST(WindowGeometry, ASavedPositionComesBackOnTheMonitorThatHoldsIt)
{
    // A laptop panel with a top bar, and a wider monitor to its right that
    // starts lower; a third one above the laptop.
    const std::vector<LWorkArea> monitors { { 0, 27, 1280, 773 }, { 1280, 100, 1920, 1080 }, { 0, -1024, 1280, 1024 } };
    // Positions are in the coordinates shared by all monitors, so the one above has negative y.
    // The monitor is chosen first and the window is then fitted into it: saved at x 1200 with
    // width 1000, it covers 80 pixels of the laptop and 920 of the second monitor, so it moves to
    // 1280. At x 4000 it goes to the second monitor's right edge, 1280 + 1920 - 640 = 2560.
    struct Case {
        const char* name;
        LWindowSavedSize saved;
        int x, y, width, height;
    } cases[] = {
        { "main window right of the laptop's centre", { nullptr, "200", "60", "1000", "600" }, 200, 60, 1000, 600 },
        { "floating window on the second monitor", { nullptr, "1500", "300", "640", "360" }, 1500, 300, 640, 360 },
        { "on the second monitor, past its bottom: flush with it", { nullptr, "2000", "1000", "640", "360" }, 2000, 820, 640, 360 },
        { "mostly on the second monitor: all on it", { nullptr, "1200", "200", "1000", "600" }, 1280, 200, 1000, 600 },
        { "on the monitor above", { nullptr, "100", "-900", "640", "360" }, 100, -900, 640, 360 },
        { "too big for the laptop, on the wide monitor: keeps its size", { nullptr, "1300", "150", "1800", "900" }, 1300, 150, 1800, 900 },
        { "a monitor that is gone, right of everything: the nearest", { nullptr, "4000", "300", "640", "360" }, 2560, 300, 640, 360 },
        { "below the laptop, nowhere shown: the nearest", { nullptr, "100", "1000", "640", "360" }, 100, 440, 640, 360 },
        { "no saved position: the primary", { nullptr, nullptr, nullptr, "640", "360" }, 200, 193, 640, 360 },
    };
    for (const Case& c : cases) {
        LWindowRestoreRequest request = MainWindowRequest();
        // Lowered because the usual minimum of 936x561 would enlarge the 640x360 windows and
        // change the edges they are fitted to.
        request.minWidth = 400;
        request.minHeight = 300;
        const LWindowPlacement p = LWindowComputeRestore(monitors, c.saved, request);
        EXPECT_EQ(p.x, c.x) << c.name;
        EXPECT_EQ(p.y, c.y) << c.name;
        EXPECT_EQ(p.clientWidth, c.width) << c.name;
        EXPECT_EQ(p.clientHeight, c.height) << c.name;
    }
}

TEST(WindowGeometry, TitleBarIsKeptOnTheWorkArea)
{
    // The title bar is no part of the client height but takes room on the work area, so the saved
    // 5000 is cut to 1024 - 30 = 994.
    LWindowRestoreRequest request = MainWindowRequest();
    request.titleBarHeight = 30;
    const LWindowSavedSize saved { nullptr, "0", "0", "1000", "5000" };
    const LWindowPlacement p = LWindowComputeRestore({ 0, 0, 1280, 1024 }, saved, request);
    EXPECT_EQ(p.clientHeight + 30, 1024) << "the frame fits the screen";
}

TEST(WindowGeometry, DialogsAreCentredAThirdOfTheWayDown)
{
    int x = 0, y = 0;
    // Across, half of the free space lies to the left: (1280 - 400) / 2 = 440. Down, a third lies
    // above: (1024 - 300) / 3 = 241, rounded down.
    LWindowComputeCentred({ 0, 0, 1280, 1024 }, 400, 300, x, y);
    EXPECT_EQ(x, 440);
    EXPECT_EQ(y, 241);
    // Here the free space is negative both ways, and the result stops at the corner instead of
    // going to -50 and -33.
    LWindowComputeCentred({ 0, 0, 300, 200 }, 400, 300, x, y);
    EXPECT_EQ(x, 0) << "a dialog larger than the screen starts at its corner";
    EXPECT_EQ(y, 0);
}

// A window with a toolbar and a status bar.
class BarredWindow : public LWindow {
public:
    // Fixed heights, 86 together, make the stored client height predictable without real bars.
    int GetToolbarHeightPixels() const override { return 56; }
    int GetStatusbarHeightPixels() const override { return 30; }
};

TEST(WindowGeometry, StoreThenRestoreGivesTheSameClientSizeWithBothBars)
{
    REQUIRE_GUI();
    // Values left by an earlier run could otherwise pass for the ones stored below.
    LUserSettingDeleteSection("GeometryRoundTrip");
    int storedW = 0, storedH = 0, storedX = 0, storedY = 0;
    {
        // The inner scope destroys the first window before the second is created, so only the
        // settings and the noted numbers carry over.
        BarredWindow window;
        ASSERT_TRUE(window.CreateResizableModelessWindow(640, 480));
        window.ShowWindow(true);
        window.MoveWindowPixels(120, 90, 1000, 700);
        // Mapping and resizing finish in the event loop, so storing before this wait could save
        // the size from before the move.
        ASSERT_TRUE(RunLoopUntil([&] {
            int w = 0, h = 0;
            window.GetClientSize(w, h);
            return gtk_widget_get_mapped(window.GetGtkWindow()) && w == 1000 && h == 700;
        }));
        // Read back rather than taken as 120, 90, since a window manager may place the window
        // elsewhere; the restored window must match where it really was.
        window.GetWindowPosition(storedX, storedY);
        window.WindowSizeSettingsStore("GeometryRoundTrip");
        char value[kSettingValueBytes];
        // The height stored is 700 - 56 - 30 = 614; the restore has to add the same 86 to reach
        // 700 again.
        ASSERT_TRUE(_LUserSettingGetString("GeometryRoundTrip", "Height", "", value));
        EXPECT_STREQ(value, "614") << "both bars are left out";
        ASSERT_TRUE(_LUserSettingGetString("GeometryRoundTrip", "Width", "", value));
        EXPECT_STREQ(value, "1000");
        storedW = 1000;
        storedH = 700;
    }
    BarredWindow restored;
    ASSERT_TRUE(restored.CreateResizableModelessWindow(300, 200));
    // The stored 1000x700 differs from both the 300x200 this window was created with and the
    // defaults given here, so reaching it shows that the stored values were used. It also lies
    // above the minimum, which therefore does not alter it.
    restored.WindowSizeSettingsRestore("GeometryRoundTrip", 1056, 595, 936, 561, false);
    restored.ShowWindow(true);
    ASSERT_TRUE(RunLoopUntil([&] {
        int w = 0, h = 0;
        restored.GetClientSize(w, h);
        return gtk_widget_get_mapped(restored.GetGtkWindow()) && w == storedW && h == storedH;
    }));
    int x = 0, y = 0;
    // The position can settle later than the size, so it gets a wait of its own.
    ASSERT_TRUE(RunLoopUntil([&] {
        restored.GetWindowPosition(x, y);
        return x == storedX && y == storedY;
    }));
    cairo_surface_t* image = RenderRootView(restored);
    SaveScreenshot(image, "LWindow-resizable-modeless");
    cairo_surface_destroy(image);
}

} // namespace
