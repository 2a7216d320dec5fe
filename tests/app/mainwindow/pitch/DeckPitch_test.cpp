// The deck pitch's rules over fake ports, each step recorded in order: a
// synced deck leaving its sync to the hand, the nudge's range, a pitch the
// console moved, pitch lock and sync behind Safe Live Mode, a refused sync's
// alert, the FreeStyle, vinyl and MIDI scratch modes, a drag that bends a
// playing deck outside vinyl mode and scratches otherwise, the panel's
// messages, and the rows it registers with the menu states MenuState gives
// and their keys.
#include "CommandTable.h"
#include "DeckPitch.h"
#include "MainCommandIds.h"
#include "MenuState.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// One object plays all five ports, so calls to different ports land in one log and their order
// across ports can be checked. The plain getters log nothing, which leaves the log to the actions
// and the two refusal questions. The flags are shared by both decks: every getter ignores the deck
// number, and only the number in a log entry tells which deck was meant.
struct FakePorts : PitchDecks, PitchConsole, PitchPanels, PitchScratching, PitchModes {
    bool hasDeck = true, playing = false, synced = false, keepsBeat = false, vinyl = false, scratching = false;
    bool pitchLocked = false, consoleRefuses = false, unsafe = false, autoplay = false, strict = true;
    bool midiScratchMode = false;
    // A zero syncReason is a sync the console accepted, anything else is the reason handed to the
    // alert. endSample is where a scratch position is clamped, and kept is the base a bend is
    // counted from.
    int syncReason = 0, endSample = 1000, kept = 500;
    Calls calls;

    // The expected strings in the cases must match this format exactly, without spaces:
    // Log("Sync", 0) gives "Sync(0)".
    void Log(const std::string& what, int deck) { calls.push_back(what + "(" + std::to_string(deck) + ")"); }
    // A bool passed as the value is converted to long, so on and off read as 1 and 0:
    // SetPitchLock(1, true) is logged as "SetPitchLock(1,1)".
    void Log(const std::string& what, int deck, long value)
    {
        calls.push_back(what + "(" + std::to_string(deck) + "," + std::to_string(value) + ")");
    }

    bool HasDeck(int) const override { return hasDeck; }
    bool IsPlaying(int) const override { return playing; }
    bool IsSynced(int) const override { return synced; }
    bool KeepsBeat(int) const override { return keepsBeat; }
    bool IsVinyl(int) const override { return vinyl; }
    bool IsScratching(int) const override { return scratching; }
    bool IsPitchLocked(int) const override { return pitchLocked; }
    int EndSample(int) const override { return endSample; }

    // The call is logged before the answer is given, so a refused pitch still leaves its
    // "SetPitch" entry, and the test can see that nothing follows it.
    bool SetPitch(int deck, int pitch) override
    {
        Log("SetPitch", deck, pitch);
        return !consoleRefuses;
    }
    bool NudgePitch(int deck, int pitch) override
    {
        Log("NudgePitch", deck, pitch);
        return !consoleRefuses;
    }
    // The lock is logged but pitchLocked keeps its value, so IsPitchLocked answers the same before
    // and after the call.
    void SetPitchLock(int deck, bool on) override { Log("SetPitchLock", deck, on); }
    // The deck does not become synced here: synced stays as the case set it, whatever reason is
    // returned.
    int Sync(int deck) override
    {
        Log("Sync", deck);
        return syncReason;
    }
    // Unlike Sync this changes the state, so an IsSynced asked later in the same case sees a free
    // deck.
    void Unsync(int deck) override
    {
        Log("Unsync", deck);
        synced = false;
    }
    // Flips the flag and returns the new value. strict starts true, so the first toggle of a
    // default fake returns false and is shown as 0.
    bool ToggleStrictBeat(int deck) override
    {
        Log("ToggleStrictBeat", deck);
        return strict = !strict;
    }
    // Works like the strict beat toggle but starts from false, so the first toggle returns true.
    // IsVinyl reads the same flag and follows it.
    bool ToggleVinyl(int deck) override
    {
        Log("ToggleVinyl", deck);
        return vinyl = !vinyl;
    }

    // Keeping the pitch is logged but stores nothing: KeptPitch goes on answering 500 whatever was
    // set or shown before.
    void KeepSliderPitch(int deck) override { Log("KeepSliderPitch", deck); }
    int KeptPitch(int) const override { return kept; }
    void ShowPitch(int deck, int pitch) override { Log("ShowPitch", deck, pitch); }
    void ApplyPanelPitch(int deck) override { Log("ApplyPanelPitch", deck); }
    void ShowPitchLock(int deck) override { Log("ShowPitchLock", deck); }
    void ShowSyncAlert(int deck, int reason) override { Log("ShowSyncAlert", deck, reason); }
    void ShowSync(int deck) override { Log("ShowSync", deck); }
    void ShowEnginePitch(int deck, bool on) override { Log("ShowEnginePitch", deck, on); }

    // This question takes no deck, so its entry has no brackets, unlike the other entries in the
    // log.
    bool RefusesScratch() override
    {
        calls.push_back("RefusesScratch");
        return autoplay;
    }
    // The log uses the shorter name "RefusesUnsafe", and the expected lists must spell it that
    // way.
    bool RefusesUnsafeDeck(int deck) override
    {
        Log("RefusesUnsafe", deck);
        return unsafe;
    }
    // Raises the flag so that IsScratching answers true for the rest of the drag. When the scratch
    // is refused this is not reached and the flag stays down.
    void StartScratch(int deck, int sample) override
    {
        Log("StartScratch", deck, sample);
        scratching = true;
    }
    void ScratchTo(int deck, int sample) override { Log("ScratchTo", deck, sample); }
    void EndScratch(int deck) override
    {
        Log("EndScratch", deck);
        scratching = false;
    }
    void ShowScratching(int deck, bool on) override { Log("ShowScratching", deck, on); }
    void ShowScratchAt(int deck, int sample) override { Log("ShowScratchAt", deck, sample); }

    void ShowStrictBeat(int deck, bool on) override { Log("ShowStrictBeat", deck, on); }
    void ShowVinyl(int deck, bool on) override { Log("ShowVinyl", deck, on); }
    bool MidiScratchMode(int) const override { return midiScratchMode; }
    // Turning the mode on and ending it both change the flag that MidiScratchMode reads, so
    // toggling twice on one fake would go on and then off again.
    void TurnOnMidiScratchMode(int deck) override
    {
        Log("TurnOnMidiScratchMode", deck);
        midiScratchMode = true;
    }
    void BeginMidiScratch(int deck) override { Log("BeginMidiScratch", deck); }
    void EndMidiScratchMode(int deck) override
    {
        Log("EndMidiScratchMode", deck);
        midiScratchMode = false;
    }
};

// One scenario: set prepares the ports, act makes the calls, calls is the whole log expected
// afterwards. Both functions are plain pointers, so a lambda given here must capture nothing.
struct Case {
    const char* name;
    void (*set)(FakePorts&);
    void (*act)(DeckPitch&);
    Calls calls;
};

// Each case gets its own ports and its own DeckPitch, so no flag, bend or log entry carries over
// to the next. A mismatch is reported under the case's name and the remaining cases still run.
void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        FakePorts ports;
        // The ports are prepared before DeckPitch is built, so it meets the case's state from its
        // construction on.
        c.set(ports);
        DeckPitch pitch(ports, ports, ports, ports, ports);
        c.act(pitch);
        // The whole log is compared, so an extra, missing or reordered call fails as much as a
        // wrong value does.
        EXPECT_EQ(ports.calls, c.calls) << c.name;
    }
}

// For cases that start from the default ports: an engine deck that is stopped, free, unlocked and
// not in vinyl mode, with a console that accepts.
void Nothing(FakePorts&) { }

// A hand on the slider of a synced deck unsyncs it unless the deck keeps the beat. The console is
// asked first, and when it refuses, the slider is not shown at the new value and the sync is left
// alone. Decks are 0 and 1, so deck 2 must give an empty log.
TEST(DeckPitch, PitchAndNudgeMoveTheSliderAndASyncedDeckFollowsTheHandOutsideStrictBeat)
{
    // A nudge is clamped before it reaches the console: 5000 arrives as 1000 and -3 as 0.
    // PitchChanged goes the other way, from console to panel, and passes on whether the deck is
    // synced as the 1 or 0 of ShowEnginePitch.
    RunCases({
        { "free deck", Nothing, [](DeckPitch& p) { p.Pitch(1, 560); }, { "SetPitch(1,560)", "ShowPitch(1,560)" } },
        { "synced, strict with a beat", [](FakePorts& f) { f.synced = f.keepsBeat = true; },
          [](DeckPitch& p) { p.Pitch(1, 560); }, { "SetPitch(1,560)", "ShowPitch(1,560)" } },
        { "synced in freestyle", [](FakePorts& f) { f.synced = true; }, [](DeckPitch& p) { p.Pitch(0, 440); },
          { "SetPitch(0,440)", "RefusesUnsafe(0)", "Unsync(0)", "ShowSync(0)", "ShowPitch(0,440)",
            "ApplyPanelPitch(0)" } },
        { "console refuses", [](FakePorts& f) { f.consoleRefuses = true; }, [](DeckPitch& p) { p.Pitch(0, 440); },
          { "SetPitch(0,440)" } },
        { "no engine deck", [](FakePorts& f) { f.hasDeck = false; }, [](DeckPitch& p) { p.Pitch(0, 440); }, {} },
        { "no such deck", Nothing, [](DeckPitch& p) { p.Pitch(2, 440); }, {} },
        { "nudge within the range", Nothing, [](DeckPitch& p) { p.Nudge(0, 5000); },
          { "NudgePitch(0,1000)", "ShowPitch(0,1000)" } },
        { "nudge below the range", Nothing, [](DeckPitch& p) { p.Nudge(1, -3); },
          { "NudgePitch(1,0)", "ShowPitch(1,0)" } },
        // The slider of a synced deck shows its master's tempo.
        { "nudge of a synced deck", [](FakePorts& f) { f.synced = true; }, [](DeckPitch& p) { p.Nudge(1, 480); },
          { "NudgePitch(1,480)" } },
        // The console moved the pitch: nothing goes back to the console.
        { "engine pitch of a synced deck", [](FakePorts& f) { f.synced = true; },
          [](DeckPitch& p) { p.PitchChanged(1); }, { "ShowEnginePitch(1,1)" } },
        { "engine pitch of a free deck", Nothing, [](DeckPitch& p) { p.PitchChanged(0); }, { "ShowEnginePitch(0,0)" } },
        { "engine pitch without an engine deck", [](FakePorts& f) { f.hasDeck = false; },
          [](DeckPitch& p) { p.PitchChanged(0); }, {} },
    });
}

// The guard's question has to come before the console is touched, so a refused case ends with
// "RefusesUnsafe" and shows nothing on the panel. A missing engine deck stops the toggle even
// before that question.
TEST(DeckPitch, PitchLockAndSyncAreRefusedOnADeckSafeLiveModeGuards)
{
    // The toggle logs the question twice when it goes through: once for the toggle, once for the
    // Sync or Unsync it hands over to. Refused at the first, it logs it once. A sync that returns
    // 7 shows the alert with that 7 and leaves out ShowSync.
    RunCases({
        { "lock", Nothing, [](DeckPitch& p) { p.PitchLock(1, true); }, { "RefusesUnsafe(1)", "SetPitchLock(1,1)",
                                                                          "ShowPitchLock(1)" } },
        { "lock refused", [](FakePorts& f) { f.unsafe = true; }, [](DeckPitch& p) { p.PitchLock(1, true); },
          { "RefusesUnsafe(1)" } },
        { "sync", Nothing, [](DeckPitch& p) { p.Sync(0); }, { "RefusesUnsafe(0)", "Sync(0)", "ShowSync(0)" } },
        { "sync the console refuses", [](FakePorts& f) { f.syncReason = 7; }, [](DeckPitch& p) { p.Sync(0); },
          { "RefusesUnsafe(0)", "Sync(0)", "ShowSyncAlert(0,7)" } },
        { "sync refused", [](FakePorts& f) { f.unsafe = true; }, [](DeckPitch& p) { p.Sync(0); },
          { "RefusesUnsafe(0)" } },
        { "unsync", Nothing, [](DeckPitch& p) { p.Unsync(1); }, { "RefusesUnsafe(1)", "Unsync(1)", "ShowSync(1)" } },
        { "toggle on a free deck syncs", Nothing, [](DeckPitch& p) { p.SyncToggle(1); },
          { "RefusesUnsafe(1)", "RefusesUnsafe(1)", "Sync(1)", "ShowSync(1)" } },
        { "toggle on a synced deck unsyncs", [](FakePorts& f) { f.synced = true; },
          [](DeckPitch& p) { p.SyncToggle(1); }, { "RefusesUnsafe(1)", "RefusesUnsafe(1)", "Unsync(1)", "ShowSync(1)" } },
        { "toggle refused", [](FakePorts& f) { f.unsafe = true; }, [](DeckPitch& p) { p.SyncToggle(1); },
          { "RefusesUnsafe(1)" } },
        { "toggle without an engine deck", [](FakePorts& f) { f.hasDeck = false; },
          [](DeckPitch& p) { p.SyncToggle(1); }, {} },
    });
}

// The panel shows what the console's toggle returned, not a guess made beforehand: strict going
// off is shown as 0, strict coming back as 1. These toggles ask no Safe Live Mode question.
TEST(DeckPitch, TheModesFlipOnTheConsoleAndShowWhatTheyBecame)
{
    // The MIDI scratch toggle goes by MidiScratchMode. Turning it on also begins a MIDI scratch,
    // but not when the deck is already scratching. Turning it off is a single call.
    RunCases({
        { "freestyle", Nothing, [](DeckPitch& p) { p.ToggleStrictBeat(1); },
          { "ToggleStrictBeat(1)", "ShowStrictBeat(1,0)" } },
        { "strict again", [](FakePorts& f) { f.strict = false; }, [](DeckPitch& p) { p.ToggleStrictBeat(0); },
          { "ToggleStrictBeat(0)", "ShowStrictBeat(0,1)" } },
        { "vinyl", Nothing, [](DeckPitch& p) { p.ToggleVinyl(0); }, { "ToggleVinyl(0)", "ShowVinyl(0,1)" } },
        { "no engine deck", [](FakePorts& f) { f.hasDeck = false; },
          [](DeckPitch& p) {
              // Both toggles run in the one case, so the empty log covers each of them.
              p.ToggleVinyl(0);
              p.ToggleStrictBeat(0);
          },
          {} },
        { "MIDI scratch mode on", Nothing, [](DeckPitch& p) { p.ToggleMidiScratchMode(1); },
          { "TurnOnMidiScratchMode(1)", "BeginMidiScratch(1)" } },
        // A scratch the mouse runs goes on under the mode.
        { "MIDI scratch mode on while scratching", [](FakePorts& f) { f.scratching = true; },
          [](DeckPitch& p) { p.ToggleMidiScratchMode(1); }, { "TurnOnMidiScratchMode(1)" } },
        { "MIDI scratch mode off", [](FakePorts& f) { f.midiScratchMode = true; },
          [](DeckPitch& p) { p.ToggleMidiScratchMode(0); }, { "EndMidiScratchMode(0)" } },
    });
}

// The same four messages are sent in every case. Whether they bend the pitch or move the track
// depends on the deck's state when the start arrives.
TEST(DeckPitch, ADragBendsAPlayingDeckOutsideVinylModeAndScratchesOtherwise)
{
    const struct {
        const char* name;
        // A playing deck bends unless vinyl is on. The other combinations scratch, and for those
        // autoplay decides whether the scratch may start.
        bool playing, vinyl, autoplay;
        Calls calls;
    } cases[] = {
        // The bend's units move the kept pitch; its end puts the kept pitch back.
        { "playing", true, false, false,
          { "KeepSliderPitch(0)", "SetPitch(0,530)", "ShowPitch(0,530)", "SetPitch(0,460)", "ShowPitch(0,460)",
            "SetPitch(0,500)", "ShowPitch(0,500)" } },
        // Positions are clamped to the track.
        { "playing in vinyl mode", true, true, false,
          { "RefusesScratch", "StartScratch(0,1000)", "ShowScratching(0,1)", "ScratchTo(0,3)", "ShowScratchAt(0,3)",
            "ScratchTo(0,0)", "ShowScratchAt(0,0)", "EndScratch(0)", "ShowScratching(0,0)" } },
        { "stopped", false, false, false,
          { "RefusesScratch", "StartScratch(0,1000)", "ShowScratching(0,1)", "ScratchTo(0,3)", "ShowScratchAt(0,3)",
            "ScratchTo(0,0)", "ShowScratchAt(0,0)", "EndScratch(0)", "ShowScratching(0,0)" } },
        { "stopped under autoplay", false, false, true, { "RefusesScratch" } },
    };
    for (const auto& c : cases) {
        FakePorts ports;
        ports.playing = c.playing;
        ports.vinyl = c.vinyl;
        ports.autoplay = c.autoplay;
        DeckPitch pitch(ports, ports, ports, ports, ports);
        CommandTable table;
        // The drag is sent through the table, so without the registered rows the messages below
        // would have no one to take them.
        ASSERT_TRUE(pitch.Register(table));
        // As the waveform sends them.
        table.Deliver(MainCommand::kMessageScratchStart, 0, 5000);
        // The start alone settles the kind of drag. Its 5000 means nothing to a bend, while a
        // scratch clamps it to the track's end and starts at 1000.
        EXPECT_EQ(pitch.IsBending(0), c.playing && !c.vinyl) << c.name;
        // In a bend one unit is ten steps of pitch, so 3 gives 500 + 3 * 10 = 530. In a scratch
        // the same 3 is a sample position.
        table.Deliver(MainCommand::kMessageScratch, 0, 3);
        // Bends do not add up: -4 counts from the kept 500 and gives 460, where counting from 530
        // would give 490. As a scratch position -4 is clamped to 0.
        table.Deliver(MainCommand::kMessageScratch, 0, -4);
        // Ends either kind of drag. After a refused start neither the moves nor this end may reach
        // a port, so that log stays at "RefusesScratch".
        table.Deliver(MainCommand::kMessageScratchEnd, 0, 0);
        EXPECT_FALSE(pitch.IsBending(0)) << c.name;
        EXPECT_EQ(ports.calls, c.calls) << c.name;
    }
}

// A bend begun by a direct call has no scratch start message behind it, yet EndScratch has to end
// it too.
TEST(DeckPitch, AMidiBendEndsWithTheScratchAndAMidiScratchCancelsIt)
{
    FakePorts ports;
    DeckPitch pitch(ports, ports, ports, ports, ports);
    pitch.BeginBend(1);
    EXPECT_TRUE(pitch.IsBending(1));
    EXPECT_FALSE(pitch.IsBending(0));
    // No scratch runs here, so this restores the kept pitch and must not log "EndScratch".
    pitch.EndScratch(1);
    EXPECT_EQ(ports.calls, (Calls{ "KeepSliderPitch(1)", "SetPitch(1,500)", "ShowPitch(1,500)" }));
    pitch.BeginBend(1);
    // For cancelling, the test checks that the bend is over. It does not look at the log again.
    pitch.CancelBend(1);
    EXPECT_FALSE(pitch.IsBending(1));
    ports.hasDeck = false;
    pitch.BeginBend(0);
    EXPECT_FALSE(pitch.IsBending(0)) << "no engine deck, no bend";
    // Deck 5 does not exist, and the question must answer false for it instead of reaching past
    // the two decks.
    EXPECT_FALSE(pitch.IsBending(5));
}

// Commands carry their deck in the id, as kSyncToB does, while messages carry it in their first
// value. A wrong mapping shows up as the wrong deck number in the log.
TEST(DeckPitch, CommandsAndMessagesReachTheirDeck)
{
    using M = MainCommand;
    const struct {
        const char* name;
        int id;
        // Chooses the way in: true goes through Deliver with a and b, false goes through Perform,
        // which leaves a and b unused.
        bool message;
        // For a message a is the deck and b the value, such as the pitch or the lock's on and off.
        // The largest long is held at INT_MAX / 16 = 134217727, and ten times that, 1342177270,
        // still fits an int. A plain pitch is not clamped to 1000 as a nudge is.
        long a, b;
        // The Sync command toggles and so asks the guard twice, while the sync message names its
        // direction and asks once.
        Calls calls;
    } cases[] = {
        { "Sync B", M::kSyncToB, false, 0, 0, { "RefusesUnsafe(1)", "RefusesUnsafe(1)", "Sync(1)", "ShowSync(1)" } },
        { "FreeStyle A", M::kCmdFreeStyleA, false, 0, 0, { "ToggleStrictBeat(0)", "ShowStrictBeat(0,0)" } },
        { "Vinyl B", M::kCmdVinylB, false, 0, 0, { "ToggleVinyl(1)", "ShowVinyl(1,1)" } },
        { "Pitch Lock B", M::kCmdPitchLockB, false, 0, 0,
          { "RefusesUnsafe(1)", "SetPitchLock(1,1)", "ShowPitchLock(1)" } },
        { "Scratch Mode A", M::kCmdScratchModeA, false, 0, 0, { "TurnOnMidiScratchMode(0)", "BeginMidiScratch(0)" } },
        { "pitch", M::kMessagePitch, true, 1, 500, { "SetPitch(1,500)", "ShowPitch(1,500)" } },
        // A value beyond an int is held where a bend of it cannot overflow.
        { "pitch out of range", M::kMessagePitch, true, 1, LONG_MAX,
          { "SetPitch(1," + std::to_string(INT_MAX / 16) + ")", "ShowPitch(1," + std::to_string(INT_MAX / 16) + ")" } },
        { "nudge", M::kMessagePitchBend, true, 1, 460, { "NudgePitch(1,460)", "ShowPitch(1,460)" } },
        { "sync", M::kMessageSync, true, 0, 0, { "RefusesUnsafe(0)", "Sync(0)", "ShowSync(0)" } },
        { "unsync", M::kMessageUnsync, true, 1, 0, { "RefusesUnsafe(1)", "Unsync(1)", "ShowSync(1)" } },
        { "pitch lock off", M::kMessagePitchLock, true, 0, 0,
          { "RefusesUnsafe(0)", "SetPitchLock(0,0)", "ShowPitchLock(0)" } },
        { "beat mode", M::kMessageBeatMode, true, 1, 0, { "ToggleStrictBeat(1)", "ShowStrictBeat(1,0)" } },
        { "vinyl mode", M::kMessageVinylMode, true, 0, 0, { "ToggleVinyl(0)", "ShowVinyl(0,1)" } },
        // A message naming no deck is deck A's.
        { "sync naming no deck", M::kMessageSync, true, 9, 0, { "RefusesUnsafe(0)", "Sync(0)", "ShowSync(0)" } },
    };
    for (const auto& c : cases) {
        FakePorts ports;
        DeckPitch pitch(ports, ports, ports, ports, ports);
        CommandTable table;
        ASSERT_TRUE(pitch.Register(table));
        // Both ways report whether a row took the id, which separates an id nobody registered from
        // a handler that did the wrong thing.
        const bool taken = c.message ? table.Deliver(c.id, c.a, c.b) : table.Perform(c.id, 0);
        EXPECT_TRUE(taken) << c.name;
        EXPECT_EQ(ports.calls, c.calls) << c.name;
    }
}

// MenuState is the reference here: for the same snapshot the rows must give the same enabled and
// checked answers. The default keys and a second registration are checked afterwards.
TEST(DeckPitch, ItsRowsShowTheMenuStatesAndKeysTheWindowGaveThem)
{
    FakePorts ports;
    DeckPitch pitch(ports, ports, ports, ports, ports);
    CommandTable table;
    ASSERT_TRUE(pitch.Register(table));
    using M = MainCommand;
    const int ids[] = { M::kSyncToA, M::kSyncToB, M::kCmdFreeStyleA, M::kCmdFreeStyleB, M::kCmdVinylA,
                        M::kCmdVinylB, M::kCmdPitchLockA, M::kCmdPitchLockB, M::kCmdScratchModeA,
                        M::kCmdScratchModeB };
    // Every combination of what the rows read, on both decks, with all, none
    // or one of the owners' roles.
    const uint32_t roleSets[] = { ~0u, 0u, 1u << unsigned(MainRole::kPitch), 1u << unsigned(MainRole::kMidi) };
    for (uint32_t roles : roleSets) {
        // Ten bits, five for each deck, make 1024 snapshots, and these are gone through again for
        // each set of roles.
        for (unsigned bits = 0; bits < 1024; ++bits) {
            MenuSnapshot s;
            s.providedRoles = roles;
            for (int d = 0; d < 2; ++d) {
                // Deck 0 takes bits 0 to 4 and deck 1 bits 5 to 9. With bits at 33, binary 100001,
                // both decks are attached and their other four bits are clear.
                const unsigned b = bits >> (5 * d);
                s.deck[d].attached = (b & 1u) != 0;
                s.deck[d].loaded = (b & 2u) != 0;
                s.deck[d].strictBeat = (b & 4u) != 0;
                s.deck[d].vinyl = (b & 8u) != 0;
                // The last bit picks between the roles 1 and 2, so no other role is compared here.
                s.deck[d].syncRole = (b & 16u) != 0 ? 2 : 1;
            }
            MenuState state;
            state.Compute(s);
            for (int id : ids) {
                // The comparisons below are the same for every combination, so a failure could not
                // be placed without the id, roles and bits.
                SCOPED_TRACE(testing::Message() << "id " << id << " roles " << roles << " bits " << bits);
                // ASSERT leaves the test at the first mismatch, where EXPECT could print one
                // failure for each of thousands of combinations.
                ASSERT_EQ(table.Enabled(id, s), state.Enabled(id));
                ASSERT_EQ(table.Checked(id, s), state.Checked(id));
            }
        }
    }
    // A key is the letter in the low bits joined with flags in the high ones. 0x000A0000 is
    // 0x00080000 and 0x00020000 together, so FreeStyle B has the flag of Sync B and the one of
    // FreeStyle A.
    const struct {
        int id;
        uint32_t key;
    } keys[] = {
        { M::kSyncToA, 'S' },
        { M::kSyncToB, 0x00080000u | 'S' },
        { M::kCmdFreeStyleA, 0x00020000u | 'S' },
        { M::kCmdFreeStyleB, 0x000A0000u | 'S' },
        { M::kCmdVinylA, 0 },
        { M::kCmdPitchLockB, 0 },
        { M::kCmdScratchModeA, 0 },
    };
    // Find's result is used without a null check, so an id added to this list must be one that
    // Register puts in the table.
    for (const auto& k : keys)
        EXPECT_EQ(table.Find(k.id)->defaultKey, k.key) << k.id;

    // A second feature cannot take the same commands.
    DeckPitch again(ports, ports, ports, ports, ports);
    // The ids still belong to the first DeckPitch. The count of 15 shows that registration goes on
    // past the first refusal and records each one, so it has to be kept in step with what
    // DeckPitch registers.
    EXPECT_FALSE(again.Register(table));
    EXPECT_EQ(table.Refusals().size(), 15u);
}

} // namespace
