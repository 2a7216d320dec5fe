// The deck transport's rules over fake ports, each step recorded in order:
// refusals before anything moves, a synced deck whose target stopped, a track
// at its end starting over and counting once it plays, a deck that would not
// start, Play/Pause on loaded and empty decks, Jump to Start, and the rows
// it registers with their menu states and keys.
#include "CommandTable.h"
#include "DeckTransport.h"
#include "MainCommandIds.h"
#include "MenuState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FakePorts : TransportDecks, TransportWindow, TransportDeckActions {
    bool hasDeck = true, loaded = true, playing = false, running = false, followsStopped = false, atEnd = false;
    bool starts = true, refuses = false;
    std::vector<std::string> calls;

    void Log(const std::string& what, int deck) { calls.push_back(what + "(" + std::to_string(deck) + ")"); }

    bool HasDeck(int) const override { return hasDeck; }
    bool IsLoaded(int) const override { return loaded; }
    bool IsPlaying(int) const override { return playing; }
    bool IsRunning(int) const override { return running; }
    bool FollowsStoppedDeck(int) const override { return followsStopped; }
    bool IsAtEnd(int) const override { return atEnd; }
    bool Start(int deck) override
    {
        Log("Start", deck);
        return starts;
    }
    void Stop(int deck) override { Log("Stop", deck); }

    bool RefusesStartOrStop(int deck) override
    {
        Log("Refuses", deck);
        return refuses;
    }
    void Unsync(int deck) override { Log("Unsync", deck); }
    void SeekToStart(int deck) override { Log("SeekToStart", deck); }
    void ShowStartFailed(int deck) override { Log("ShowStartFailed", deck); }
    void CountPlay(int deck) override { Log("CountPlay", deck); }
    void AudioStarted() override { calls.push_back("AudioStarted"); }
    void ShowPlaying(int deck) override { Log("ShowPlaying", deck); }
    void ShowPaused(int deck) override { Log("ShowPaused", deck); }

    void JumpToStart(int deck) override { Log("JumpToStart", deck); }
};

using Calls = std::vector<std::string>;

struct PlayCase {
    const char* name;
    void (*set)(FakePorts&);
    Calls calls;
};

TEST(DeckTransport, PlayTakesItsStepsInOrderAndStopsAtTheFirstThatFails)
{
    const PlayCase cases[] = {
        { "plain", [](FakePorts&) { }, { "Refuses(1)", "Start(1)", "AudioStarted", "ShowPlaying(1)" } },
        { "no engine deck", [](FakePorts& p) { p.hasDeck = false; }, {} },
        { "refused", [](FakePorts& p) { p.refuses = true; }, { "Refuses(1)" } },
        { "target stopped", [](FakePorts& p) { p.followsStopped = true; },
          { "Refuses(1)", "Unsync(1)", "Start(1)", "AudioStarted", "ShowPlaying(1)" } },
        // The play counts only once the deck plays.
        { "at the end", [](FakePorts& p) { p.atEnd = true; },
          { "Refuses(1)", "SeekToStart(1)", "Start(1)", "CountPlay(1)", "AudioStarted", "ShowPlaying(1)" } },
        { "would not start", [](FakePorts& p) { p.atEnd = true; p.starts = false; },
          { "Refuses(1)", "SeekToStart(1)", "Start(1)", "ShowStartFailed(1)" } },
    };
    for (const PlayCase& c : cases) {
        FakePorts ports;
        c.set(ports);
        DeckTransport transport(ports, ports, ports);
        transport.Play(1);
        EXPECT_EQ(ports.calls, c.calls) << c.name;
    }
    FakePorts ports;
    DeckTransport transport(ports, ports, ports);
    transport.Play(2);
    transport.Play(-1);
    EXPECT_TRUE(ports.calls.empty());
}

TEST(DeckTransport, PauseStopsARunningDeckUnlessRefused)
{
    const PlayCase cases[] = {
        { "running", [](FakePorts& p) { p.running = true; }, { "Refuses(0)", "Stop(0)", "ShowPaused(0)" } },
        { "stopped", [](FakePorts&) { }, {} },
        { "refused", [](FakePorts& p) { p.running = true; p.refuses = true; }, { "Refuses(0)" } },
        { "no engine deck", [](FakePorts& p) { p.running = true; p.hasDeck = false; }, {} },
    };
    for (const PlayCase& c : cases) {
        FakePorts ports;
        c.set(ports);
        DeckTransport transport(ports, ports, ports);
        transport.Pause(0);
        EXPECT_EQ(ports.calls, c.calls) << c.name;
    }
}

TEST(DeckTransport, TheRowsPlayOrPauseALoadedDeckAndThePanelMessagesPlayAndPause)
{
    FakePorts ports;
    DeckTransport transport(ports, ports, ports);
    CommandTable table;
    ASSERT_TRUE(transport.Register(table));

    ASSERT_TRUE(table.Perform(MainCommand::kCmdPlayPauseB, 0));
    EXPECT_EQ(ports.calls, (Calls{ "Refuses(1)", "Start(1)", "AudioStarted", "ShowPlaying(1)" }));
    ports.calls.clear();
    ports.playing = ports.running = true;
    table.Perform(MainCommand::kCmdPlayPauseA, 0);
    EXPECT_EQ(ports.calls, (Calls{ "Refuses(0)", "Stop(0)", "ShowPaused(0)" }));
    ports.calls.clear();
    ports.loaded = false;
    EXPECT_TRUE(table.Perform(MainCommand::kCmdPlayPauseA, 0));
    EXPECT_TRUE(ports.calls.empty());

    // The panel's Play only plays; a message naming no deck is deck A's.
    ports.loaded = true;
    ports.playing = ports.running = false;
    ASSERT_TRUE(table.Deliver(MainCommand::kMessagePlayDeck, 1, 0));
    EXPECT_EQ(ports.calls.at(1), "Start(1)");
    ports.calls.clear();
    table.Deliver(MainCommand::kMessagePlayDeck, 7, 0);
    EXPECT_EQ(ports.calls.at(1), "Start(0)");
    ports.calls.clear();
    ports.running = true;
    ASSERT_TRUE(table.Deliver(MainCommand::kMessagePauseDeck, 1, 0));
    EXPECT_EQ(ports.calls, (Calls{ "Refuses(1)", "Stop(1)", "ShowPaused(1)" }));

    // The items follow the deck's track and the transport's owner.
    MenuSnapshot s;
    s.providedRoles = ~0u;
    s.deck[1].loaded = true;
    EXPECT_EQ(table.Enabled(MainCommand::kCmdPlayPauseA, s), 0);
    EXPECT_EQ(table.Enabled(MainCommand::kCmdPlayPauseB, s), 1);
    s.providedRoles = 0;
    EXPECT_EQ(table.Enabled(MainCommand::kCmdPlayPauseB, s), 0);
    EXPECT_EQ(table.Checked(MainCommand::kCmdPlayPauseB, s), -1);

    // A second transport cannot take the same commands.
    DeckTransport again(ports, ports, ports);
    EXPECT_FALSE(again.Register(table));
    EXPECT_EQ(table.Refusals().size(), 4u);
}

TEST(DeckTransport, JumpToStartIsThePanelsForAnAttachedDeckHoldingATrack)
{
    FakePorts ports;
    DeckTransport transport(ports, ports, ports);
    CommandTable table;
    ASSERT_TRUE(transport.Register(table));
    ASSERT_TRUE(table.Perform(MainCommand::kCmdJumpToStartB, 0));
    ASSERT_TRUE(table.Perform(MainCommand::kCmdJumpToStartA, 0));
    transport.JumpToStart(2);
    // The panel's jump alone: no start or stop, none of their refusals.
    EXPECT_EQ(ports.calls, (Calls{ "JumpToStart(1)", "JumpToStart(0)" }));
    EXPECT_EQ(table.Find(MainCommand::kCmdJumpToStartA)->defaultKey, uint32_t('B'));
    EXPECT_EQ(table.Find(MainCommand::kCmdJumpToStartB)->defaultKey, 0x00080000u | 'B');

    const struct {
        const char* name;
        bool attached, loaded;
        int enabled;
    } states[] = {
        { "attached, holding a track", true, true, 1 },
        { "no track", true, false, 0 },
        { "no panel or engine deck", false, true, 0 },
    };
    for (const auto& c : states) {
        MenuSnapshot s;
        s.deck[1].attached = c.attached;
        s.deck[1].loaded = c.loaded;
        EXPECT_EQ(table.Enabled(MainCommand::kCmdJumpToStartB, s), c.enabled) << c.name;
        EXPECT_EQ(table.Enabled(MainCommand::kCmdJumpToStartA, s), 0) << c.name;
        EXPECT_EQ(table.Checked(MainCommand::kCmdJumpToStartB, s), -1) << c.name;
    }
}

} // namespace
