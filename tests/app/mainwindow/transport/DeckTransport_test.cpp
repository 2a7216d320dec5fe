// The deck transport's rules over fake ports, each step recorded in order:
// refusals before anything moves, a synced deck whose target stopped, a track
// at its end starting over and counting once it plays, a deck that would not
// start, Play/Pause on loaded and empty decks, Jump to Start, the cue-pause,
// Reset and Clear Deck and their refusals, the panels' Safe Live Mode
// requests and seeks, and the rows it registers with their menu states and keys.
#include "CommandTable.h"
#include "DeckTransport.h"
#include "MainCommandIds.h"
#include "MenuState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One object stands in for all five ports, so calls made through different ports land in a single
// list and their order across ports can be compared. The defaults describe a loaded, stopped deck
// that starts when asked and that nothing refuses, with Safe Live Mode on; a case changes only the
// flags it is about. The flags answer alike for every deck number, so a test that needs two decks
// in different states cannot get them from here.
struct FakePorts : TransportDecks, TransportWindow, TransportDeckActions, TransportSafeLive, TransportSeeking {
    bool hasDeck = true, loaded = true, playing = false, running = false, followsStopped = false, atEnd = false;
    bool starts = true, refuses = false, refusesCuePause = false, unsafe = false, panelHasDeck = true;
    bool safeLive = true, heard = false, autoplay = false;
    int namedDeck = 1;
    std::vector<std::string> calls;

    // The expected lists compare whole strings, so this exact form matters: Log("Start", 1)
    // records "Start(1)". Changing the format means changing every list below.
    void Log(const std::string& what, int deck) { calls.push_back(what + "(" + std::to_string(deck) + ")"); }

    // Plain questions about state are not recorded, so the lists hold only refusals asked and
    // actions taken. The transport may ask these as often as it likes without breaking a test.
    bool HasDeck(int) const override { return hasDeck; }
    bool IsLoaded(int) const override { return loaded; }
    bool IsPlaying(int) const override { return playing; }
    bool IsRunning(int) const override { return running; }
    bool FollowsStoppedDeck(int) const override { return followsStopped; }
    bool IsAtEnd(int) const override { return atEnd; }
    // Recorded before the answer is given, so a failed start still shows up, as "Start(1)"
    // followed by "ShowStartFailed(1)". Starting does not set playing or running; a test that
    // wants a deck under way sets those flags itself.
    bool Start(int deck) override
    {
        Log("Start", deck);
        return starts;
    }
    void Stop(int deck) override { Log("Stop", deck); }

    // A refusal question is recorded even when the answer is no, which is what lets the lists
    // prove that the question came before the action. When it does refuse, its entry must be the
    // last one.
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
    bool RefusesCuePause(int deck) override
    {
        Log("RefusesCuePause", deck);
        return refusesCuePause;
    }
    // The cue is unsigned here, so a negative message parameter has to be dropped before this
    // call; -1 would otherwise arrive as the largest unsigned long.
    void CuePause(int deck, unsigned long cue) override
    {
        calls.push_back("CuePause(" + std::to_string(deck) + "," + std::to_string(cue) + ")");
    }
    // This guard, RefusesStartOrStop, RefusesCuePause and RefusesWhileHeard each record a
    // different name, so a list shows which question was asked and not merely that one was.
    bool RefusesUnsafeDeckAction(int deck) override
    {
        Log("RefusesUnsafe", deck);
        return unsafe;
    }
    bool PanelHasDeck(int) const override { return panelHasDeck; }
    void Reset(int deck) override { Log("Reset", deck); }
    void Clear(int deck) override { Log("Clear", deck); }

    bool SafeLiveMode() const override { return safeLive; }
    bool RefusesWhileHeard(int deck) override
    {
        Log("RefusesWhileHeard", deck);
        return heard;
    }
    // Recorded under another name than JumpToStart, so that the Safe Live jump and the Jump to
    // Start command cannot be mistaken for each other.
    void PanelJumpToStart(int deck) override { Log("PanelJumpToStart", deck); }

    bool RefusesSeek() override
    {
        calls.push_back("RefusesSeek");
        return autoplay;
    }
    // The argument is ignored and the answer comes from namedDeck, where -1 means that no deck was
    // named. The tests therefore check what is done with the answer, not which value was passed
    // in.
    int DeckOf(long) const override { return namedDeck; }
    void Seek(int deck, long position) override
    {
        calls.push_back("Seek(" + std::to_string(deck) + "," + std::to_string(position) + ")");
    }
};

using Calls = std::vector<std::string>;

// The setter is a plain function pointer, so the lambdas in the tables must not capture anything.
// An empty calls list is a strict expectation: not even a refusal may have been asked.
struct PlayCase {
    const char* name;
    void (*set)(FakePorts&);
    Calls calls;
};

// The refusal comes first because the later steps already change the deck. Unsync or SeekToStart
// then prepare it, and only a successful Start leads on to AudioStarted and ShowPlaying. A deck at
// its end that fails to start gets ShowStartFailed and no CountPlay.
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
    // Each case gets its own ports and transport, so neither flags nor recorded calls carry over
    // from the case before.
    for (const PlayCase& c : cases) {
        FakePorts ports;
        c.set(ports);
        // The same object is passed five times; each parameter binds to a different one of its
        // base interfaces.
        DeckTransport transport(ports, ports, ports, ports, ports);
        transport.Play(1);
        EXPECT_EQ(ports.calls, c.calls) << c.name;
    }
    FakePorts ports;
    DeckTransport transport(ports, ports, ports, ports, ports);
    // Decks are 0 and 1, and 2 and -1 lie just outside on either side. The fake claims to have
    // every deck, so only the transport's own range check can keep the list empty.
    transport.Play(2);
    transport.Play(-1);
    EXPECT_TRUE(ports.calls.empty());
}

// Pause goes by IsRunning: these cases leave playing false and the deck is still stopped. A deck
// that is not running is left alone before the refusal is asked, so pausing it cannot bring up a
// refusal for nothing.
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
        DeckTransport transport(ports, ports, ports, ports, ports);
        transport.Pause(0);
        EXPECT_EQ(ports.calls, c.calls) << c.name;
    }
}

TEST(DeckTransport, TheRowsPlayOrPauseALoadedDeckAndThePanelMessagesPlayAndPause)
{
    FakePorts ports;
    DeckTransport transport(ports, ports, ports, ports, ports);
    CommandTable table;
    ASSERT_TRUE(transport.Register(table));

    ASSERT_TRUE(table.Perform(MainCommand::kCmdPlayPauseB, 0));
    EXPECT_EQ(ports.calls, (Calls{ "Refuses(1)", "Start(1)", "AudioStarted", "ShowPlaying(1)" }));
    ports.calls.clear();
    // Both flags are set because the choice between Play and Pause and the pause itself are
    // separate questions, and a deck under way answers yes to both.
    ports.playing = ports.running = true;
    table.Perform(MainCommand::kCmdPlayPauseA, 0);
    EXPECT_EQ(ports.calls, (Calls{ "Refuses(0)", "Stop(0)", "ShowPaused(0)" }));
    ports.calls.clear();
    ports.loaded = false;
    // Perform still returns true for an empty deck. The result says that the command has a row to
    // take it, not that the deck moved.
    EXPECT_TRUE(table.Perform(MainCommand::kCmdPlayPauseA, 0));
    EXPECT_TRUE(ports.calls.empty());

    // The panel's Play only plays; a message naming no deck is deck A's.
    ports.loaded = true;
    ports.playing = ports.running = false;
    ASSERT_TRUE(table.Deliver(MainCommand::kMessagePlayDeck, 1, 0));
    // Entry 0 is the refusal question, so entry 1 is the start. Using at() makes a list that is
    // too short fail with an exception instead of reading past its end.
    EXPECT_EQ(ports.calls.at(1), "Start(1)");
    ports.calls.clear();
    // Deck 7 does not exist, and the message falls back to deck 0. Calling Play with a bad number
    // does nothing, so the fallback belongs to the message's row and not to Play.
    table.Deliver(MainCommand::kMessagePlayDeck, 7, 0);
    EXPECT_EQ(ports.calls.at(1), "Start(0)");
    ports.calls.clear();
    ports.running = true;
    ASSERT_TRUE(table.Deliver(MainCommand::kMessagePauseDeck, 1, 0));
    EXPECT_EQ(ports.calls, (Calls{ "Refuses(1)", "Stop(1)", "ShowPaused(1)" }));

    // The items follow the deck's track and the transport's owner.
    MenuSnapshot s;
    // Setting every bit provides the transport's role whichever bit it is, which leaves the deck's
    // track as the only thing that differs between the two items.
    s.providedRoles = ~0u;
    s.deck[1].loaded = true;
    EXPECT_EQ(table.Enabled(MainCommand::kCmdPlayPauseA, s), 0);
    EXPECT_EQ(table.Enabled(MainCommand::kCmdPlayPauseB, s), 1);
    s.providedRoles = 0;
    EXPECT_EQ(table.Enabled(MainCommand::kCmdPlayPauseB, s), 0);
    EXPECT_EQ(table.Checked(MainCommand::kCmdPlayPauseB, s), -1);

    // A second transport cannot take the same commands.
    DeckTransport again(ports, ports, ports, ports, ports);
    // The table already holds these ids from the first transport, so the second registration
    // reports failure.
    EXPECT_FALSE(again.Register(table));
    EXPECT_EQ(table.Refusals().size(), 13u);
}

// The jump goes straight to the panel's action without asking any refusal. The call for deck 2
// must leave no third entry in the list.
TEST(DeckTransport, JumpToStartIsThePanelsForAnAttachedDeckHoldingATrack)
{
    FakePorts ports;
    DeckTransport transport(ports, ports, ports, ports, ports);
    CommandTable table;
    ASSERT_TRUE(transport.Register(table));
    ASSERT_TRUE(table.Perform(MainCommand::kCmdJumpToStartB, 0));
    ASSERT_TRUE(table.Perform(MainCommand::kCmdJumpToStartA, 0));
    transport.JumpToStart(2);
    // The panel's jump alone: no start or stop, none of their refusals.
    EXPECT_EQ(ports.calls, (Calls{ "JumpToStart(1)", "JumpToStart(0)" }));
    EXPECT_EQ(table.Find(MainCommand::kCmdJumpToStartA)->defaultKey, uint32_t('B'));
    // Deck B's key is deck A's with one more bit set: 0x00080000 | 'B' is 0x00080042.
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
    // Only deck 1 is filled in, so the item for deck A has to stay disabled in every state; a row
    // that read the wrong deck's entry would fail here.
    for (const auto& c : states) {
        MenuSnapshot s;
        s.deck[1].attached = c.attached;
        s.deck[1].loaded = c.loaded;
        EXPECT_EQ(table.Enabled(MainCommand::kCmdJumpToStartB, s), c.enabled) << c.name;
        EXPECT_EQ(table.Enabled(MainCommand::kCmdJumpToStartA, s), 0) << c.name;
        EXPECT_EQ(table.Checked(MainCommand::kCmdJumpToStartB, s), -1) << c.name;
    }
}

TEST(DeckTransport, TheCuePauseMessageAsksItsRefusalsBeforeTheDeckMoves)
{
    const PlayCase cases[] = {
        { "plain", [](FakePorts&) { }, { "RefusesCuePause(1)", "CuePause(1,3)" } },
        { "refused", [](FakePorts& p) { p.refusesCuePause = true; }, { "RefusesCuePause(1)" } },
        { "no engine deck", [](FakePorts& p) { p.hasDeck = false; }, {} },
    };
    for (const PlayCase& c : cases) {
        FakePorts ports;
        c.set(ports);
        DeckTransport transport(ports, ports, ports, ports, ports);
        CommandTable table;
        ASSERT_TRUE(transport.Register(table));
        // Delivery succeeds even when the cue-pause is refused or there is no engine deck; only
        // the recorded calls tell these outcomes apart.
        ASSERT_TRUE(table.Deliver(MainCommand::kMessageCuePause, 1, 3)) << c.name;
        EXPECT_EQ(ports.calls, c.calls) << c.name;
    }
    // A message naming no deck is deck A's; a negative cue point names none.
    FakePorts ports;
    DeckTransport transport(ports, ports, ports, ports, ports);
    CommandTable table;
    ASSERT_TRUE(transport.Register(table));
    table.Deliver(MainCommand::kMessageCuePause, 7, 0);
    // The negative cue is dropped before the refusal is asked, so this line adds nothing to the
    // list, and neither does the direct call for deck 2 after it.
    table.Deliver(MainCommand::kMessageCuePause, 1, -1);
    transport.CuePause(2, 0);
    EXPECT_EQ(ports.calls, (Calls{ "RefusesCuePause(0)", "CuePause(0,0)" }));
}

// The menu's Clear checks the engine deck, the track and the panel before it asks the guard, so an
// empty deck leaves no "RefusesUnsafe" entry. Reset needs only the engine deck and goes ahead on
// an empty one.
TEST(DeckTransport, ResetAndClearAskSafeLiveModeFirstAndTheMenuClearsOnlyALoadedDeck)
{
    const struct {
        const char* name;
        int id;
        void (*set)(FakePorts&);
        Calls calls;
    } cases[] = {
        { "reset", MainCommand::kCmdResetDeckB, [](FakePorts&) { }, { "RefusesUnsafe(1)", "Reset(1)" } },
        { "reset refused", MainCommand::kCmdResetDeckB, [](FakePorts& p) { p.unsafe = true; }, { "RefusesUnsafe(1)" } },
        { "reset, no engine deck", MainCommand::kCmdResetDeckA, [](FakePorts& p) { p.hasDeck = false; }, {} },
        { "reset of an empty deck", MainCommand::kCmdResetDeckA, [](FakePorts& p) { p.loaded = false; },
          { "RefusesUnsafe(0)", "Reset(0)" } },
        { "clear", MainCommand::kCmdClearDeckB, [](FakePorts&) { }, { "RefusesUnsafe(1)", "Clear(1)" } },
        { "clear refused", MainCommand::kCmdClearDeckB, [](FakePorts& p) { p.unsafe = true; }, { "RefusesUnsafe(1)" } },
        { "clear, no engine deck", MainCommand::kCmdClearDeckA, [](FakePorts& p) { p.hasDeck = false; }, {} },
        { "clear of an empty deck", MainCommand::kCmdClearDeckA, [](FakePorts& p) { p.loaded = false; }, {} },
        { "clear, the panel shows no deck", MainCommand::kCmdClearDeckA, [](FakePorts& p) { p.panelHasDeck = false; },
          {} },
    };
    for (const auto& c : cases) {
        FakePorts ports;
        c.set(ports);
        DeckTransport transport(ports, ports, ports, ports, ports);
        CommandTable table;
        ASSERT_TRUE(transport.Register(table));
        ASSERT_TRUE(table.Perform(c.id, 0)) << c.name;
        EXPECT_EQ(ports.calls, c.calls) << c.name;
    }

    FakePorts ports;
    DeckTransport transport(ports, ports, ports, ports, ports);
    CommandTable table;
    ASSERT_TRUE(transport.Register(table));
    // The panel's messages clear a deck the menu would not; one naming no
    // deck is deck A's.
    ports.loaded = ports.panelHasDeck = false;
    // The engine deck is still there, and only the track and the panel's deck are gone. Those two
    // conditions belong to the menu command, so the message still reaches Clear once the guard has
    // let it through.
    ASSERT_TRUE(table.Deliver(MainCommand::kMessageClearDeck, 1, 0));
    ASSERT_TRUE(table.Deliver(MainCommand::kMessageResetDeck, 9, 0));
    // Numbers outside 0 and 1 passed directly are ignored, without the fallback to deck A that the
    // messages have, so the list below stays at four entries.
    transport.ClearDeck(2);
    transport.ResetDeck(-1);
    EXPECT_EQ(ports.calls, (Calls{ "RefusesUnsafe(1)", "Clear(1)", "RefusesUnsafe(0)", "Reset(0)" }));

    // The items: Reset always with its owner, Clear for a deck holding a
    // track while autoplay is off; neither carries a mark.
    MenuSnapshot s;
    s.providedRoles = ~0u;
    s.deck[0].loaded = true;
    EXPECT_EQ(table.Enabled(MainCommand::kCmdResetDeckB, s), 1);
    EXPECT_EQ(table.Enabled(MainCommand::kCmdClearDeckA, s), 1);
    EXPECT_EQ(table.Enabled(MainCommand::kCmdClearDeckB, s), 0);
    s.autoplayMode = 1;
    EXPECT_EQ(table.Enabled(MainCommand::kCmdClearDeckA, s), 1);
    // Mode 1 left Clear enabled and mode 2 disables it, while Reset does not depend on the mode at
    // all.
    s.autoplayMode = 2;
    EXPECT_EQ(table.Enabled(MainCommand::kCmdClearDeckA, s), 0);
    EXPECT_EQ(table.Enabled(MainCommand::kCmdResetDeckA, s), 1);
    s.providedRoles = 0;
    // The mode goes back to 0 so that the missing role alone accounts for Clear being disabled.
    s.autoplayMode = 0;
    EXPECT_EQ(table.Enabled(MainCommand::kCmdResetDeckA, s), 0);
    EXPECT_EQ(table.Enabled(MainCommand::kCmdClearDeckA, s), 0);
    EXPECT_EQ(table.Checked(MainCommand::kCmdClearDeckA, s), -1);
    EXPECT_EQ(table.Checked(MainCommand::kCmdResetDeckA, s), -1);
    EXPECT_EQ(table.Find(MainCommand::kCmdResetDeckA)->defaultKey, uint32_t('R'));
    EXPECT_EQ(table.Find(MainCommand::kCmdResetDeckB)->defaultKey, 0x00080000u | 'R');
    EXPECT_EQ(table.Find(MainCommand::kCmdClearDeckB)->defaultKey, 0u);
}

// Play asks RefusesUnsafe, then RefusesWhileHeard, and only then plays or pauses, which asks its
// own refusal as a third question. The jump asks only the first guard, and the guard message does
// nothing beyond asking it. With Safe Live Mode off, Play is dropped before any guard is asked.
TEST(DeckTransport, SafeLiveRequestsPassBothGuardsBeforeTheDeckPlaysPausesOrJumps)
{
    using M = MainCommand;
    // Two outcomes are easy to get wrong. An empty deck is still put to both guards before it is
    // passed over, and deck 7 is dropped instead of becoming deck A, unlike in the panel's
    // ordinary Play message.
    const struct {
        const char* name;
        int message;
        long deck;
        void (*set)(FakePorts&);
        Calls calls;
    } cases[] = {
        { "Play on a stopped deck", M::kMessageSafeLivePlay, 1, [](FakePorts&) { },
          { "RefusesUnsafe(1)", "RefusesWhileHeard(1)", "Refuses(1)", "Start(1)", "AudioStarted", "ShowPlaying(1)" } },
        { "Play on a playing deck pauses", M::kMessageSafeLivePlay, 0,
          [](FakePorts& p) { p.playing = p.running = true; },
          { "RefusesUnsafe(0)", "RefusesWhileHeard(0)", "Refuses(0)", "Stop(0)", "ShowPaused(0)" } },
        { "Play on an empty deck", M::kMessageSafeLivePlay, 1, [](FakePorts& p) { p.loaded = false; },
          { "RefusesUnsafe(1)", "RefusesWhileHeard(1)" } },
        { "Play while a deck is heard", M::kMessageSafeLivePlay, 1, [](FakePorts& p) { p.heard = true; },
          { "RefusesUnsafe(1)", "RefusesWhileHeard(1)" } },
        { "Play on a deck that is heard", M::kMessageSafeLivePlay, 1, [](FakePorts& p) { p.unsafe = true; },
          { "RefusesUnsafe(1)" } },
        { "Play with Safe Live Mode off", M::kMessageSafeLivePlay, 1, [](FakePorts& p) { p.safeLive = false; }, {} },
        { "Play naming no deck", M::kMessageSafeLivePlay, 7, [](FakePorts&) { }, {} },
        { "jump", M::kMessageSafeLiveJump, 1, [](FakePorts&) { }, { "RefusesUnsafe(1)", "PanelJumpToStart(1)" } },
        { "jump on a deck that is heard", M::kMessageSafeLiveJump, 1, [](FakePorts& p) { p.unsafe = true; },
          { "RefusesUnsafe(1)" } },
        { "guard", M::kMessageSafeLiveGuard, 0, [](FakePorts&) { }, { "RefusesUnsafe(0)" } },
    };
    for (const auto& c : cases) {
        FakePorts ports;
        c.set(ports);
        DeckTransport transport(ports, ports, ports, ports, ports);
        CommandTable table;
        ASSERT_TRUE(transport.Register(table));
        ASSERT_TRUE(table.Deliver(c.message, c.deck, 0)) << c.name;
        EXPECT_EQ(ports.calls, c.calls) << c.name;
    }
}

// The autoplay refusal is asked before the deck is looked up, so a message naming no deck still
// records "RefusesSeek" and then stops.
TEST(DeckTransport, ASeekGoesToTheDeckItNamesUnlessAutoplayRefuses)
{
    const PlayCase cases[] = {
        { "manual", [](FakePorts&) { }, { "RefusesSeek", "Seek(1,4410)" } },
        { "autoplay", [](FakePorts& p) { p.autoplay = true; }, { "RefusesSeek" } },
        { "no deck named", [](FakePorts& p) { p.namedDeck = -1; }, { "RefusesSeek" } },
        // The transport's own guards do not apply: an empty deck still seeks.
        { "empty deck", [](FakePorts& p) { p.loaded = p.hasDeck = false; }, { "RefusesSeek", "Seek(1,4410)" } },
    };
    for (const PlayCase& c : cases) {
        FakePorts ports;
        c.set(ports);
        DeckTransport transport(ports, ports, ports, ports, ports);
        CommandTable table;
        ASSERT_TRUE(transport.Register(table));
        // The position comes first here and the value that names the deck second, the other way
        // round from the cue-pause message, which leads with the deck.
        ASSERT_TRUE(table.Deliver(MainCommand::kMessageSeekDeck, 4410, 1)) << c.name;
        EXPECT_EQ(ports.calls, c.calls) << c.name;
    }
}

} // namespace
