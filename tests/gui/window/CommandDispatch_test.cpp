// Commands on their way to a window: ids spelt in digits, the platform's
// lower-case codes, menu commands and panes, EnableControls after a command,
// the crash marker around nested commands, and the queue pump's re-entry.
#include "LDebugThreadData.h"
#include "LWindow.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sends commands and input to real windows and records what arrives, in which order and with which
// side effects. RecordingWindow logs the ids given to Command, while ApplicationRecorder logs
// those handed to the application handler, so a test can tell a command taken from one passed on.
// The onCommand hook runs inside Command, which lets a test send a nested command or pump the
// queue while another is still being handled. The crash marker lives in global variables, so its
// test sets them to a known value first. The input test queues synthetic GTK events and compares
// the order in which different pumps release them.
class RecordingWindow : public LWindow {
public:
    std::vector<int> commands;
    int enableControlsCalls = 0;
    std::function<void(int)> onCommand;

    // The id is logged before the hook runs, so a nested command stands after the one that sent
    // it. The call is not forwarded to LWindow::Command.
    void Command(int id, int) override
    {
        commands.push_back(id);
        if (onCommand)
            onCommand(id);
    }
    void EnableControls() override { ++enableControlsCalls; }
};

// What the application handler saw of the commands no window took.
struct ApplicationRecorder {
    std::vector<int> passedOn;
    ApplicationRecorder()
    {
        // The handler is global and holds this object's address, so the recorder must stay in
        // place for as long as it is installed.
        LWindow::SetApplicationCommandHandler([this](LCommandRecord& record) {
            passedOn.push_back(record.id);
            return true;
        });
    }
    // Without this the handler would go on writing to a destroyed vector. It sets no handler
    // rather than the previous one, so two recorders must not overlap.
    ~ApplicationRecorder() { LWindow::SetApplicationCommandHandler(nullptr); }
};

TEST(CommandDispatch, CommandIdsReachTheWindowOrArePassedOnAsTheTableSays)
{
    REQUIRE_GUI();
    struct Case {
        const char* name;
        int32_t id;
        uint32_t attributes;
        int reachesCommandAs; // 0: Command is not called
        bool passedOn;
    } cases[] = {
        { "'1234' is the number it spells", LCommandCode("1234"), 0, 1234, false },
        { "'0042' is 42", LCommandCode("0042"), 0, 42, false },
        { "'12a4' stays a code, and a lower-case one", LCommandCode("12a4"), 0, 0, true },
        { "'quit' from a menu is taken", LCommandCode("quit"), kCommandFromMenu, LCommandCode("quit"), false },
        { "'copy' from a menu is taken", LCommandCode("copy"), kCommandFromMenu, LCommandCode("copy"), false },
        { "'abcd' from a menu is passed on", LCommandCode("abcd"), kCommandFromMenu, 0, true },
        { "'Abcd' is the application's own code", LCommandCode("Abcd"), kCommandFromMenu, LCommandCode("Abcd"), false },
        { "a menu command meant for a window is passed on", 17, kCommandFromMenu | kCommandFromWindow, 0, true },
        { "a plain id", 17, 0, 17, false },
    };
    // A fresh recorder and window for each case keep one case's log out of the next.
    for (const Case& c : cases) {
        ApplicationRecorder app;
        RecordingWindow window;
        ASSERT_TRUE(window.CreateResizableModelessWindow(100, 100));
        LCommandRecord record;
        record.id = c.id;
        record.attributes = c.attributes;
        EXPECT_TRUE(window.DeliverCommand(record)) << c.name;
        // Comparing the whole vector also proves that Command ran exactly once.
        if (c.reachesCommandAs != 0)
            EXPECT_EQ(window.commands, std::vector<int>{ c.reachesCommandAs }) << c.name;
        else
            EXPECT_TRUE(window.commands.empty()) << c.name;
        EXPECT_EQ(app.passedOn.size(), c.passedOn ? 1u : 0u) << c.name;
        // The size check above does not end the test, so the empty check keeps the index valid
        // after a failure.
        if (c.passedOn && !app.passedOn.empty()) {
            EXPECT_EQ(app.passedOn[0], c.id) << c.name << ": passed on unconverted";
        }
    }
}

TEST(CommandDispatch, MenuCommandSentToAPaneGoesToItsHost)
{
    REQUIRE_GUI();
    ApplicationRecorder app;
    RecordingWindow host, pane;
    ASSERT_TRUE(host.CreateResizableModelessWindow(200, 200));
    ASSERT_TRUE(pane.CreateEmbeddedWindow(host, 7));
    LCommandRecord record;
    record.id = 33;
    // The menu flag alone decides the route here: id 33 skips the pane, runs once in the host and
    // never gets to the application handler.
    record.attributes = kCommandFromMenu;
    EXPECT_TRUE(pane.DeliverCommand(record));
    EXPECT_TRUE(pane.commands.empty());
    EXPECT_EQ(host.commands, std::vector<int>{ 33 });
    EXPECT_TRUE(app.passedOn.empty());
}

TEST(CommandDispatch, EnableControlsFollowsASentCommandOnlyWhileTheWindowIsVisible)
{
    REQUIRE_GUI();
    RecordingWindow window;
    ASSERT_TRUE(window.CreateResizableModelessWindow(100, 100));
    window.SendCommand(5);
    EXPECT_EQ(window.enableControlsCalls, 0) << "hidden";
    window.ShowWindow(true);
    // Showing the window may call EnableControls itself, so the later checks count from here.
    const int afterShow = window.enableControlsCalls;
    window.SendCommand(5);
    EXPECT_EQ(window.enableControlsCalls, afterShow + 1);
    window.RunCommand(6);
    EXPECT_EQ(window.enableControlsCalls, afterShow + 1) << "RunCommand calls Command only";
    // The first 5 was sent while the window was hidden: the command still ran, and only
    // EnableControls was left out.
    EXPECT_EQ(window.commands, (std::vector<int>{ 5, 5, 6 }));
}

TEST(CommandDispatch, CrashMarkersFollowNestedCommands)
{
    REQUIRE_GUI();
    RecordingWindow window;
    ASSERT_TRUE(window.CreateResizableModelessWindow(100, 100));
    std::vector<std::pair<int, int>> seen; // (command, marker while it runs)
    // Command 10 logs the marker, sends 20 from inside itself and logs the marker again. The key
    // -10 tells the second reading from the first.
    window.onCommand = [&](int id) {
        seen.push_back({ id, gwDebugCurrentCommand.load() });
        if (id == 10)
            window.SendCommand(20);
        if (id == 10)
            seen.push_back({ -10, gwDebugCurrentCommand.load() }); // back in 10 after 20
    };
    gwDebugCurrentCommand.store(0); // the main loop with no command running
    gwDebugLastCommand.store(0);
    window.SendCommand(10);
    // While 20 runs the marker is 20, and once it returns the marker is 10 again rather than 0, so
    // each command restores the value it found.
    const std::vector<std::pair<int, int>> expected = { { 10, 10 }, { 20, 20 }, { -10, 10 } };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(gwDebugCurrentCommand.load(), 0);
    EXPECT_EQ(gwDebugLastCommand.load(), 10) << "the outermost command is the last one";
    // Inside a start-up phase the marker is kept and the last command is not touched.
    gwDebugCurrentCommand.store(2);
    // The marker was 2 and not 0 when this command started, so it counts as neither a current nor
    // a last command: 2 and the earlier 10 both stay.
    window.SendCommand(30);
    EXPECT_EQ(gwDebugCurrentCommand.load(), 2);
    EXPECT_EQ(gwDebugLastCommand.load(), 10);
}

TEST(CommandDispatch, ClearEventQueueCalledFromAnEventItDispatchedReturnsFalse)
{
    REQUIRE_GUI();
    RecordingWindow window;
    ASSERT_TRUE(window.CreateResizableModelessWindow(100, 100));
    // -1 would show that the hook never ran, which a plain false could not.
    int innerResult = -1;
    // Each command overwrites the result, so the 0 checked below comes from command 2. The refused
    // inner pump also leaves command 2 in the queue for the outer one, which keeps the order 1, 2.
    window.onCommand = [&](int) { innerResult = LWindow::ClearEventQueue() ? 1 : 0; };
    window.PostCommand(1);
    window.PostCommand(2);
    EXPECT_TRUE(LWindow::ClearEventQueue());
    EXPECT_EQ(innerResult, 0);
    EXPECT_EQ(window.commands, (std::vector<int>{ 1, 2 }));
}

TEST(CommandDispatch, IsToStopServesQueuedCommandsAndTellsWhenTheWindowWent)
{
    REQUIRE_GUI();
    RecordingWindow window;
    ASSERT_TRUE(window.CreateResizableModelessWindow(100, 100));
    // PostCommand only queues the command. It runs inside the IsToStop call on the next line,
    // which still answers false because the window exists.
    window.PostCommand(3);
    EXPECT_FALSE(window.IsToStop());
    EXPECT_EQ(window.commands, std::vector<int>{ 3 });
    window.DestroyCommon();
    EXPECT_TRUE(window.IsToStop());
    EXPECT_EQ(window.ProcessWait(10000), 1) << "a wait of a window that is gone ends at once";
}

TEST(CommandDispatch, OkRefusedByCmOkKeepsTheWindowOpen)
{
    REQUIRE_GUI();
    // RecordingWindow::Command does not call the base class, so closing on OK or Cancel cannot
    // depend on LWindow::Command. CmOk is asked for OK, and its false leaves both flags unset;
    // Cancel closes without its consent.
    struct Refusing : RecordingWindow {
        bool CmOk() override { return false; }
    } window;
    ASSERT_TRUE(window.CreateNonResizableModalWindow(100, 100));
    window.SendCommand(kCmdOk);
    EXPECT_FALSE(window.bClosed);
    EXPECT_FALSE(window.bResultOk);
    window.SendCommand(kCmdCancel);
    EXPECT_TRUE(window.bClosed);
}

} // namespace

namespace {

// A button or key event for the window, as the X server would queue it.
void QueueInput(LWindow& window, GdkEventType type, guint detail)
{
    GdkEvent* event = gdk_event_new(type);
    // The widget has a GdkWindow only once it is realized, so callers must show the window first.
    GdkWindow* target = gtk_widget_get_window(window.GetGtkWindow());
    // gdk_event_free releases the event's window, so the event needs a reference of its own.
    event->any.window = GDK_WINDOW(g_object_ref(target));
    event->any.send_event = TRUE;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    if (type == GDK_KEY_PRESS) {
        event->key.keyval = detail;
        event->key.time = GDK_CURRENT_TIME;
        // GTK 3 expects input events to carry a device, and a newly made event has none.
        gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    } else {
        event->button.button = detail;
        event->button.x = 10;
        event->button.y = 10;
        event->button.time = GDK_CURRENT_TIME;
        gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    }
    // The queue takes a copy, so the original is still ours to free.
    gdk_event_put(event);
    gdk_event_free(event);
}

TEST(CommandDispatch, PartialPumpsHoldInputBackInOrder)
{
    REQUIRE_GUI();
    LWindow window;
    ASSERT_TRUE(window.CreateResizableModelessWindow(200, 200));
    window.ShowWindow(true);
    // The window must be mapped before input is queued for it.
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(window.GetGtkWindow()); }));
    std::vector<std::string> seen;
    // The plus sign turns the lambda into a plain function pointer, as G_CALLBACK needs. It can
    // capture nothing, so the log comes in through the data pointer.
    const auto record = +[](GtkWidget*, GdkEvent* event, gpointer data) -> gboolean {
        auto* log = static_cast<std::vector<std::string>*>(data);
        // GTK reports a synthetic press to the window once per phase: one entry each.
        const std::string entry = "button" + std::to_string(event->button.button);
        // Only a repeat directly after the same button is dropped, so two real presses of one
        // button in a row would merge. The test therefore uses buttons 1 and 3 with a key between
        // them.
        if (event->type == GDK_BUTTON_PRESS && (log->empty() || log->back() != entry))
            log->push_back(entry);
        else if (event->type == GDK_KEY_PRESS)
            log->push_back(std::string("key:") + gdk_keyval_name(event->key.keyval));
        // FALSE lets GTK carry on with the event, as it would without this handler.
        return FALSE;
    };
    g_signal_connect(window.GetGtkWindow(), "button-press-event", G_CALLBACK(record), &seen);
    g_signal_connect(window.GetGtkWindow(), "key-press-event", G_CALLBACK(record), &seen);

    // Skip-mouse: the key goes through, the button waits.
    QueueInput(window, GDK_BUTTON_PRESS, 1);
    QueueInput(window, GDK_KEY_PRESS, GDK_KEY_a);
    // Button 1 was queued before the key, yet only the key is seen: the pump passes over the press
    // and keeps it.
    LWindow::ClearEventQueueSkipMouseEvents();
    EXPECT_EQ(seen, std::vector<std::string>{ "key:a" });
    // Update-only: no input at all.
    QueueInput(window, GDK_KEY_PRESS, GDK_KEY_b);
    LWindow::UpdateGUI();
    EXPECT_EQ(seen, std::vector<std::string>{ "key:a" });
    // The loop then delivers what was held, oldest first, before newer input.
    QueueInput(window, GDK_BUTTON_PRESS, 3);
    // Four entries are key a from the first pump, then the held button 1 and key b, then the new
    // button 3.
    ASSERT_TRUE(RunLoopUntil([&] { return seen.size() >= 4; }));
    EXPECT_EQ(seen, (std::vector<std::string>{ "key:a", "button1", "key:b", "button3" }));
    // The log is declared after the window and so is destroyed before it. The handlers must be
    // gone by then.
    g_signal_handlers_disconnect_by_data(window.GetGtkWindow(), &seen);
}

} // namespace
