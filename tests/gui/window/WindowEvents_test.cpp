// A window's own events as the window manager reports them: hiding,
// minimising and losing or gaining the focus put its bubble tip away and run
// the commands bound to them; the application is active while one of its
// windows has the focus. Pop-up menu choices go the way menu-bar choices go.
// Help opens the help index.
#include "LBubbleTip.h"
#include "LDebugThreadData.h"
#include "LHelpPageHook.h"
#include "LMenu.h"
#include "LWindow.h"
#include "support/PopupTestSupport.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kShown = 201, kHidden = 202, kActivated = 203, kDeactivated = 204, kAppActive = 205,
              kAppInactive = 206;

// Commands and EnableControls calls of every window, in order.
std::vector<std::string> gLog;

class EventWindow : public LWindow {
public:
    explicit EventWindow(const char* name = "window") : name(name) { }
    const char* name;
    std::vector<int> commands;
    int appActivations = 0, appDeactivations = 0;
    void Command(int id, int) override
    {
        commands.push_back(id);
        gLog.push_back(std::string(name) + " " + std::to_string(id));
    }
    void EnableControls() override { gLog.push_back(std::string(name) + " enables"); }
    void EvAppActivate() override { ++appActivations; }
    void EvAppDeactivate() override { ++appDeactivations; }
};

void Drain()
{
    RunLoopUntil([] { return !g_main_context_pending(nullptr); }, 500);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// What the window manager tells a toplevel when it gains or loses the
// focus; without drain, the next report comes in the same batch.
void SendFocus(GtkWidget* window, bool in, bool drain = true)
{
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->focus_change.in = in;
    event->focus_change.send_event = TRUE;
    gtk_widget_send_focus_change(window, event);
    gdk_event_free(event);
    if (drain)
        Drain();
}

// ... and when it is minimised to the task bar or brought back.
void SendMinimised(GtkWidget* window, bool minimised)
{
    GdkEvent* event = gdk_event_new(GDK_WINDOW_STATE);
    event->window_state.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->window_state.changed_mask = GDK_WINDOW_STATE_ICONIFIED;
    event->window_state.new_window_state = minimised ? GDK_WINDOW_STATE_ICONIFIED : GdkWindowState(0);
    gtk_widget_event(window, event);
    gdk_event_free(event);
    Drain();
}

struct WindowEvents : ::testing::Test {
    EventWindow window;
    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_TRUE(window.CreateResizableModelessWindow(300, 200));
        window.bOpen = true;
        window.ShowWindow(true);
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(window.GetRootView()); }));
        Drain();
        // The display may have given the window the focus already.
        SendFocus(window.GetGtkWindow(), false);
        window.commands.clear();
        gLog.clear();
        gwDebugCurrentCommand.store(0); // the main loop with no command running
        gwDebugLastCommand.store(0);
    }
    void ShowTip()
    {
        window._BubbleTipRun(nullptr, "A tip", 100, 100);
        ASSERT_TRUE(window.BubbleTipHasActiveBubble());
    }
};

TEST_F(WindowEvents, HidingMinimisingAndFocusChangesPutTheBubbleTipAway)
{
    GtkWidget* top = window.GetGtkWindow();
    const struct {
        const char* name;
        std::function<void()> happen;
        std::function<void()> undo;
    } cases[] = {
        { "minimised", [&] { SendMinimised(top, true); }, [&] { SendMinimised(top, false); } },
        { "focus lost", [&] { SendFocus(top, true); SendFocus(top, false); }, [] {} },
        { "focus gained", [&] { SendFocus(top, true); }, [&] { SendFocus(top, false); } },
        { "hidden", [&] { window.ShowWindow(false); Drain(); }, [&] { window.ShowWindow(true); Drain(); } },
    };
    for (const auto& c : cases) {
        ShowTip();
        c.happen();
        EXPECT_FALSE(window.BubbleTipHasActiveBubble()) << c.name;
        c.undo();
    }
}

TEST_F(WindowEvents, BoundCommandsRunOnTheirEventsUnderTheCrashMarker)
{
    window.HandleAppEvent(0, platform::FourCC("WNDs"), kShown);
    window.HandleAppEvent(0, platform::FourCC("WNDh"), kHidden);
    window.HandleAppEvent(0, platform::FourCC("WNDa"), kActivated);
    window.HandleAppEvent(0, platform::FourCC("WNDd"), kDeactivated);
    GtkWidget* top = window.GetGtkWindow();
    SendFocus(top, true);
    SendFocus(top, false);
    SendMinimised(top, true);
    SendMinimised(top, false);
    window.ShowWindow(false);
    Drain();
    EXPECT_EQ(window.commands, (std::vector<int> { kActivated, kDeactivated, kHidden, kShown, kHidden }));
    ASSERT_FALSE(window.commands.empty());
    EXPECT_EQ(gwDebugLastCommand.load(), window.commands.back());
    EXPECT_FALSE(window.CheckAndHandleWindowEvent(platform::FourCC("WNDc"))) << "nothing bound";
}

TEST_F(WindowEvents, TheApplicationIsActiveWhileAnyOfItsWindowsHasTheFocus)
{
    window.HandleAppEvent(LWindow::kAppActivated, platform::FourCC("APPa"), kAppActive);
    window.HandleAppEvent(LWindow::kAppDeactivated, platform::FourCC("APPd"), kAppInactive);
    EventWindow other;
    ASSERT_TRUE(other.CreateResizableModelessWindow(200, 100));
    other.ShowWindow(true);
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(other.GetRootView()); }));
    GtkWidget* first = window.GetGtkWindow();
    GtkWidget* second = other.GetGtkWindow();
    // The display may give the new window the focus: let it arrive first.
    RunLoopUntil([&] { return gtk_window_is_active(GTK_WINDOW(second)) != FALSE; }, 1000);
    Drain();
    SendFocus(second, false);
    SendFocus(first, false);
    window.commands.clear();
    const int activationsBefore = window.appActivations;
    const int deactivationsBefore = window.appDeactivations;

    SendFocus(first, true);
    EXPECT_EQ(window.appActivations, activationsBefore + 1);
    // The focus moves to the program's other window: still active.
    SendFocus(first, false, false);
    SendFocus(second, true);
    EXPECT_EQ(window.appActivations, activationsBefore + 1);
    EXPECT_EQ(window.appDeactivations, deactivationsBefore);
    // ... and leaves the program.
    SendFocus(second, false);
    EXPECT_EQ(window.appDeactivations, deactivationsBefore + 1);
    EXPECT_EQ(window.commands, (std::vector<int> { kAppActive, kAppInactive }));
    EXPECT_TRUE(other.commands.empty()) << "a window that did not ask hears nothing";
}

void Choose(GtkWidget* item)
{
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(LWindow::bIsUsingPopupMenu) << "no tip shows while the menu is open";
    ChoosePopUpItem(item);
    Drain();
}

TEST_F(WindowEvents, APopUpChoiceIsDispatchedAsAMenuBarChoice)
{
    Choose(PopUpFromRightClick(window, 77));
    EXPECT_EQ(window.commands, std::vector<int> { 77 });
    EXPECT_EQ(gwDebugLastCommand.load(), 77) << "the crash marker names the choice";
    ASSERT_GE(gLog.size(), 2u);
    EXPECT_EQ(gLog.back(), "window enables") << "buttons and menus follow the choice";
    EXPECT_FALSE(LWindow::bIsUsingPopupMenu);

    // A pane's choice runs in the pane; its window's controls follow.
    EventWindow pane("pane");
    ASSERT_TRUE(pane.CreateEmbeddedWindow(window, 900));
    gLog.clear();
    Choose(PopUpFromRightClick(pane, 78));
    EXPECT_EQ(pane.commands, std::vector<int> { 78 });
    // (The window may enable its controls once more when the focus comes
    // back to it from the menu.)
    const std::vector<std::string> expected { "pane 78", "window enables" };
    ASSERT_GE(gLog.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(gLog.begin(), gLog.begin() + 2), expected);
    EXPECT_EQ(gwDebugLastCommand.load(), 78);
    pane.DestroyEmbeddedWindow();
}

TEST_F(WindowEvents, HelpOpensTheHelpIndex)
{
    static std::vector<std::string> opened;
    opened.clear();
    const LHelpPageOpener previous =
        LWindowSetHelpPageOpener([](const LWindow*, const char* page) { opened.push_back(page); });
    window.SendCommand(kCmdHelp);
    LWindowSetHelpPageOpener(previous);
    EXPECT_EQ(opened, std::vector<std::string> { "index" });
}

} // namespace
