// The mouse handler: entering by a click, double and triple clicks, the
// Super-click as a right click, dropped and repaired buttons, hover, the
// wheel, and handlers leaving during a dispatch.
#include "LEmbeddedWindow.h"
#include "LKey.h"
#include "LMouseCapture.h"
#include "support/ControlTestWindow.h"

#include <string>

namespace {

// Records every call as text.
class RecordingHandler : public LMouseHandler {
public:
    std::vector<std::string> calls;
    // Runs inside EvLButtonDown after the call is recorded, so a test can change the handlers in
    // the middle of a dispatch.
    std::function<void()> onLeftDown;
    void Add(const std::string& s) { calls.push_back(s); }
    void EvMouseIn() override { Add("in"); }
    void EvMouseOut() override { Add("out"); }
    void EvLButtonDown(int x, int y) override
    {
        Add("ldown " + std::to_string(x) + "," + std::to_string(y));
        if (onLeftDown)
            onLeftDown();
    }
    void EvDoubleClick(int, int) override { Add("double"); }
    void EvLButtonUp(int x, int y) override { Add("lup " + std::to_string(x) + "," + std::to_string(y)); }
    void EvRButtonDown(int, int) override { Add("rdown"); }
    void EvRButtonUp(int, int) override { Add("rup"); }
    void EvMouseMove(int x, int y) override { Add("move " + std::to_string(x) + "," + std::to_string(y)); }
    void EvMouseHover(int, int) override { Add("hover"); }
    void EvMouseWheel(int, int, int delta) override { Add("wheel " + std::to_string(delta)); }
    void EvMouseHWheel(int, int, int delta) override { Add("hwheel " + std::to_string(delta)); }
};

using Calls = std::vector<std::string>;

struct MouseFixture : ::testing::Test {
    ControlTestWindow window;
    GtkWidget* area = nullptr;
    RecordingHandler handler;

    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_TRUE(window.CreateResizableModelessWindow(200, 120));
        area = AddArea(window, 7, 20, 30, 100, 50);
        gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                        GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
        // The handler is bound to the whole window, not to the area, so it reports window
        // coordinates: the area's 5, 5 arrives as 25, 35.
        ASSERT_TRUE(handler.MouseHandlerInit(window));
        ASSERT_TRUE(ShowAndWait(window, area));
    }
    // Brings the pointer in and forgets the calls that causes. Tests of buttons need this first,
    // because a press with the pointer not yet in is reported as an entry and a move, not as a
    // down.
    void MoveIn()
    {
        SendMotion(area, 1, 1);
        handler.calls.clear();
    }
    // A press GDK follows with its 2-press, as the display would queue them.
    void QueueDoubleClickPress()
    {
        // Both events are queued before Drain runs, so the 2-press is already waiting when the
        // press is served.
        for (GdkEventType type : { GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS }) {
            GdkEvent* event = gdk_event_new(type);
            // gdk_event_free releases the event's window, so the event needs a reference of its
            // own.
            event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area)));
            event->button.button = 1;
            event->button.x = 5;
            event->button.y = 5;
            gdk_event_set_device(event, Pointer());
            gdk_event_put(event);
            // gdk_event_put queues a copy, so this one is still ours to free.
            gdk_event_free(event);
        }
        Drain();
    }
};

TEST_F(MouseFixture, AClickBeforeAnyMoveOnlyBringsThePointerIn)
{
    SendButton(area, GDK_BUTTON_PRESS, 1, 5, 6);
    EXPECT_EQ(handler.calls, (Calls { "in", "move 25,36" }));
}

TEST_F(MouseFixture, TheSecondPressOfADoubleClickIsTheDoubleClickAndTheThirdAPlainDown)
{
    MoveIn();
    SendButton(area, GDK_BUTTON_PRESS, 1, 5, 5);
    SendButton(area, GDK_BUTTON_RELEASE, 1, 5, 5);
    QueueDoubleClickPress();
    SendButton(area, GDK_BUTTON_RELEASE, 1, 5, 5);
    SendButton(area, GDK_BUTTON_PRESS, 1, 5, 5);
    // The 3-press adds no call: the plain press before it has already given the third down.
    SendButton(area, GDK_3BUTTON_PRESS, 1, 5, 5);
    EXPECT_EQ(handler.calls, (Calls { "ldown 25,35", "lup 25,35", "double", "lup 25,35", "ldown 25,35" }));
}

TEST_F(MouseFixture, SuperClickIsARightClickAndSuperShiftClickALeftOne)
{
    MoveIn();
    SendButton(area, GDK_BUTTON_PRESS, 1, 5, 5, GDK_SUPER_MASK);
    SendButton(area, GDK_BUTTON_RELEASE, 1, 5, 5, GDK_SUPER_MASK);
    EXPECT_EQ(handler.calls, (Calls { "rdown", "rup" }));
    handler.calls.clear();
    SendButton(area, GDK_BUTTON_PRESS, 1, 5, 5, GDK_SUPER_MASK | GDK_SHIFT_MASK);
    SendButton(area, GDK_BUTTON_RELEASE, 1, 5, 5, GDK_SUPER_MASK | GDK_SHIFT_MASK);
    EXPECT_EQ(handler.calls, (Calls { "ldown 25,35", "lup 25,35" }));
}

TEST_F(MouseFixture, ASecondDownWithoutAnUpIsDroppedAndALostUpIsRepairedOnTheNextMove)
{
    MoveIn();
    SendButton(area, GDK_BUTTON_PRESS, 1, 5, 5);
    SendButton(area, GDK_BUTTON_PRESS, 1, 6, 6);
    EXPECT_EQ(handler.calls, (Calls { "ldown 25,35" }));
    handler.calls.clear();
    // The motion's state has no button 1 in it, which shows the release went missing. The up is
    // made up at the motion's own point, 7 + 20 and 8 + 30, and comes before the move.
    SendMotion(area, 7, 8); // the button is up: its release was lost
    EXPECT_EQ(handler.calls, (Calls { "lup 27,38", "move 27,38" }));
}

TEST_F(MouseFixture, OneRestGivesOneHoverAndADragGivesNone)
{
    MoveIn();
    // The motion in MoveIn armed the hover and its calls were cleared, so the first call to appear
    // here must come from the rest.
    ASSERT_TRUE(RunLoopUntil([&] { return !handler.calls.empty(); }));
    EXPECT_EQ(handler.calls, (Calls { "hover" }));
    EXPECT_FALSE(handler.IsHoverPending()) << "re-armed only by the next move";
    SendMotion(area, 3, 3, GDK_BUTTON1_MASK);
    EXPECT_FALSE(handler.IsHoverPending()) << "no hover while dragging";
}

// The same event reaching the handlers twice within one dispatch (a grab's
// two paths) is one move; an event alike in time and place (the toolkit
// puts a new event where a freed one was, and two moves to one place within
// a millisecond carry the same time) is a move of its own once the loop has
// turned.
TEST_F(MouseFixture, AnEventAlikeInTimeAndPlaceIsANewMoveOnceTheLoopHasTurned)
{
    MoveIn();
    // Sets up the grab under which one event can reach the handlers by two paths.
    gtk_grab_add(area);
    GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
    event->motion.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area)));
    event->motion.x = 9;
    event->motion.y = 9;
    event->motion.time = 1234;
    gdk_event_set_device(event, Pointer());
    GtkWidget* top = gtk_widget_get_toplevel(area);
    // Picks out the moves, since other calls, such as a hover, may be recorded while the loop
    // runs.
    auto moves = [&] {
        Calls only;
        for (const std::string& call : handler.calls)
            if (call.rfind("move", 0) == 0)
                only.push_back(call);
        return only;
    };
    LMouseHandler::DispatchEvent(top, event);
    // The same event again with no turn of the loop in between: it is not counted a second time.
    LMouseHandler::DispatchEvent(top, event);
    EXPECT_EQ(moves(), (Calls { "move 29,39" }));
    // Turns the loop, after which the unchanged event, same address, time and place, counts as a
    // new move.
    Drain();
    LMouseHandler::DispatchEvent(top, event);
    EXPECT_EQ(moves(), (Calls { "move 29,39", "move 29,39" }));
    gtk_grab_remove(area);
    gdk_event_free(event);
}

TEST_F(MouseFixture, WheelEventsAreDeliveredOnceEachInStepsOf120)
{
    MoveIn();
    // One notch is 120, up and right positive. Alt makes it ten times as large, and Shift turns a
    // sideways notch into a vertical one, left becoming up. A smooth delta of 1.0 is one line
    // down, so its sign is reversed: -120.
    struct Case {
        GdkScrollDirection direction;
        guint state;
        double dx, dy;
        const char* expected;
    } cases[] = {
        { GDK_SCROLL_UP, 0, 0, 0, "wheel 120" },
        { GDK_SCROLL_UP, 0, 0, 0, "wheel 120" }, // the second one counts too
        { GDK_SCROLL_DOWN, 0, 0, 0, "wheel -120" },
        { GDK_SCROLL_UP, GDK_MOD1_MASK, 0, 0, "wheel 1200" },
        { GDK_SCROLL_LEFT, 0, 0, 0, "hwheel -120" },
        { GDK_SCROLL_RIGHT, 0, 0, 0, "hwheel 120" },
        { GDK_SCROLL_LEFT, GDK_SHIFT_MASK, 0, 0, "wheel 120" },
        { GDK_SCROLL_SMOOTH, 0, 0, 1.0, "wheel -120" },
    };
    for (const Case& c : cases) {
        handler.calls.clear();
        SendScroll(area, c.direction, c.state, c.dx, c.dy);
        EXPECT_EQ(handler.calls, Calls { c.expected }) << c.expected;
    }
    handler.calls.clear();
    SendScroll(area, GDK_SCROLL_SMOOTH, 0, 0, 0.5);
    EXPECT_TRUE(handler.calls.empty()) << "half a line waits for its other half";
    // The fractions add up across events: 0.5 + 0.5 makes one whole line and a single step of
    // -120.
    SendScroll(area, GDK_SCROLL_SMOOTH, 0, 0, 0.5);
    EXPECT_EQ(handler.calls, Calls { "wheel -120" });
}

TEST_F(MouseFixture, AHandlerRemovedInItsOwnCallbackLeavesTheOthersServed)
{
    RecordingHandler second;
    ASSERT_TRUE(second.MouseHandlerInit(window));
    MoveIn();
    // MoveIn clears only the fixture's handler, so the second one's entry calls are cleared by
    // hand.
    second.calls.clear();
    // The first handler unbinds itself while the press is still being handed out; the second must
    // get that press all the same.
    handler.onLeftDown = [&] { handler.MouseHandlerDestroy(); };
    SendButton(area, GDK_BUTTON_PRESS, 1, 5, 5);
    EXPECT_EQ(second.calls, (Calls { "ldown 25,35" }));
    SendButton(area, GDK_BUTTON_RELEASE, 1, 5, 5);
    EXPECT_EQ(handler.calls, (Calls { "ldown 25,35" })) << "nothing after it left";
    // The down and the up: the second handler is still served after the first has gone.
    EXPECT_EQ(second.calls.size(), 2u);
}

} // namespace

TEST_F(MouseFixture, AButtonDownTakesTheKeyboardFocusFromTheFocusedControl)
{
    GtkWidget* other = AddArea(window, 8, 130, 30, 40, 40);
    gtk_widget_set_can_focus(other, TRUE);
    gtk_widget_show(other);
    GtkWindow* top = GTK_WINDOW(gtk_widget_get_toplevel(area));
    // Runs for the left and the right button, each time starting with the focus on the other
    // control.
    for (guint button : { 1u, 3u }) {
        SCOPED_TRACE(button);
        gtk_widget_grab_focus(other);
        ASSERT_EQ(gtk_window_get_focus(top), other);
        // Without the pointer inside, the first press would only bring it in.
        MoveIn();
        SendButton(area, GDK_BUTTON_PRESS, button, 5, 5);
        EXPECT_EQ(gtk_window_get_focus(top), nullptr);
        // Lets the button go so that the next round does not start with one held.
        SendButton(area, GDK_BUTTON_RELEASE, button, 5, 5);
    }
}

// A pane (no window of its own) placed in a host: its background's events
// reach the pane's handler in pane coordinates, with the click's modifiers.
class RecordingPane : public LEmbeddedWindow {
public:
    RecordingPane() : LEmbeddedWindow(false, false) { }
    void LayoutControls(int, int, int, int) override { }
};

TEST(MouseHandlerPane, APanesBackgroundGetsItsOwnClicksInItsCoordinates)
{
    REQUIRE_GUI();
    ControlTestWindow host;
    ASSERT_TRUE(host.CreateResizableModelessWindow(300, 200));
    RecordingPane pane;
    ASSERT_TRUE(pane.Init(host));
    pane.MovePixels(50, 40, 120, 80);
    struct Modifiers : RecordingHandler {
        uint32_t last = 0;
        void EvLButtonDown(int x, int y) override
        {
            // Read during the callback, while the click that carries the modifiers is being
            // handled.
            last = GetClickModifiers();
            RecordingHandler::EvLButtonDown(x, y);
        }
    } handler;
    // Bound to the pane, so points are counted from the pane's corner and not from the host's.
    ASSERT_TRUE(handler.MouseHandlerInit(pane));
    host.ShowWindow(true);
    // Waits until the pane is on screen at its new width; before that, the points below might not
    // fall on it.
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(pane.GetRootView()) &&
                                          gtk_widget_get_allocated_width(pane.GetRootView()) == 120; }));
    // Events on the host's window, in its coordinates (the pane sits at 50, 40).
    GtkWidget* root = host.GetRootView();
    GtkAllocation a {};
    gtk_widget_get_allocation(root, &a);
    // The root view's own offset is added because the events are in the window's coordinates. For
    // the pane this is 60 - 50 = 10 and 50 - 40 = 10.
    SendMotion(root, a.x + 60, a.y + 50);
    SendButton(root, GDK_BUTTON_PRESS, 1, a.x + 60, a.y + 50, GDK_SHIFT_MASK);
    // GDK gives the state as it was just before an event, so a release still has its own button in
    // the mask.
    SendButton(root, GDK_BUTTON_RELEASE, 1, a.x + 60, a.y + 50, GDK_SHIFT_MASK | GDK_BUTTON1_MASK);
    EXPECT_EQ(handler.calls, (Calls { "in", "move 10,10", "ldown 10,10", "lup 10,10" }));
    EXPECT_EQ(handler.last, LKey::kModShift);
    handler.calls.clear();
    // Beside the pane: none of its business.
    SendButton(root, GDK_BUTTON_PRESS, 1, a.x + 10, a.y + 10);
    SendButton(root, GDK_BUTTON_RELEASE, 1, a.x + 10, a.y + 10, GDK_BUTTON1_MASK);
    EXPECT_TRUE(handler.calls.empty());
    // A hidden pane hears nothing.
    pane.ShowWindow(false);
    // The same point that reached the handler before, now with the pane hidden.
    SendButton(root, GDK_BUTTON_PRESS, 1, a.x + 60, a.y + 50);
    EXPECT_TRUE(handler.calls.empty());
    // Unbinds the handler while the pane and the host still exist.
    handler.MouseHandlerDestroy();
}
