// A critical or warning that the toolkit prints fails the test program that
// caused it, so that a window fault seen only on stderr cannot pass.

#include "FreshTestProcess.h"

#include <gtest/gtest.h>

#include <glib.h>

TEST(ToolkitComplaints, DISABLED_CriticalInACase)
{
    g_log("Gtk", G_LOG_LEVEL_CRITICAL, "gtk_widget_set_size_request: assertion 'width >= -1' failed");
}

TEST(ToolkitComplaints, DISABLED_WarningInACase)
{
    g_log("Gtk", G_LOG_LEVEL_WARNING, "Negative content width -3 (allocation 1, extents 2x2) while allocating gadget");
}

TEST(ToolkitComplaints, DISABLED_MessageInACase)
{
    g_log("Gtk", G_LOG_LEVEL_MESSAGE, "an ordinary remark");
}

TEST(ToolkitComplaints, CriticalsAndWarningsFailTheProgramMessagesDoNot)
{
    const struct {
        const char* test;
        bool fails;
    } cases[] = {
        { "ToolkitComplaints.DISABLED_CriticalInACase", true },
        { "ToolkitComplaints.DISABLED_WarningInACase", true },
        { "ToolkitComplaints.DISABLED_MessageInACase", false },
    };
    for (const auto& c : cases) {
        const int status = RunFreshTestProcess(c.test);
        ASSERT_GE(status, 0) << c.test;
        EXPECT_EQ(status != 0, c.fails) << c.test;
    }
}
