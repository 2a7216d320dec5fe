// The deck cues' rules over fake ports, each step recorded in order: every
// command row reaching its action for its deck and cue, using a cue point
// (setting it, or seeking and starting, autoplay holding the deck, Safe Live
// Mode's refusal), clearing cue points and their loops under the cue lock,
// applying a cue's beat loop and a chosen length (the toggle, the refusals,
// the length kept on first use), the loop steps within
// the lengths, the whole-track loop's refusals and toggle, the panels'
// messages (the deck they name, Safe Live Mode keeping a heard deck's cue
// points, the refreshes), the rows' menu states against the window's own and
// their default keys.
#include "CommandTable.h"
#include "DeckCues.h"
#include "MainCommandIds.h"
#include "MenuState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
using M = MainCommand;

// One object plays all six ports, so calls through different ports land in a single list and their
// order can be compared. The questions answer from the fields and ignore which deck or cue is
// asked about. The actions just record themselves and change no field: after StopLoop, for
// example, loopActive is still true.
struct FakePorts : CueDecks, CueState, CuePoints, CueStore, CueBeatLoops, CueWindow {
    // The defaults describe a loaded, stopped deck on which a beat loop runs. Each case then
    // changes just the fields it is about.
    bool hasDeck = true, hasPanel = true, panelHasDeck = true, loaded = true, loopActive = true, unsafe = false;
    bool playing = false, shown = true, cueSet = true, locked = false, beatsKnown = true, autoplayRefuses = false;
    // The length picked in the panel's chooser, as an index into the lengths. It differs from
    // cueLength so that a KeepLength call shows which of the two was used.
    int chosen = 7;
    double beats = 4;
    // The cue whose loop is applied, or -1 for none; the length kept for a cue, or -1 for none
    // yet; and the autoplay mode, which the cases use as 0 for off, 1 for starting and 2 for on.
    int applied = 2, cueLength = 5, autoplay = 0;
    Calls calls;

    void Log(const std::string& what, int deck) { calls.push_back(what + "(" + std::to_string(deck) + ")"); }
    void Log(const std::string& what, int deck, int n)
    {
        calls.push_back(what + "(" + std::to_string(deck) + "," + std::to_string(n) + ")");
    }

    bool HasDeck(int) const override { return hasDeck; }
    bool HasPanel(int) const override { return hasPanel; }
    bool PanelHasDeck(int) const override { return panelHasDeck; }
    bool IsLoaded(int) const override { return loaded; }
    bool IsPlaying(int) const override { return playing; }
    bool ShowsCue(int, int) const override { return shown; }
    bool CueIsSet(int, int) const override { return cueSet; }
    bool CuesLocked(int) const override { return locked; }
    bool HasBeats(int) const override { return beatsKnown; }
    int ChosenLength(int) const override { return chosen; }
    bool IsLoopActive(int) const override { return loopActive; }
    double LoopBeats(int) const override { return beats; }
    int AppliedCueLoop(int) const override { return applied; }
    int CueLoopLength(int, int) const override { return cueLength; }

    void Set(int deck, int cue) override { Log("Set", deck, cue); }
    void Unset(int deck, int cue) override { Log("Unset", deck, cue); }
    void SeekTo(int deck, int cue) override { Log("SeekTo", deck, cue); }
    void Play(int deck) override { Log("Play", deck); }
    void ShowLocked(int deck) override { Log("ShowLocked", deck); }
    void Save(int deck, int cue) override { Log("Save", deck, cue); }
    void Reload(int deck) override { Log("Reload", deck); }
    void ShowText(int deck, int cue) override { Log("ShowText", deck, cue); }
    void ShowTexts(int deck) override { Log("ShowTexts", deck); }
    void ToggleLock(int deck) override { Log("ToggleLock", deck); }

    void KeepLength(int deck, int cue, int length) override
    {
        calls.push_back("KeepLength(" + std::to_string(deck) + "," + std::to_string(cue) + "," +
                        std::to_string(length) + ")");
    }
    void RunLoop(int deck, int cue) override { Log("RunLoop", deck, cue); }
    void ClearLoop(int deck, int cue) override { Log("ClearLoop", deck, cue); }
    void ResizeLoop(int deck, int cue, int length) override
    {
        calls.push_back("ResizeLoop(" + std::to_string(deck) + "," + std::to_string(cue) + "," +
                        std::to_string(length) + ")");
    }
    void ChooseLength(int deck, int length) override { Log("ChooseLength", deck, length); }
    void MarkLength(int deck) override { Log("MarkLength", deck); }
    void StopLoop(int deck) override { Log("StopLoop", deck); }
    void LoopWholeTrack(int deck) override { Log("LoopWholeTrack", deck); }
    void SaveLoop(int deck) override { Log("SaveLoop", deck); }

    // Unlike the const questions, the two refusals record that they were asked. The expected lists
    // therefore fix when a guard is asked and how often, not just its effect.
    bool RefusesUnsafeDeckAction(int deck) override
    {
        Log("RefusesUnsafe", deck);
        return unsafe;
    }
    int AutoplayMode() const override { return autoplay; }
    void ShowAutoplayTip() override { calls.push_back("AutoplayTip"); }
    bool RefusesInAutoplay() override
    {
        calls.push_back("RefusesAutoplay");
        return autoplayRefuses;
    }
    void RefreshMarks() override { calls.push_back("Marks"); }
    void RefreshDeckView(int deck) override { Log("DeckView", deck); }
    void RefreshControls() override { calls.push_back("Refresh"); }
};

// The feature registered in a table of its own over the fake ports.
struct Registered {
    // The order of these members matters. The cues are built over the ports, and the initializer
    // of registered uses both the cues and the table, so it has to come last.
    FakePorts ports;
    DeckCues cues { ports, ports, ports, ports, ports, ports };
    CommandTable table;
    // Registration runs while the struct is being built. Tests that depend on it check this flag.
    bool registered = cues.Register(table);
};

// Ids in a block are the block's first id plus the cue or length index, so kFirstDeckCueB + 3 must
// reach deck 1, cue 3. The two loop steps start from the fake's kept length 5 on applied cue 2,
// which gives 6 for the increase and 4 for the decrease.
TEST(DeckCues, EveryCommandRowReachesItsActionForItsDeckAndCue)
{
    const struct {
        int id;
        Calls calls;
    } rows[] = {
        { M::kFirstDeckCueA, { "RefusesUnsafe(0)", "SeekTo(0,0)", "Play(0)" } },
        { M::kFirstDeckCueA + 7, { "RefusesUnsafe(0)", "SeekTo(0,7)", "Play(0)" } },
        { M::kFirstDeckCueB + 3, { "RefusesUnsafe(1)", "SeekTo(1,3)", "Play(1)" } },
        { M::kFirstCueBeatLoopA + 1, { "RefusesAutoplay", "RefusesUnsafe(0)", "RunLoop(0,1)", "Marks", "DeckView(0)" } },
        { M::kFirstCueBeatLoopB + 7, { "RefusesAutoplay", "RefusesUnsafe(1)", "RunLoop(1,7)", "Marks", "DeckView(1)" } },
        { M::kFirstLoopLengthA, { "ChooseLength(0,0)" } },
        { M::kFirstLoopLengthB + 11, { "ChooseLength(1,11)" } },
        { M::kCmdCueLockA, { "ToggleLock(0)" } },
        { M::kCmdCueLockB, { "ToggleLock(1)" } },
        { M::kCmdLoopTrackB, { "RefusesUnsafe(1)", "LoopWholeTrack(1)" } },
        { M::kCmdIncreaseBeatLoopA, { "ResizeLoop(0,2,6)" } },
        { M::kCmdDecreaseBeatLoopB, { "ResizeLoop(1,2,4)" } },
        { M::kCmdSaveLoopA, { "SaveLoop(0)" } },
        { M::kCmdSaveLoopB, { "SaveLoop(1)" } },
    };
    for (const auto& row : rows) {
        // A fresh feature for each row keeps one row's calls out of the next row's list.
        Registered r;
        ASSERT_TRUE(r.registered);
        ASSERT_TRUE(r.table.Perform(row.id, 0)) << row.id;
        EXPECT_EQ(r.ports.calls, row.calls) << row.id;
    }
    // The chooser belongs to a panel showing a deck.
    Registered r;
    r.ports.panelHasDeck = false;
    r.table.Perform(M::kFirstLoopLengthA + 3, 0);
    EXPECT_EQ(r.ports.calls, Calls {});
    // No deck or cue beyond A and B and the eight.
    r.cues.UseCue(2, 0);
    // Each index is just outside its range: deck 2, cue 8, cue -1, length 12. These calls must
    // return before any guard is asked, since a guard would leave an entry in the list.
    r.cues.UseCue(0, 8);
    r.cues.ApplyCueLoop(1, -1);
    r.cues.ChooseLoopLength(0, 12);
    EXPECT_EQ(r.ports.calls, Calls {});
}

using Arrange = void (*)(FakePorts&);

// The expected lists show the order of the checks. A missing deck or panel ends the call silently,
// then Safe Live Mode is asked, and an empty deck or a hidden column stops it after that. The
// hidden case also leaves the cue unset, so it shows that a cue point nobody can see is not set
// either.
TEST(DeckCues, UsingACueSetsItOrPlaysFromItUnderTheWindowsGuards)
{
    const struct {
        const char* name;
        Arrange set;
        Calls calls;
    } cases[] = {
        { "a set cue, deck stopped", [](FakePorts&) { }, { "RefusesUnsafe(1)", "SeekTo(1,4)", "Play(1)" } },
        { "a set cue, deck playing", [](FakePorts& p) { p.playing = true; }, { "RefusesUnsafe(1)", "SeekTo(1,4)" } },
        // Autoplay keeps the deck where it is but starts it all the same.
        { "autoplay starting", [](FakePorts& p) { p.autoplay = 1; }, { "RefusesUnsafe(1)", "AutoplayTip", "Play(1)" } },
        { "autoplay on, playing", [](FakePorts& p) { p.autoplay = 2; p.playing = true; },
          { "RefusesUnsafe(1)", "AutoplayTip" } },
        // An unset cue is set where the deck is, even in autoplay.
        { "an unset cue", [](FakePorts& p) { p.cueSet = false; p.autoplay = 2; }, { "RefusesUnsafe(1)", "Set(1,4)" } },
        { "Safe Live Mode", [](FakePorts& p) { p.unsafe = true; }, { "RefusesUnsafe(1)" } },
        { "empty deck", [](FakePorts& p) { p.loaded = false; }, { "RefusesUnsafe(1)" } },
        { "column hidden", [](FakePorts& p) { p.shown = false; p.cueSet = false; }, { "RefusesUnsafe(1)" } },
        { "no panel", [](FakePorts& p) { p.hasPanel = false; }, {} },
        { "no engine deck", [](FakePorts& p) { p.hasDeck = false; }, {} },
    };
    for (const auto& c : cases) {
        Registered r;
        c.set(r.ports);
        // The cue is used directly instead of through its row, with a deck and cue other than 0 so
        // that mixed-up arguments would show.
        r.cues.UseCue(1, 4);
        EXPECT_EQ(r.ports.calls, c.calls) << c.name;
    }
}

// The two calls look at the lock at different points. A cue point that is not set returns before
// the lock, so nothing is shown for it, while clearing a loop reports the lock whether or not the
// cue is set. The loop is stopped first only if one is running and it belongs to this very cue;
// otherwise ClearLoop comes alone.
TEST(DeckCues, ClearingKeepsLockedCuePointsAndStopsTheAppliedLoopFirst)
{
    const struct {
        const char* name;
        Arrange set;
        // What ClearCue records, then what ClearCueLoop records from the same starting state.
        Calls cue, loop;
    } cases[] = {
        { "the applied cue", [](FakePorts&) { }, { "Unset(0,2)" },
          { "RefusesUnsafe(0)", "StopLoop(0)", "Marks", "ClearLoop(0,2)" } },
        { "no loop running", [](FakePorts& p) { p.loopActive = false; }, { "Unset(0,2)" }, { "ClearLoop(0,2)" } },
        { "another cue's loop applied", [](FakePorts& p) { p.applied = 5; }, { "Unset(0,2)" }, { "ClearLoop(0,2)" } },
        // An unset cue point has nothing to clear; its loop length still goes.
        { "unset", [](FakePorts& p) { p.cueSet = false; }, {},
          { "RefusesUnsafe(0)", "StopLoop(0)", "Marks", "ClearLoop(0,2)" } },
        { "locked", [](FakePorts& p) { p.locked = true; }, { "ShowLocked(0)" }, { "ShowLocked(0)" } },
        { "locked and unset", [](FakePorts& p) { p.locked = true; p.cueSet = false; }, {}, { "ShowLocked(0)" } },
        { "empty deck", [](FakePorts& p) { p.loaded = false; }, {}, {} },
        { "no panel", [](FakePorts& p) { p.hasPanel = false; }, {}, {} },
        { "no engine deck", [](FakePorts& p) { p.hasDeck = false; }, {}, {} },
    };
    for (const auto& c : cases) {
        Registered r;
        c.set(r.ports);
        // Cue 2 is the cue the fake reports as applied, so the default case takes the path that
        // stops the loop.
        r.cues.ClearCue(0, 2);
        EXPECT_EQ(r.ports.calls, c.cue) << c.name << ", cue point";
        // Emptying the list is all the reset that is needed, because the actions of the first call
        // changed nothing in the fake.
        r.ports.calls.clear();
        r.cues.ClearCueLoop(0, 2);
        EXPECT_EQ(r.ports.calls, c.loop) << c.name << ", beat loop";
    }
    Registered r;
    // Cue 8 and deck 2 lie just past the ends and must leave no trace.
    r.cues.ClearCue(0, 8);
    r.cues.ClearCueLoop(2, 0);
    EXPECT_EQ(r.ports.calls, Calls {});
}

// Apply works on the cue it is given, cue 4, while a chosen length goes to whichever cue's loop is
// applied, cue 2 by default. Apply leaves a kept length as it is and stores the chosen 7 only when
// the cue has -1. LengthChosen stores 7 and runs the loop again without asking Safe Live Mode.
TEST(DeckCues, ACuesBeatLoopTogglesKeepsTheChosenLengthOnFirstUseAndAsksItsRefusals)
{
    const struct {
        const char* name;
        Arrange set;
        // What ApplyCueLoop records, then what LengthChosen records. The second list starts with
        // MarkLength in each case, because the mark is set before anything can refuse.
        Calls apply, chosen;
    } cases[] = {
        { "another cue's loop applied", [](FakePorts&) { },
          { "RefusesAutoplay", "RefusesUnsafe(0)", "RunLoop(0,4)", "Marks", "DeckView(0)" },
          { "MarkLength(0)", "RefusesAutoplay", "KeepLength(0,2,7)", "RunLoop(0,2)", "DeckView(0)" } },
        { "no length kept yet", [](FakePorts& p) { p.cueLength = -1; },
          { "RefusesAutoplay", "RefusesUnsafe(0)", "KeepLength(0,4,7)", "RunLoop(0,4)", "Marks", "DeckView(0)" },
          { "MarkLength(0)", "RefusesAutoplay", "KeepLength(0,2,7)", "RunLoop(0,2)", "DeckView(0)" } },
        // Pressed again, the applied loop stops, even in autoplay; Safe Live
        // Mode keeps a heard deck's.
        { "its own loop applied", [](FakePorts& p) { p.applied = 4; p.autoplayRefuses = true; },
          { "RefusesUnsafe(0)", "StopLoop(0)", "Marks", "DeckView(0)" }, { "MarkLength(0)", "RefusesAutoplay" } },
        { "its own loop applied, heard", [](FakePorts& p) { p.applied = 4; p.unsafe = true; },
          { "RefusesUnsafe(0)", "DeckView(0)" },
          { "MarkLength(0)", "RefusesAutoplay", "KeepLength(0,4,7)", "RunLoop(0,4)", "DeckView(0)" } },
        { "autoplay", [](FakePorts& p) { p.autoplayRefuses = true; }, { "RefusesAutoplay" },
          { "MarkLength(0)", "RefusesAutoplay" } },
        { "Safe Live Mode", [](FakePorts& p) { p.unsafe = true; }, { "RefusesAutoplay", "RefusesUnsafe(0)" },
          { "MarkLength(0)", "RefusesAutoplay", "KeepLength(0,2,7)", "RunLoop(0,2)", "DeckView(0)" } },
        { "no cue's loop applied", [](FakePorts& p) { p.applied = -1; },
          { "RefusesAutoplay", "RefusesUnsafe(0)", "RunLoop(0,4)", "Marks", "DeckView(0)" }, { "MarkLength(0)" } },
        // The chooser's mark follows the panel whatever the deck holds.
        { "no tempo", [](FakePorts& p) { p.beatsKnown = false; }, {}, { "MarkLength(0)" } },
        { "no panel", [](FakePorts& p) { p.hasPanel = false; }, {}, { "MarkLength(0)" } },
        { "no engine deck", [](FakePorts& p) { p.hasDeck = false; }, {}, { "MarkLength(0)" } },
    };
    for (const auto& c : cases) {
        Registered r;
        c.set(r.ports);
        // With applied at its default 2 this starts another cue's loop. The cases that set applied
        // to 4 make the same call a toggle, which skips the autoplay question and goes straight to
        // stopping. The deck view is refreshed there even if Safe Live Mode keeps the loop.
        r.cues.ApplyCueLoop(0, 4);
        EXPECT_EQ(r.ports.calls, c.apply) << c.name << ", apply";
        r.ports.calls.clear();
        // No cue is passed. The cue comes from AppliedCueLoop and the length from ChosenLength, so
        // applied at 4 gives KeepLength(0,4,7) and applied at -1 leaves just the mark.
        r.cues.LengthChosen(0);
        EXPECT_EQ(r.ports.calls, c.chosen) << c.name << ", length chosen";
    }
}

// A step moves the applied cue's kept length by one index within 0 to 11, so 5 becomes 6 or 4. The
// fake keeps the beats and the index apart, which lets each limit be tried alone: at 32 beats the
// increase is refused although index 5 has room above it. From -1, no length kept, an increase
// lands on index 0 and a decrease does nothing.
TEST(DeckCues, TheLoopStepsResizeTheAppliedCuesLoopWithinTheLengths)
{
    const struct {
        const char* name;
        void (*set)(FakePorts&);
        Calls increase, decrease;
    } cases[] = {
        { "a beat loop mid-table", [](FakePorts&) { }, { "ResizeLoop(0,2,6)" }, { "ResizeLoop(0,2,4)" } },
        { "no engine deck", [](FakePorts& p) { p.hasDeck = false; }, {}, {} },
        { "empty deck", [](FakePorts& p) { p.loaded = false; }, {}, {} },
        { "no loop running", [](FakePorts& p) { p.loopActive = false; }, {}, {} },
        { "no cue's loop applied", [](FakePorts& p) { p.applied = -1; }, {}, {} },
        { "the whole track's loop", [](FakePorts& p) { p.beats = -1; }, {}, {} },
        // The beats the deck runs bound the steps as well as the table does.
        { "32 beats", [](FakePorts& p) { p.beats = 32; }, {}, { "ResizeLoop(0,2,4)" } },
        { "an eighth", [](FakePorts& p) { p.beats = 0.125; }, { "ResizeLoop(0,2,6)" }, {} },
        { "the longest length", [](FakePorts& p) { p.cueLength = 11; }, {}, { "ResizeLoop(0,2,10)" } },
        { "the shortest length", [](FakePorts& p) { p.cueLength = 0; }, { "ResizeLoop(0,2,1)" }, {} },
        { "no length kept", [](FakePorts& p) { p.cueLength = -1; }, { "ResizeLoop(0,2,0)" }, {} },
    };
    for (const auto& c : cases) {
        Registered r;
        c.set(r.ports);
        r.cues.IncreaseBeatLoop(0);
        EXPECT_EQ(r.ports.calls, c.increase) << c.name << ", increase";
        // Both steps start from the same kept length, because ResizeLoop is recorded but does not
        // change cueLength.
        r.ports.calls.clear();
        r.cues.DecreaseBeatLoop(0);
        EXPECT_EQ(r.ports.calls, c.decrease) << c.name << ", decrease";
    }
}

// With the whole track already looping, Safe Live Mode is asked twice: once by the command itself
// and once more on the way to stopping the loop. Beats of -1 mark that state. Autoplay mode 1
// still lets the loop start and mode 2 refuses it, after the guard has been asked.
TEST(DeckCues, TheWholeTrackLoopStopsItselfAndIsRefusedOnEmptyDecksAndInAutoplay)
{
    const struct {
        const char* name;
        void (*set)(FakePorts&);
        Calls calls;
    } cases[] = {
        { "a beat loop running", [](FakePorts&) { }, { "RefusesUnsafe(1)", "LoopWholeTrack(1)" } },
        { "no loop", [](FakePorts& p) { p.loopActive = false; }, { "RefusesUnsafe(1)", "LoopWholeTrack(1)" } },
        { "the whole track running", [](FakePorts& p) { p.beats = -1; }, { "RefusesUnsafe(1)", "RefusesUnsafe(1)", "StopLoop(1)", "Marks" } },
        { "Safe Live Mode", [](FakePorts& p) { p.unsafe = true; }, { "RefusesUnsafe(1)" } },
        { "no engine deck", [](FakePorts& p) { p.hasDeck = false; }, {} },
        { "empty deck", [](FakePorts& p) { p.loaded = false; }, { "RefusesUnsafe(1)" } },
        { "autoplay on", [](FakePorts& p) { p.autoplay = 2; }, { "RefusesUnsafe(1)" } },
        { "autoplay starting", [](FakePorts& p) { p.autoplay = 1; }, { "RefusesUnsafe(1)", "LoopWholeTrack(1)" } },
    };
    for (const auto& c : cases) {
        Registered r;
        c.set(r.ports);
        // This goes through the table, so the row's deck is tested together with the action.
        r.table.Perform(M::kCmdLoopTrackB, 0);
        EXPECT_EQ(r.ports.calls, c.calls) << c.name;
    }
}

// The first value names the deck and the second the cue, where the message has one. A value that
// names no deck has no single meaning: a cue message with 7 falls back to deck A, while saving all
// cue points or reporting a cleared cue does nothing.
TEST(DeckCues, ThePanelsMessagesReachTheirDeckAndRefreshTheControls)
{
    const struct {
        const char* name;
        int message;
        long a, b;
        // Safe Live Mode is the one port answer these rows vary, so a flag is enough and no
        // arranging function is needed.
        bool unsafe;
        Calls calls;
    } rows[] = {
        { "cue moved", M::kMessageCueMoved, 1, 3, false, { "Save(1,3)", "ShowText(1,3)" } },
        // No deck's track keeps it; deck A's item text as every message
        // naming no deck.
        { "cue moved, no deck", M::kMessageCueMoved, 5, 3, false, { "ShowText(0,3)" } },
        { "cue moved, no cue", M::kMessageCueMoved, 1, 8, false, {} },
        { "save all",
          M::kMessageSaveAllCuePoints,
          1,
          0,
          false,
          { "Save(1,0)", "Save(1,1)", "Save(1,2)", "Save(1,3)", "Save(1,4)", "Save(1,5)", "Save(1,6)", "Save(1,7)",
            "Reload(1)" } },
        { "save all, no deck", M::kMessageSaveAllCuePoints, -1, 0, false, {} },
        { "cue", M::kMessageCue, 1, 2, false, { "RefusesUnsafe(1)", "SeekTo(1,2)", "Play(1)", "Refresh" } },
        { "cue, no deck", M::kMessageCue, 7, 2, false, { "RefusesUnsafe(0)", "SeekTo(0,2)", "Play(0)", "Refresh" } },
        { "cue, no cue", M::kMessageCue, 1, -1, false, { "Refresh" } },
        // The applied cue's loop stops before it is cleared.
        { "clear cue", M::kMessageClearCue, 1, 2, false,
          { "RefusesUnsafe(1)", "Unset(1,2)", "RefusesUnsafe(1)", "StopLoop(1)", "Marks", "ClearLoop(1,2)", "Refresh" } },
        { "clear another cue", M::kMessageClearCue, 1, 4, false,
          { "RefusesUnsafe(1)", "Unset(1,4)", "ClearLoop(1,4)", "Refresh" } },
        // Safe Live Mode keeps the heard deck's cue point and its loop.
        { "clear cue, heard", M::kMessageClearCue, 0, 2, true, { "RefusesUnsafe(0)" } },
        { "clear cue, no cue", M::kMessageClearCue, 0, 9, false, { "RefusesUnsafe(0)", "Refresh" } },
        { "apply loop", M::kMessageApplyBeatLoop, 0, 3, false,
          { "RefusesAutoplay", "RefusesUnsafe(0)", "RunLoop(0,3)", "Marks", "DeckView(0)", "Refresh" } },
        { "clear loop", M::kMessageClearBeatLoop, 1, 3, false, { "ClearLoop(1,3)", "Refresh" } },
        { "loop length", M::kMessageLoopLengthChanged, 1, 0, false,
          { "MarkLength(1)", "RefusesAutoplay", "KeepLength(1,2,7)", "RunLoop(1,2)", "DeckView(1)" } },
        { "cue lock", M::kMessageToggleCueLock, 0, 0, false, { "ToggleLock(0)" } },
        { "cue cleared", M::kMessageCueCleared, 1, 0, false, { "ShowTexts(1)" } },
        { "cue cleared, no deck", M::kMessageCueCleared, 2, 0, false, {} },
        { "save loop", M::kMessageSaveLoop, 1, 0, false, { "SaveLoop(1)" } },
    };
    for (const auto& row : rows) {
        Registered r;
        r.ports.unsafe = row.unsafe;
        // Delivery must succeed even for rows with an empty list. True means that a feature took
        // the message, not that anything came of it.
        ASSERT_TRUE(r.table.Deliver(row.message, row.a, row.b)) << row.name;
        // For a clear-cue message the list also fixes where the refresh belongs. It comes last,
        // even when the cue number is out of range, but a refusal by Safe Live Mode ends the
        // handling before it.
        EXPECT_EQ(r.ports.calls, row.calls) << row.name;
    }
}

// Every row's enabled and checked state against the window's own rules, over
// snapshots that move each thing those rules read.
TEST(DeckCues, TheRowsMenuStatesAreTheWindowsOwn)
{
    // MenuState serves as the reference here: it works out each state on its own, and the row's
    // predicates must give the same answer. A change to a menu rule has to be made in both places
    // or this test fails.
    Registered r;
    ASSERT_TRUE(r.registered);
    std::vector<MenuSnapshot> snapshots;
    MenuSnapshot s;
    // The first snapshot is left as constructed, so the rules are also compared before anything
    // has been filled in.
    snapshots.push_back(s);
    // All role bits are set, so that no missing role hides what the deck fields do.
    s.providedRoles = ~0u;
    for (MenuSnapshot::Deck& d : s.deck) {
        d.attached = d.hasDeck = d.loaded = d.panelLooping = d.loopApplied = true;
        d.loopBeats = 4;
        // 0x5B has bits 0, 1, 3, 4 and 6 set, so the snapshot mixes shown and hidden columns and a
        // wrongly shifted bit test would show. Bit 3, the number of the applied cue below, is
        // among those set.
        d.shownCueColumns = 0x5Bu;
        d.appliedCueLoop = 3;
        d.cueLock = true;
    }
    // Just deck B loops the whole track, so a predicate that reads the wrong deck gives a
    // different answer.
    s.deck[1].wholeTrackLoop = true;
    snapshots.push_back(s);
    MenuSnapshot t = s;
    // The roles go while both decks stay fully set up, which separates the rules about roles from
    // those about decks.
    t.providedRoles = 0;
    snapshots.push_back(t);
    t = s;
    t.autoplayMode = 2;
    // The decks fail in different ways: A has a deck but no track, B has a track but no deck and
    // no applied cue.
    t.deck[0].loaded = false;
    t.deck[1].hasDeck = false;
    t.deck[1].appliedCueLoop = -1;
    snapshots.push_back(t);
    // These are the two ends of the loop steps, the whole-track value and 31, which is close to
    // the upper end without reaching it. The loop adds four snapshots to the four above.
    for (double beats : { 32.0, 0.125, -1.0, 31.0 }) {
        t = s;
        t.deck[0].loopBeats = t.deck[1].loopBeats = beats;
        // Deck B loses its applied loop and its panel's loop while deck A loses its attachment, so
        // rules that read one of these fields in place of another come apart.
        t.deck[1].loopApplied = false;
        t.deck[0].attached = false;
        t.deck[1].panelLooping = false;
        snapshots.push_back(t);
    }
    for (size_t i = 0; i < snapshots.size(); ++i) {
        MenuState state;
        state.Compute(snapshots[i]);
        // The ids come from the table itself, so a row added to the feature later is compared
        // without a change here.
        for (int id : r.table.Ids()) {
            EXPECT_EQ(r.table.Enabled(id, snapshots[i]), state.Enabled(id)) << "snapshot " << i << ", id " << id;
            EXPECT_EQ(r.table.Checked(id, snapshots[i]), state.Checked(id)) << "snapshot " << i << ", id " << id;
        }
    }
}

// The sum below is 33 commands for each deck, 66 in all. Comparing the message ids as a vector
// makes their order part of the check, so a reordered list fails even with the same ids in it.
TEST(DeckCues, ItRegistersEveryRowAndMessageOnceWithTheKeyListsKeys)
{
    Registered r;
    EXPECT_TRUE(r.registered);
    EXPECT_TRUE(r.table.Refusals().empty());
    // Eight cues and their loops, twelve lengths, the lock, the whole-track
    // loop, its steps and Save Loop, for each deck.
    EXPECT_EQ(r.table.Ids().size(), 2u * (8 + 8 + 12 + 5));
    EXPECT_EQ(r.table.MessageIds(),
              (std::vector<int> { M::kMessageCueMoved, M::kMessageSaveAllCuePoints, M::kMessageCue,
                                  M::kMessageClearCue, M::kMessageApplyBeatLoop, M::kMessageClearBeatLoop,
                                  M::kMessageLoopLengthChanged, M::kMessageToggleCueLock, M::kMessageCueCleared,
                                  M::kMessageSaveLoop }));
    for (int id : r.table.Ids())
        EXPECT_EQ(r.table.Find(id)->owner, DeckCues::kOwner) << id;

    // The modifiers and the arrow codes use separate bits, so they can be combined with a plain
    // or. Shift with up is 0x7E020000, and Alt with '3' is 0x00080033.
    constexpr uint32_t kShift = 0x00020000, kAlt = 0x00080000, kUp = 0x7Eu << 24, kDown = 0x7Du << 24;
    // Deck A's cues take the digit one above their index, so cue 7 has '8', and deck B's take the
    // same digit with Alt. A key of 0 means that the command has no default key.
    const struct {
        int id;
        uint32_t key;
    } keys[] = {
        { M::kFirstDeckCueA, '1' },
        { M::kFirstDeckCueA + 7, '8' },
        { M::kFirstDeckCueB + 2, kAlt | '3' },
        { M::kFirstCueBeatLoopA, 0 },
        { M::kCmdIncreaseBeatLoopA, kShift | kUp },
        { M::kCmdIncreaseBeatLoopB, kAlt | kShift | kUp },
        { M::kCmdDecreaseBeatLoopA, kShift | kDown },
        { M::kCmdDecreaseBeatLoopB, kAlt | kShift | kDown },
        { M::kCmdLoopTrackA, 0 },
        { M::kCmdSaveLoopB, 0 },
    };
    for (const auto& k : keys)
        EXPECT_EQ(r.table.Find(k.id)->defaultKey, k.key) << k.id;

    // A second owner of the same commands is refused every one.
    DeckCues again(r.ports, r.ports, r.ports, r.ports, r.ports, r.ports);
    EXPECT_FALSE(again.Register(r.table));
    // That is 43 refusals and not 76. The commands go in as deck pairs, and a refused pair is
    // reported once, which gives 33 for the 66 ids, plus one for each of the ten messages. The
    // count also shows that registration carries on after its first refusal.
    EXPECT_EQ(r.table.Refusals().size(), size_t(8 + 8 + 12 + 5 + 10));
}

} // namespace
