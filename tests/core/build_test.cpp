#include <gtest/gtest.h>

// The test harness itself: sanitizers are active in the test build.
TEST(TestHarness, RunsUnderCTest)
{
    EXPECT_TRUE(true);
}
