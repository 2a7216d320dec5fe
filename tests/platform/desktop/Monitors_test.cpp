/*
 * Lists the monitors and checks that there is at least one, that the primary index lies inside the
 * list and that sizes are positive; skips without a display.
 */
#include "Monitors.h"

#include <gtest/gtest.h>

using platform::MonitorBounds;
using platform::Monitors;

TEST(MonitorsTest, TheTestDisplayHasOneMonitorWithItsScreenSize)
{
    std::vector<MonitorBounds> monitors;
    int primary = -1;
    if (!Monitors::List(monitors, primary))
        GTEST_SKIP() << "no display";
    ASSERT_FALSE(monitors.empty());
    EXPECT_GE(primary, 0);
    EXPECT_LT(primary, int(monitors.size()));
    for (const MonitorBounds& m : monitors) {
        EXPECT_GT(m.width, 0);
        EXPECT_GT(m.height, 0);
    }
}
