// Keys' and MIDI's share of the window over fake ports, each step recorded
// in order: the scratch modes kept in the window's state and the processing
// alike, a jog touch, the event message copying the sender's event (and
// naming none), the library's edit-state message turning shortcuts off and
// on with one refresh, the window in front while a floating window's key
// runs, and the messages each registers.
#include "CommandTable.h"
#include "KeyInput.h"
#include "LMidiEvent.h"
#include "MainCommandIds.h"
#include "MainShellPorts.h"
#include "MidiInputFeature.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Keeps its own scratch mode for each deck, apart from the window's state, so a test can check
// that the feature changed both and not just one.
struct FakeProcessing : MidiProcessing {
    Calls calls;
    bool mode[2] = { false, false };

    void Process(int command, const LMidiEvent& e) override
    {
        // The order is command, status, data1, data2, ticks, milliseconds. The numbers come out in
        // decimal, so a status of 0x90 reads as 144.
        calls.push_back("Process(" + std::to_string(command) + "," + std::to_string(e.status) + "," +
                        std::to_string(e.data1) + "," + std::to_string(e.data2) + "," + std::to_string(e.ticks) +
                        "," + std::to_string(e.timeMs) + ")");
    }
    void SetScratchMode(int deck, bool on) override
    {
        // The deck indexes an array of two, so the feature has to turn away any deck other than 0
        // and 1 before it calls.
        mode[deck] = on;
        calls.push_back("SetScratchMode(" + std::to_string(deck) + "," + (on ? "on" : "off") + ")");
    }
    void BeginScratch(int deck) override { calls.push_back("BeginScratch(" + std::to_string(deck) + ")"); }
    void EndScratchMode(int deck) override
    {
        mode[deck] = false;
        calls.push_back("EndScratchMode(" + std::to_string(deck) + ")");
    }
};

// Counts the refreshes, because a missing one and a doubled one must both be noticed.
struct FakeControls : KeyInputControls {
    int refreshes = 0;
    void EnableControls() override { ++refreshes; }
};

// After each run the mode is read in three places, the window's state, the feature and the
// processing, and all must agree. Turning off always reaches EndScratchMode for a valid deck, even
// if the mode was never on; a jog touch changes no mode.
TEST(MidiInput, ScratchModesStayTheSameInTheStateAndTheProcessing)
{
    const struct {
        const char* name;
        std::function<void(MidiInputFeature&)> run;
        bool stateA, stateB;
        Calls calls;
    } cases[] = {
        { "on for B", [](MidiInputFeature& f) { f.TurnOnScratchMode(1); }, false, true, { "SetScratchMode(1,on)" } },
        { "on then off for A",
          [](MidiInputFeature& f) {
              f.TurnOnScratchMode(0);
              f.TurnOffScratchMode(0);
          },
          false, false, { "SetScratchMode(0,on)", "EndScratchMode(0)" } },
        { "off when never on still ends a running scratch", [](MidiInputFeature& f) { f.TurnOffScratchMode(1); },
          false, false, { "EndScratchMode(1)" } },
        { "a jog touch", [](MidiInputFeature& f) { f.BeginScratch(0); }, false, false, { "BeginScratch(0)" } },
        { "no such deck",
          [](MidiInputFeature& f) {
              // The three calls use 2 and -1, just past either end of the valid decks 0 and 1, and
              // none may reach the processing or change a mode.
              f.TurnOnScratchMode(2);
              f.TurnOffScratchMode(-1);
              f.BeginScratch(2);
          },
          false, false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainCommandState state;
        FakeProcessing processing;
        MidiInputFeature midi(state, processing);
        c.run(midi);
        EXPECT_EQ(processing.calls, c.calls);
        EXPECT_EQ(state.midiScratchMode[0], c.stateA);
        EXPECT_EQ(state.midiScratchMode[1], c.stateB);
        EXPECT_EQ(midi.ScratchMode(0), c.stateA);
        EXPECT_EQ(midi.ScratchMode(1), c.stateB);
        EXPECT_EQ(processing.mode[0], c.stateA);
        EXPECT_EQ(processing.mode[1], c.stateB);
        // Asking about a deck that does not exist answers false.
        EXPECT_FALSE(midi.ScratchMode(2));
    }
}

// The first value carries the command and the second the address of the sender's event, which has
// to stay alive until Deliver returns. The fields arrive under the processing's own names,
// milliseconds as timeMs.
TEST(MidiInput, TheEventMessageRunsACopyOfTheSendersEventUnderItsCommand)
{
    MainCommandState state;
    FakeProcessing processing;
    MidiInputFeature midi(state, processing);
    CommandTable table;
    ASSERT_TRUE(midi.Register(table));

    MainMidiEvent event;
    event.ticks = 7;
    event.status = 0x90;
    event.data1 = 0x24;
    event.data2 = 127;
    event.milliseconds = 1234;
    // The command sits in the low 16 bits; the bits above are the sender's.
    const long a = (1L << 20) | MainCommand::kCmdPlayPauseA;
    // The first value is 1048576 + 1433 = 1050009. Only if the upper bits are masked off does the
    // command come out as the 1433 expected below.
    EXPECT_TRUE(table.Deliver(MainCommand::kMessageMidiEvent, a, reinterpret_cast<intptr_t>(&event)));
    EXPECT_EQ(processing.calls, (Calls { "Process(1433,144,36,127,7,1234)" }));

    processing.calls.clear();
    // With no event the message still counts as handled, so Deliver answers true though nothing is
    // processed.
    EXPECT_TRUE(table.Deliver(MainCommand::kMessageMidiEvent, MainCommand::kCmdPlayPauseA, 0));
    EXPECT_EQ(processing.calls, Calls {}) << "a message naming no event runs nothing";

    MidiInputFeature again(state, processing);
    EXPECT_FALSE(again.Register(table));
    EXPECT_EQ(table.Refusals().size(), 1u);
}

TEST(KeyInput, TheEditStateMessageTurnsShortcutsOffAndOnWithOneRefreshEach)
{
    MainCommandState state;
    FakeControls controls;
    KeyInput keys(state, controls);
    CommandTable table;
    ASSERT_TRUE(keys.Register(table));
    ASSERT_TRUE(keys.ShortcutsEnabled());

    // Zero turns shortcuts off and any other value tried here, 1 or 5, turns them on. The repeated
    // zero checks that a message that changes nothing still refreshes the controls once.
    const struct {
        long a;
        bool enabled;
    } steps[] = { { 0, false }, { 0, false }, { 1, true }, { 5, true }, { 0, false } };
    int refreshes = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.a);
        EXPECT_TRUE(table.Deliver(MainCommand::kMessageEditState, step.a, 0));
        EXPECT_EQ(keys.ShortcutsEnabled(), step.enabled);
        EXPECT_EQ(state.keyShortcutsEnabled, step.enabled);
        // The expected count grows by one with each message, so it catches a refresh that is
        // skipped as well as one done twice.
        EXPECT_EQ(controls.refreshes, ++refreshes);
    }

    KeyInput again(state, controls);
    EXPECT_FALSE(again.Register(table));
    EXPECT_EQ(table.Refusals().size(), 1u);
}

// InFront puts a window in front for the length of one run, hands back the run's answer and
// restores what was in front before. Traced here, Front goes from the main window to 2, 3, 2 and
// back to the main window.
TEST(KeyInput, AFloatingWindowIsInFrontOnlyWhileItsKeyRuns)
{
    MainCommandState state;
    FakeControls controls;
    KeyInput keys(state, controls);
    ASSERT_EQ(keys.Front(), KeyInput::kMainWindow);
    int seenInside = -1, seenNested = -1;
    const bool handled = keys.InFront(2, [&] {
        seenInside = keys.Front();
        keys.InFront(3, [&] {
            seenNested = keys.Front();
            return false;
        });
        // True only if the inner run put 2 back. The inner run's own false is dropped, so handled
        // also shows that the outer answer is not overwritten by it.
        return keys.Front() == 2;
    });
    EXPECT_TRUE(handled) << "the answer of the run, with the outer window back in front";
    EXPECT_EQ(seenInside, 2);
    EXPECT_EQ(seenNested, 3);
    EXPECT_EQ(keys.Front(), KeyInput::kMainWindow);
}

// Both features share one table here, which also shows that their messages do not collide.
TEST(InputFeatures, EachRegistersItsMessageAndNoCommand)
{
    MainCommandState state;
    FakeProcessing processing;
    FakeControls controls;
    MidiInputFeature midi(state, processing);
    KeyInput keys(state, controls);
    CommandTable table;
    ASSERT_TRUE(midi.Register(table));
    ASSERT_TRUE(keys.Register(table));
    EXPECT_TRUE(table.Ids().empty());
    EXPECT_EQ(table.MessageIds(), (std::vector<int> { MainCommand::kMessageMidiEvent, MainCommand::kMessageEditState }));
    EXPECT_TRUE(table.Refusals().empty());
}

} // namespace
