// Safe Live Mode over fake ports: the switch shows itself and reaches the
// panels, the refusals while a deck plays or the output runs, of a start or
// stop that would be heard and of an action on a heard deck (the tip shown
// only when refused), and its row with the menu state MenuState gives and
// its key.
#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"
#include "SafeLiveMode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// One object stands in for all three ports, so their calls land in a single list and the order
// across ports can be checked. The queries answer from plain fields and are not recorded.
struct FakePorts : SafeLiveState, SafeLiveConsole, SafeLiveShow {
    bool on = false, playing = false, output = false;
    // Index 0 is deck A and 1 is deck B. These fields are not tied to playing or output, so a test
    // must set the very one that the tested method asks for.
    bool deckPlaying[2] = { false, false }, fadedOut[2] = { false, false }, heard[2] = { false, false };
    Calls calls;

    bool IsOn() const override { return on; }
    void SetOn(bool value) override
    {
        // The value is kept as well as recorded, because the next switch depends on what IsOn then
        // answers.
        on = value;
        calls.push_back(value ? "SetOn(1)" : "SetOn(0)");
    }
    bool IsAnyDeckPlaying() const override { return playing; }
    bool IsOutputRunning() const override { return output; }
    bool IsDeckPlaying(int deck) const override { return deckPlaying[deck]; }
    bool IsDeckFadedOut(int deck) const override { return fadedOut[deck]; }
    bool IsDeckHeard(int deck) const override { return heard[deck]; }
    void ShowMode(bool value) override { calls.push_back(value ? "ShowMode(1)" : "ShowMode(0)"); }
    void CopyToPanels(bool value) override { calls.push_back(value ? "CopyToPanels(1)" : "CopyToPanels(0)"); }
    void ShowRefusal() override { calls.push_back("ShowRefusal"); }
};

TEST(SafeLiveMode, TheCommandSwitchesTheModeShowsItAndHandsItToThePanels)
{
    FakePorts ports;
    SafeLiveMode mode(ports, ports, ports);
    CommandTable table;
    ASSERT_TRUE(mode.Register(table));
    ASSERT_TRUE(table.Perform(MainCommand::kSafeLiveMode, 0));
    EXPECT_TRUE(mode.IsOn());
    // The same command with the same argument now turns the mode off, since IsOn answers true by
    // this point.
    ASSERT_TRUE(table.Perform(MainCommand::kSafeLiveMode, 0));
    EXPECT_FALSE(mode.IsOn());
    // Called by itself, this passes on the current value without a SetOn or ShowMode, which
    // accounts for the second CopyToPanels(0) at the end of the list.
    mode.CopyToPanels();
    EXPECT_EQ(ports.calls, (Calls{ "SetOn(1)", "ShowMode(1)", "CopyToPanels(1)", "SetOn(0)", "ShowMode(0)",
                                   "CopyToPanels(0)", "CopyToPanels(0)" }));
}

TEST(SafeLiveMode, ItRefusesWhileADeckPlaysOrTheOutputRunsAndSaysSo)
{
    const struct {
        const char* name;
        bool on, playing, output;
        // The two answers differ only in the last row: a running output alone makes
        // RefusesWhileOutput true and leaves RefusesWhilePlaying false.
        bool whilePlaying, whileOutput;
    } cases[] = {
        { "off", false, true, true, false, false },
        { "on, all quiet", true, false, false, false, false },
        { "on, a deck plays", true, true, true, true, true },
        // The output runs for a sample or the microphone with both decks stopped.
        { "on, the output runs", true, false, true, false, true },
    };
    for (const auto& c : cases) {
        FakePorts ports;
        ports.on = c.on;
        ports.playing = c.playing;
        ports.output = c.output;
        SafeLiveMode mode(ports, ports, ports);
        EXPECT_EQ(mode.RefusesWhilePlaying(), c.whilePlaying) << c.name;
        EXPECT_EQ(ports.calls, c.whilePlaying ? Calls{ "ShowRefusal" } : Calls{}) << c.name;
        // Without this, a row refused both times would hold two ShowRefusal entries at the second
        // comparison.
        ports.calls.clear();
        EXPECT_EQ(mode.RefusesWhileOutput(), c.whileOutput) << c.name;
        EXPECT_EQ(ports.calls, c.whileOutput ? Calls{ "ShowRefusal" } : Calls{}) << c.name;
    }
}

TEST(SafeLiveMode, ADeckStartsOrStopsOnlyWhenNothingIsHeardOrTheFaderShutsItOut)
{
    const struct {
        const char* name;
        // In the last row both decks play, yet deck A being faded out is enough to let the action
        // through.
        bool on, aPlaying, bPlaying, aFadedOut;
        bool refused;
    } cases[] = {
        { "off", false, true, true, false, false },
        { "both stopped", true, false, false, false, false },
        { "this deck plays", true, true, false, false, true },
        // Starting deck A would be heard over deck B.
        { "the other deck plays", true, false, true, false, true },
        { "faded out", true, true, true, true, false },
    };
    for (const auto& c : cases) {
        FakePorts ports;
        ports.on = c.on;
        // Only the per-deck fields are set. The fields playing, output and heard stay false, so a
        // refusal here must come from the state of the single decks.
        ports.deckPlaying[0] = c.aPlaying;
        ports.deckPlaying[1] = c.bPlaying;
        ports.fadedOut[0] = c.aFadedOut;
        SafeLiveMode mode(ports, ports, ports);
        EXPECT_EQ(mode.RefusesStartOrStop(0), c.refused) << c.name;
        EXPECT_EQ(ports.calls, c.refused ? Calls{ "ShowRefusal" } : Calls{}) << c.name;
    }
}

TEST(SafeLiveMode, AnActionOnAHeardDeckIsRefusedWhileTheModeIsOn)
{
    FakePorts ports;
    ports.heard[1] = true;
    SafeLiveMode mode(ports, ports, ports);
    EXPECT_FALSE(mode.RefusesUnsafeDeck(1)) << "the mode is off";
    ports.on = true;
    EXPECT_FALSE(mode.RefusesUnsafeDeck(0)) << "deck A is not heard";
    // This comes before the refused call, so it proves that neither of the two passes above showed
    // the tip.
    EXPECT_EQ(ports.calls, Calls{});
    EXPECT_TRUE(mode.RefusesUnsafeDeck(1));
    EXPECT_EQ(ports.calls, Calls{ "ShowRefusal" });
}

TEST(SafeLiveMode, ItsRowShowsTheMenuStateAndKeyTheWindowGaveIt)
{
    FakePorts ports;
    SafeLiveMode mode(ports, ports, ports);
    CommandTable table;
    ASSERT_TRUE(mode.Register(table));
    // With no role bit set and with all of them set, the row must still agree with MenuState.
    for (uint32_t roles : { 0u, ~0u }) {
        for (bool on : { false, true }) {
            MenuSnapshot s;
            s.providedRoles = roles;
            s.safeLive = on;
            MenuState state;
            state.Compute(s);
            EXPECT_EQ(table.Enabled(MainCommand::kSafeLiveMode, s), state.Enabled(MainCommand::kSafeLiveMode));
            EXPECT_EQ(table.Checked(MainCommand::kSafeLiveMode, s), state.Checked(MainCommand::kSafeLiveMode));
            // A fixed expectation on top of the comparison, so that the row and MenuState cannot
            // agree on a wrong tick.
            EXPECT_EQ(table.Checked(MainCommand::kSafeLiveMode, s), on ? 1 : 0);
        }
    }
    // 'L' is 0x4C, so the whole key value is 0x0001004C.
    EXPECT_EQ(table.Find(MainCommand::kSafeLiveMode)->defaultKey, 0x00010000u | 'L');
    // The table already holds this command, so a second Register fails and leaves exactly one
    // entry in Refusals.
    SafeLiveMode again(ports, ports, ports);
    EXPECT_FALSE(again.Register(table));
    EXPECT_EQ(table.Refusals().size(), 1u);
}

} // namespace
