// Commands bound to control events: focus changes, right clicks, and the
// general dispatcher.
#include "../controls/support/ControlTestWindow.h"

namespace {

// Binds commands to focus changes, right clicks and control events of two entry fields, then
// triggers those events and compares the ids that ran. BindingWindow makes the bindings in
// InitDialog, and its Command adds a hook through which a test can act while a command runs. The
// fixture's order matters: InitDialog runs before bOpen is set, then the window is shown, waiting
// events are drained and the log is cleared. The focus tests skip themselves if the display gives
// no focus.
constexpr int kGotFocusA = 41, kLostFocusA = 42, kGotFocusB = 43, kRightClick = 44;

struct BindingWindow : ControlTestWindow {
    GtkWidget* a = nullptr;
    GtkWidget* b = nullptr;
    std::function<void(int)> onCommand;
    void InitDialog() override
    {
        a = gtk_entry_new();
        b = gtk_entry_new();
        LSetControlId(a, 1001);
        LSetControlId(b, 1002);
        LFixedViewPut(GetRootView(), a, 10, 10, 120, 30);
        LFixedViewPut(GetRootView(), b, 10, 50, 120, 30);
        gtk_widget_show(a);
        gtk_widget_show(b);
        // The last argument chooses the direction, false for focus gained and true for focus lost.
        // Field b has no command for losing the focus, so leaving it logs nothing.
        HandleControlFocusChange(1001, kGotFocusA, false);
        HandleControlFocusChange(1001, kLostFocusA, true);
        HandleControlFocusChange(1002, kGotFocusB, false);
        HandleControlRightClick(1002, kRightClick);
        gtk_widget_grab_focus(a); // before the window is open: runs nothing
    }
    void Command(int id, int value) override
    {
        // The base class logs the id before the hook runs, so whatever the hook causes is logged
        // after it.
        ControlTestWindow::Command(id, value);
        if (onCommand)
            onCommand(id);
    }
};

// The input window a control without a window of its own receives the
// pointer on.
GdkWindow* InputWindowOf(GtkWidget* widget)
{
    GdkWindow* parent = gtk_widget_get_window(widget);
    // GDK owns this child list, so it is only read and not freed.
    for (GList* l = gdk_window_peek_children(parent); l != nullptr; l = l->next) {
        gpointer owner = nullptr;
        gdk_window_get_user_data(GDK_WINDOW(l->data), &owner);
        if (owner == widget)
            return GDK_WINDOW(l->data);
    }
    return parent;
}

void SendButtonTo(GtkWidget* widget, GdkEventType type, guint button, guint state = 0)
{
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(InputWindowOf(widget)));
    event->button.button = button;
    event->button.x = 5;
    event->button.y = 5;
    event->button.state = state;
    Deliver(event);
}

struct BindingFixture : ::testing::Test {
    BindingWindow window;
    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_TRUE(window.CreateResizableModelessWindow(200, 120));
        window.InitDialog();
        EXPECT_TRUE(window.commands.empty()) << "no focus command before the window is open";
        window.bOpen = true;
        window.ShowWindow(true);
        // Some displays never make a window active, so being mapped is enough to go on.
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_window_is_active(GTK_WINDOW(window.GetGtkWindow())) ||
                                             gtk_widget_get_mapped(window.b); }));
        Drain();
        // Showing the window can give field a the focus and run its command, which must not count
        // in a test.
        window.commands.clear();
    }
    void Focus(GtkWidget* w)
    {
        window._SetFocus(w);
        Drain();
    }
};

TEST_F(BindingFixture, EachFocusChangeRunsItsBoundCommandOnce)
{
    Focus(window.b);
    Focus(window.a);
    // Moving from a to b runs 42 and then 43, and moving back runs 41 alone.
    const std::vector<int> expected { kLostFocusA, kGotFocusB, kGotFocusA };
    if (window.commands.empty())
        GTEST_SKIP() << "the display gave the window no focus";
    EXPECT_EQ(window.commands, expected);
}

TEST_F(BindingFixture, AFocusCommandThatMovesTheFocusRunsNoSecondCommand)
{
    // The hook moves the focus back while b's command is still running. If that move were served
    // as well, kGotFocusA would follow in the log.
    window.onCommand = [&](int id) {
        if (id == kGotFocusB)
            gtk_widget_grab_focus(window.a);
    };
    Focus(window.b);
    if (window.commands.empty())
        GTEST_SKIP() << "the display gave the window no focus";
    EXPECT_EQ(window.commands, (std::vector<int> { kLostFocusA, kGotFocusB }));
    EXPECT_TRUE(gtk_widget_has_focus(window.a)) << "the command's own move ran nothing";
}

TEST_F(BindingFixture, ARightClickRunsItsCommandOnceAndOpensNoMenu)
{
    int menus = 0;
    // GtkEntry emits populate-popup when it builds its context menu, so the counter shows whether
    // one was about to open.
    g_signal_connect(window.b, "populate-popup", G_CALLBACK(+[](GtkEntry*, GtkWidget*, gpointer n) {
                         ++*static_cast<int*>(n);
                     }),
                     &menus);
    SendButtonTo(window.b, GDK_BUTTON_PRESS, 3);
    SendButtonTo(window.b, GDK_BUTTON_RELEASE, 3);
    Drain();
    EXPECT_EQ(window.commands, std::vector<int> { kRightClick });
    EXPECT_EQ(menus, 0);
    window.commands.clear();
    gboolean handled = FALSE;
    // GTK emits popup-menu for the keyboard's menu key, so no button event is involved.
    g_signal_emit_by_name(window.b, "popup-menu", &handled);
    EXPECT_EQ(window.commands, std::vector<int> { kRightClick }) << "the menu key";
    window.commands.clear();
    SendButtonTo(window.b, GDK_BUTTON_PRESS, 1, GDK_SUPER_MASK);
    // This is checked before the release is sent, so the command must come from the press.
    EXPECT_EQ(window.commands, std::vector<int> { kRightClick }) << "Super-click";
    SendButtonTo(window.b, GDK_BUTTON_RELEASE, 1, GDK_SUPER_MASK);
    EXPECT_EQ(menus, 0);
}

TEST_F(BindingFixture, TheDispatcherRunsBoundTagsAndRefusesUnboundOnes)
{
    // The binding is for the pair of tag and control: another tag on the same field and a null
    // control are both refused, so 77 runs once.
    window.HandleControlEvent(platform::FourCC("Edit"), 1001, 77);
    EXPECT_TRUE(LWindow::CheckAndHandleControlEvent(platform::FourCC("Edit"), window.a));
    EXPECT_FALSE(LWindow::CheckAndHandleControlEvent(platform::FourCC("LVdc"), window.a));
    EXPECT_FALSE(LWindow::CheckAndHandleControlEvent(platform::FourCC("Edit"), nullptr));
    EXPECT_EQ(window.commands, std::vector<int> { 77 });
}

} // namespace
