// Commands on their way to a window: ids spelt in digits, the platform's
// lower-case codes, menu commands and panes, EnableControls after a command,
// the crash marker around nested commands, and the queue pump's re-entry.
#include "LDebugThreadData.h"
#include "LWindow.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RecordingWindow : public LWindow {
public:
    std::vector<int> commands;
    int enableControlsCalls = 0;
    std::function<void(int)> onCommand;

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
        LWindow::SetApplicationCommandHandler([this](LCommandRecord& record) {
            passedOn.push_back(record.id);
            return true;
        });
    }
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
    for (const Case& c : cases) {
        ApplicationRecorder app;
        RecordingWindow window;
        ASSERT_TRUE(window.CreateResizableModelessWindow(100, 100));
        LCommandRecord record;
        record.id = c.id;
        record.attributes = c.attributes;
        EXPECT_TRUE(window.DeliverCommand(record)) << c.name;
        if (c.reachesCommandAs != 0)
            EXPECT_EQ(window.commands, std::vector<int>{ c.reachesCommandAs }) << c.name;
        else
            EXPECT_TRUE(window.commands.empty()) << c.name;
        EXPECT_EQ(app.passedOn.size(), c.passedOn ? 1u : 0u) << c.name;
        if (c.passedOn && !app.passedOn.empty())
            EXPECT_EQ(app.passedOn[0], c.id) << c.name << ": passed on unconverted";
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
    const int afterShow = window.enableControlsCalls;
    window.SendCommand(5);
    EXPECT_EQ(window.enableControlsCalls, afterShow + 1);
    window.RunCommand(6);
    EXPECT_EQ(window.enableControlsCalls, afterShow + 1) << "RunCommand calls Command only";
    EXPECT_EQ(window.commands, (std::vector<int>{ 5, 5, 6 }));
}

TEST(CommandDispatch, CrashMarkersFollowNestedCommands)
{
    REQUIRE_GUI();
    RecordingWindow window;
    ASSERT_TRUE(window.CreateResizableModelessWindow(100, 100));
    std::vector<std::pair<int, int>> seen; // (command, marker while it runs)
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
    const std::vector<std::pair<int, int>> expected = { { 10, 10 }, { 20, 20 }, { -10, 10 } };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(gwDebugCurrentCommand.load(), 0);
    EXPECT_EQ(gwDebugLastCommand.load(), 10) << "the outermost command is the last one";
    // Inside a start-up phase the marker is kept and the last command is not touched.
    gwDebugCurrentCommand.store(2);
    window.SendCommand(30);
    EXPECT_EQ(gwDebugCurrentCommand.load(), 2);
    EXPECT_EQ(gwDebugLastCommand.load(), 10);
}

TEST(CommandDispatch, ClearEventQueueCalledFromAnEventItDispatchedReturnsFalse)
{
    REQUIRE_GUI();
    RecordingWindow window;
    ASSERT_TRUE(window.CreateResizableModelessWindow(100, 100));
    int innerResult = -1;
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
