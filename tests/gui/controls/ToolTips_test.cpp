// Tool tips and hyperlinks: the key suffix from the key table, the bubble tip
// that paint controls show under the pointer, and links that open their
// target or run their id.
#include "LKey.h"
#include "LPaintControl.h"
#include "support/ControlTestWindow.h"

#include "LBubbleTip.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Canvas : public LPaintControl {
public:
    void Paint(LPaintContext&) override { }
};

std::string KeyText(LKey key)
{
    char description[LKey::kDescriptionBytes];
    key.GetDescription(description);
    return description;
}

class ToolTips : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        ASSERT_TRUE(window.CreateResizableModelessWindow(400, 300));
    }
    void Show(GtkWidget* widget)
    {
        ASSERT_TRUE(ShowAndWait(window, widget));
    }
    // Puts the pointer at (x, y) of widget and waits until the server has it.
    void WarpPointerInto(GtkWidget* widget, int x, int y, int& screenX, int& screenY)
    {
        GtkWidget* top = gtk_widget_get_toplevel(widget);
        int wx = 0, wy = 0, ox = 0, oy = 0;
        gtk_widget_translate_coordinates(widget, top, x, y, &wx, &wy);
        gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
        screenX = ox + wx;
        screenY = oy + wy;
        gdk_device_warp(Pointer(), gdk_screen_get_default(), screenX, screenY);
        gdk_display_sync(gdk_display_get_default());
    }

    void SaveShot(const char* name)
    {
        window.ShowWindow(true);
        ASSERT_TRUE(RunLoopUntil([this] { return gtk_widget_get_mapped(window.GetRootView()); }));
        Drain();
        cairo_surface_t* picture = RenderRootView(window);
        SaveScreenshot(picture, name);
        cairo_surface_destroy(picture);
    }

    ControlTestWindow window;
};

TEST_F(ToolTips, KeySuffixComesFromTheFirstMatchingEntryOnly)
{
    GtkWidget* button = window._AddButton(31, "Play", LButtonFlags(), 10, 10, 80, 20);
    const LKeyToCommandMap keys[] = {
        { LKey::Char(u'A', LKey::kModCtrl), 7 },
        { LKey::Char(u'P', LKey::kModCtrl), 31 },
        { LKey::Char(u'Q', LKey::kModShift), 31 },
    };
    struct Case {
        const char* name;
        int keyCount;
        std::string expected;
    } cases[] = {
        { "a command twice in the table shows the first key", 3, "Play (" + KeyText(keys[1].key) + ")" },
        { "a count of 0 is not searched", 0, "Play" },
        { "the count limits the search", 1, "Play" },
    };
    for (const Case& c : cases) {
        window.AddTool(button, "Play", nullptr, keys, c.keyCount);
        EXPECT_EQ(LWindow::GetToolText(button), c.expected) << c.name;
    }
    window.RemoveTool(button);
    EXPECT_STREQ(LWindow::GetToolText(button), "");
    EXPECT_FALSE(gtk_widget_get_has_tooltip(button));
    EXPECT_FALSE(window.ShowTool(button)) << "a control without tip has nothing to show";
}

TEST_F(ToolTips, HotRectangleIsKeptOnlyForControlsWithATip)
{
    GtkWidget* button = window._AddButton(32, "Cue", LButtonFlags(), 10, 10, 80, 20);
    window.UpdateToolRect(button, { 0, 0, 10, 10 });
    EXPECT_FALSE(gtk_widget_get_has_tooltip(button)) << "no tip: nothing changes";
    window.AddTool(button, "Cue", nullptr, nullptr, 0);
    window.UpdateToolRect(button, { 0, 0, 10, 10 });
    EXPECT_TRUE(window.ShowTool(button));
}

TEST_F(ToolTips, PaintControlUnderThePointerShowsTheBubbleTipBelowIt)
{
    GtkWidget* view = window._AddPaintControl(40, 50, 50, 200, 100, LPaintControlFlags());
    Canvas canvas;
    ASSERT_TRUE(canvas.Init(window, 40));
    Show(view);
    int sx = 0, sy = 0;
    WarpPointerInto(view, 60, 40, sx, sy);
    window.AddTool(view, "Gain 3 dB", nullptr, nullptr, 0);
    ASSERT_TRUE(window.BubbleTipHasActiveBubble());
    LBubbleTip& tip = window.GetBubbleTip();
    EXPECT_EQ(tip.GetX(), sx);
    EXPECT_EQ(tip.GetY(), sy + LWindow::kToolTipBelowPointerPixels);
    EXPECT_STREQ(tip.GetText(), "Gain 3 dB");
    EXPECT_STREQ(LWindow::GetToolText(view), "") << "no help tag while the bubble shows";
    EXPECT_FALSE(gtk_widget_get_has_tooltip(view));
    EXPECT_FALSE(gtk_widget_has_focus(tip.GetPopup())) << "the tip never takes the focus";
    EXPECT_FALSE(gtk_window_get_accept_focus(GTK_WINDOW(tip.GetPopup())));

    // The pointer elsewhere: the whole control gets the toolkit's tip.
    WarpPointerInto(view, 300, 300, sx, sy);
    window.AddTool(view, "Gain 3 dB", nullptr, nullptr, 0);
    EXPECT_STREQ(LWindow::GetToolText(view), "Gain 3 dB");
    EXPECT_TRUE(gtk_widget_get_has_tooltip(view));
    window.RemoveTool(view);
    EXPECT_FALSE(window.BubbleTipHasActiveBubble()) << "removing a paint control's tip hides the bubble";
    canvas.DestroyPaintControl();
}

TEST_F(ToolTips, ButtonDownOnAPaintControlHidesTheBubbleTip)
{
    GtkWidget* area = AddArea(window, 41, 20, 20, 200, 100);
    Canvas canvas;
    ASSERT_TRUE(canvas.Init(window, 41));
    Show(area);
    window._BubbleTipRun(nullptr, "Drag to scratch", 100, 100);
    ASSERT_TRUE(window.BubbleTipHasActiveBubble());
    SendCrossing(area, GDK_ENTER_NOTIFY, 10, 10);
    SendMotion(area, 10, 10);
    ASSERT_TRUE(window.BubbleTipHasActiveBubble()) << "moving in keeps the tip";
    SendButton(area, GDK_BUTTON_PRESS, 1, 10, 10);
    SendButton(area, GDK_BUTTON_RELEASE, 1, 10, 10);
    EXPECT_FALSE(window.BubbleTipHasActiveBubble());
    canvas.DestroyPaintControl();
}

// The number of handlers the link's click signal has (ours carry no data).
unsigned LinkHandlers(GtkWidget* link)
{
    const guint signal = g_signal_lookup("activate-link", GTK_TYPE_LABEL);
    const unsigned n = g_signal_handlers_block_matched(link, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA), signal, 0, nullptr, nullptr, nullptr);
    g_signal_handlers_unblock_matched(link, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA), signal, 0, nullptr, nullptr, nullptr);
    return n;
}

gboolean ClickLink(GtkWidget* link)
{
    gboolean handled = FALSE;
    g_signal_emit_by_name(link, "activate-link", "vorn:link", &handled);
    return handled;
}

TEST_F(ToolTips, LinkInitialisedTwiceHasOneHandlerAndTheLaterTarget)
{
    GtkWidget* link = window.AddHyperLink(50, "Help", 10, 10, 100);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(LinkHandlers(link), 0u) << "a link without target is only styled";
    window.HLInit(50, "https://example.org/a");
    window.HLInit(50, "https://example.org/b");
    EXPECT_EQ(LinkHandlers(link), 1u);
    EXPECT_STREQ(LWindow::HLGetTarget(link), "https://example.org/b");
    EXPECT_STREQ(LWindow::GetToolText(link), "https://example.org/b") << "the target is the link's tip";
    SaveShot("ToolTips-link");
}

TEST_F(ToolTips, LinkWithoutTargetRunsItsIdUnlessDisabled)
{
    GtkWidget* link = window.AddHyperLink(51, "Open the library", 10, 40, 160);
    window._HLInit(link, nullptr);
    GtkWidget* unnamed = window.AddHyperLink(-1, "Nothing", 10, 70, 160);
    window._HLInit(unnamed, nullptr);
    struct Case {
        const char* name;
        GtkWidget* link;
        bool enabled;
        std::vector<int> commands;
    } cases[] = {
        { "an enabled link with id 51 runs 51", link, true, { 51 } },
        { "a disabled link ignores the click", link, false, {} },
        { "a link with id -1 does nothing", unnamed, true, {} },
    };
    for (const Case& c : cases) {
        window.commands.clear();
        gtk_widget_set_sensitive(c.link, c.enabled);
        EXPECT_TRUE(ClickLink(c.link)) << c.name << ": the placeholder address is never opened";
        EXPECT_EQ(window.commands, c.commands) << c.name;
    }
}

TEST_F(ToolTips, LongTargetIsCutOnACharacter)
{
    // 9 bytes and 97 three-byte characters: 300 bytes.
    std::string target = "http://x/";
    while (target.size() < 300)
        target += "\xE2\x82\xAC"; // U+20AC
    ASSERT_EQ(target.size(), 300u);
    GtkWidget* link = window.AddHyperLink(52, "Euro", target.c_str(), 10, 100, 100);
    const std::string stored = LWindow::HLGetTarget(link);
    EXPECT_EQ(stored.size(), 258u) << "259 bytes would split a character";
    EXPECT_TRUE(g_utf8_validate(stored.c_str(), -1, nullptr));
    EXPECT_EQ(target.compare(0, stored.size(), stored), 0);
    EXPECT_EQ(std::string(LWindow::GetToolText(link)), stored);
}

} // namespace
