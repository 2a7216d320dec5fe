/*
 * Points the session bus address at a missing socket and expects ShowItem to report failure.
 */
#include "FileManager.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(FileManagerTest, WithoutASessionBusShowingFailsWithoutStartingOne)
{
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorn-test-bus", 1);
    EXPECT_FALSE(platform::FileManager::ShowItem("file:///tmp"));
}
