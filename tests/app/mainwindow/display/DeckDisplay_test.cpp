// The deck display over fake ports: each panel message reaches the strip or
// the window with the deck it names, a value that names no deck falls back
// as the senders expect (deck A at the strip, nothing at a deck's time), and
// its messages register once, in the window's table.
#include "CommandTable.h"
#include "DeckDisplay.h"
#include "MainCommandIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Strip and window share one list, so a message that reached both ports, or the wrong one, would
// show as an extra or different entry.
struct FakePorts : DisplayStrip, DisplayWindow {
    Calls calls;

    void Log(const std::string& what) { calls.push_back(what); }
    void UpdateSyncTiming(unsigned long position, int ms) override
    {
        Log("SyncTiming(" + std::to_string(position) + "," + std::to_string(ms) + ")");
    }
    void ResetSyncDisplay(int deck) override { Log("ResetSync(" + std::to_string(deck) + ")"); }
    // The flag is written as a word, so any non-zero value a message carries must already have
    // become true by the time it gets here.
    void EnableDeckTiming(int deck, bool on) override
    {
        Log("DeckTiming(" + std::to_string(deck) + "," + (on ? "on" : "off") + ")");
    }
    void ShowDeckFailed(int deck) override { Log("DeckFailed(" + std::to_string(deck) + ")"); }
    void ShowSafeModeRefused() override { Log("SafeModeTip"); }
    void ShowAutoplayRefused() override { Log("AutoplayTip"); }
    void RefreshControls() override { Log("Refresh"); }
    void ShowDeckTime(int deck, int ms) override
    {
        Log("DeckTime(" + std::to_string(deck) + "," + std::to_string(ms) + ")");
    }
    void TutorialReached(int step) override { Log("Tutorial(" + std::to_string(step) + ")"); }
};

class DeckDisplayTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the feature and the table are ready although
    // they are declared further down. EXPECT is used because googletest's ASSERT macros return
    // from the function, which a constructor does not allow.
    DeckDisplayTest() { EXPECT_TRUE(display.Register(table)); }

    Calls Send(int message, long a, long b)
    {
        // Clearing first makes the result the calls of this one message, so a test can send
        // several in a row over the same fixture.
        ports.calls.clear();
        // A message that nobody takes fails here. An empty result therefore means that the feature
        // took the message and chose to do nothing. EXPECT is needed again, since an ASSERT can't
        // be used in a function that returns a value.
        EXPECT_TRUE(table.Deliver(message, a, b)) << "the table delivers " << message;
        return ports.calls;
    }

    // The ports come before the display that is built over them, and the one object is passed for
    // both interfaces.
    FakePorts ports;
    DeckDisplay display { ports, ports };
    CommandTable table;
};

// Most of these messages carry the deck in the first value, but not all do: for the sync time it
// is a position and for the tutorial a step, and both are passed on unchanged. Messages that name
// a deck are tried with 1 or with both decks, so a handler stuck on deck 0 would fail.
TEST_F(DeckDisplayTest, EachMessageReachesItsPortWithItsDeck)
{
    const struct {
        int message;
        long a, b;
        Calls expected;
    } rows[] = {
        { MainCommand::kMessageRefreshControls, 0, 0, { "Refresh" } },
        { MainCommand::kMessageSyncTime, 1, 2500, { "SyncTiming(1,2500)" } },
        { MainCommand::kMessageResetSyncDisplay, 1, 0, { "ResetSync(1)" } },
        { MainCommand::kMessageResetSyncDisplay, 0, 0, { "ResetSync(0)" } },
        { MainCommand::kMessageSafeModeRefused, 0, 0, { "SafeModeTip" } },
        { MainCommand::kMessageDeckTime, 1, 61000, { "DeckTime(1,61000)" } },
        { MainCommand::kMessageDeckTime, 0, 0, { "DeckTime(0,0)" } },
        { MainCommand::kMessageTutorial, 3, 0, { "Tutorial(3)" } },
        { MainCommand::kMessageDeckFailed, 1, 0, { "DeckFailed(1)" } },
        { MainCommand::kMessageEnableDeckTiming, 1, 1, { "DeckTiming(1,on)" } },
        { MainCommand::kMessageEnableDeckTiming, 0, 0, { "DeckTiming(0,off)" } },
        { MainCommand::kMessageRefusedAutoPlay, 0, 0, { "AutoplayTip" } },
    };
    for (const auto& row : rows) {
        // The same message appears in more than one row, so the trace adds the first value to tell
        // the rows apart.
        SCOPED_TRACE("message " + std::to_string(row.message) + " a " + std::to_string(row.a));
        EXPECT_EQ(Send(row.message, row.a, row.b), row.expected);
    }
}

// The bad values lie on both sides of the valid decks 0 and 1. The strip turns 7, -1 and 2 into
// deck 0, while a deck time for 2 or -1 is dropped, as showing it on deck A would put another
// deck's time there. The timing row also sends 5 as its flag, which has to count as on.
TEST_F(DeckDisplayTest, AValueThatNamesNoDeckFallsBackOrIsDropped)
{
    const struct {
        int message;
        long a, b;
        Calls expected;
    } rows[] = {
        // The strip's displays take deck A.
        { MainCommand::kMessageResetSyncDisplay, 7, 0, { "ResetSync(0)" } },
        { MainCommand::kMessageDeckFailed, -1, 0, { "DeckFailed(0)" } },
        { MainCommand::kMessageEnableDeckTiming, 2, 5, { "DeckTiming(0,on)" } },
        // A deck that is not there shows no time.
        { MainCommand::kMessageDeckTime, 2, 1000, {} },
        { MainCommand::kMessageDeckTime, -1, 1000, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("message " + std::to_string(row.message) + " a " + std::to_string(row.a));
        EXPECT_EQ(Send(row.message, row.a, row.b), row.expected);
    }
}

// The ids are compared as a vector, so their order counts too. The empty command list shows that
// the display takes messages alone.
TEST_F(DeckDisplayTest, RegistersItsMessagesOnceAndNoCommand)
{
    EXPECT_TRUE(table.Refusals().empty());
    const std::vector<int> expected = { MainCommand::kMessageRefreshControls, MainCommand::kMessageSyncTime,
                                        MainCommand::kMessageResetSyncDisplay, MainCommand::kMessageSafeModeRefused,
                                        MainCommand::kMessageDeckTime, MainCommand::kMessageTutorial,
                                        MainCommand::kMessageDeckFailed, MainCommand::kMessageEnableDeckTiming,
                                        MainCommand::kMessageRefusedAutoPlay };
    EXPECT_EQ(table.MessageIds(), expected);
    EXPECT_TRUE(table.Ids().empty());
    // A second registration is refused whole and reported.
    EXPECT_FALSE(display.Register(table));
    EXPECT_EQ(table.Refusals().size(), expected.size());
    // One entry, not two, shows that the refused registration left no second handler for the
    // message.
    EXPECT_EQ(Send(MainCommand::kMessageTutorial, 4, 0), Calls { "Tutorial(4)" }) << "the first rows stand";
}

} // namespace
