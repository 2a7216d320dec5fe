/*
 * Checks the monitor arithmetic on a made-up pair of monitors, then the same questions on the
 * display the test runs on. The arithmetic functions take the monitor list as an argument and so
 * need no display; the last test is skipped without one.
 */
#include "LScreen.h"

#include "GtkLeakSuppressions.h"

#include <gtest/gtest.h>

namespace {

// Two 1920 x 1080 monitors side by side, the second to the right.
const std::vector<LRectangle> kTwoMonitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};

} // namespace

TEST(ScreenArithmeticTest, MonitorsTouchedByARectangle)
{
    struct Case {
        LRectangle rectangle;
        std::vector<int> monitors;
    };
    const Case cases[] = {
        {{100, 100, 900, 300}, {0}},
        {{2000, 100, 2800, 300}, {1}},    // 800 x 200 wholly on the second
        {{1800, 100, 2200, 300}, {0, 1}}, // spans both
        {{1920, 0, 1921, 1}, {1}},        // the right edge is exclusive
        {{-500, -500, -1, -1}, {}},        // off every monitor
        {{100, 100, 100, 300}, {}},        // empty
    };
    for (const Case& c : cases) {
        int out[LScreen::kMaxMonitors] = {};
        int found = LScreen::MonitorsTouching(kTwoMonitors, c.rectangle, out, LScreen::kMaxMonitors);
        EXPECT_EQ(std::vector<int>(out, out + found), c.monitors) << c.rectangle.left << "," << c.rectangle.top;
    }
    int one[1];
    // The rectangle touches both monitors, but the count returned stops at the room given.
    EXPECT_EQ(LScreen::MonitorsTouching(kTwoMonitors, {1800, 100, 2200, 300}, one, 1), 1);
}

TEST(ScreenArithmeticTest, TheMonitorHoldingMostOfAWindowAndMonitorBounds)
{
    // Of 600 columns 120 lie on the first monitor and 480 on the second, so the answer is 1.
    EXPECT_EQ(LScreen::MonitorMostlyContaining(kTwoMonitors, {1800, 100, 2400, 500}), 1);
    EXPECT_EQ(LScreen::MonitorMostlyContaining(kTwoMonitors, {1000, 100, 2000, 500}), 0);
    // A window that touches no monitor is given to monitor 0.
    EXPECT_EQ(LScreen::MonitorMostlyContaining(kTwoMonitors, {-900, 0, -100, 100}), 0);
    EXPECT_EQ(LScreen::MonitorBounds(kTwoMonitors, 1), (LRectangle{1920, 0, 3840, 1080}));
    // An index outside the list gives an empty rectangle.
    EXPECT_EQ(LScreen::MonitorBounds(kTwoMonitors, 5), LRectangle{});
    EXPECT_EQ(LScreen::MonitorBounds(kTwoMonitors, -1), LRectangle{});
}

TEST(ScreenTest, TheTestDisplayIsOnePrimaryMonitor)
{
    int width = 0, height = 0;
    LScreen::GetPrimaryMonitorProperties(width, height);
    if (width == 0)
        GTEST_SKIP() << "no display";
    LRectangle bounds;
    LScreen::GetMonitorProperties(0, bounds);
    EXPECT_EQ(bounds.Width(), width);
    EXPECT_EQ(bounds.Height(), height);
    // bounds still holds monitor 0 here, so this also shows that an unknown monitor clears it.
    LScreen::GetMonitorProperties(5, bounds);
    EXPECT_EQ(bounds, LRectangle{});
    int out[2];
    EXPECT_EQ(LScreen::GetAllMonitorsContaining({10, 10, 810, 210}, out, 2), 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(LScreen::GetMonitorThatMostlyContainsWindow({10, 10, 810, 210}), 0);
}
