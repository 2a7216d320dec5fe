// MIDI command processing: what each kind of control does in the main
// window, the jog wheel's scratch and bend, and the monitor that maps a
// controller's events to commands and ends idle jog scratches.

#include "EventLoop.h"
#include "support/MidiTestSupport.h"
#include "LMidiRecorder.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "MidiInput.h"
#include "VKeyCommands.h"
#include "VMidiCommandProcessor.h"
#include "VMidiMonitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

// Fills just the three MIDI bytes; the time and tick fields keep the defaults of LMidiEvent, and
// the monitor tests pass the time separately.
LMidiEvent Event(uint8_t status, uint8_t data1, uint8_t data2)
{
    LMidiEvent e;
    e.status = status;
    e.data1 = data1;
    e.data2 = data2;
    return e;
}

// Records every call as text, in order.
class FakeHost : public VMidiHost {
public:
    // Most host calls end up here as text, so a test can compare the order as well as the
    // arguments of what one event caused.
    std::vector<std::string> calls;
    // Counted apart from calls, so that enabling the controls does not appear in the expected
    // lists.
    int enableControls = 0;
    int minDb = -40, maxDb = 12;
    // Deck state the processor asks for, indexed by deck 0 or 1. The tests set playing and vinyl
    // by hand, while scratching also follows StartMidiScratch and EndScratch.
    bool playing[2] = { false, false }, vinyl[2] = { false, false }, scratching[2] = { false, false };
    int pitch[2] = { 500, 500 };
    int autoplay = 0;

    void Log(std::string s) { calls.push_back(std::move(s)); }
    void Command(int id, int value) override { Log("Command " + std::to_string(id) + " " + std::to_string(value)); }
    void EnableControls() override { ++enableControls; }
    void StartTimer(int id, unsigned ms) override { Log("Timer " + std::to_string(id) + " " + std::to_string(ms)); }
    // Reports the same range whichever slider is asked for, so the fader test expects -40 and 12
    // on sliders 2 and 0 alike.
    bool GetVolumeRange(int, int& lo, int& hi) override
    {
        lo = minDb;
        hi = maxDb;
        return true;
    }
    void SetVolumeLevel(int s, int db) override { Log("Volume " + std::to_string(s) + " " + std::to_string(db)); }
    void SetCrossfadePosition(int p) override { Log("Crossfade " + std::to_string(p)); }
    void SetPitchFromMidi(int d, unsigned v) override { Log("Pitch " + std::to_string(d) + " " + std::to_string(v)); }
    void SetEqPosition(int d, int b, int p) override
    {
        Log("Eq " + std::to_string(d) + " " + std::to_string(b) + " " + std::to_string(p));
    }
    void BendStart(int d, bool up) override { Log(std::string("Bend ") + std::to_string(d) + (up ? " up" : " down")); }
    void BendEnd(int d) override { Log("BendEnd " + std::to_string(d)); }
    bool IsDeckPlaying(int d) override { return playing[d]; }
    bool IsVinylMode(int d) override { return vinyl[d]; }
    bool IsDeckScratching(int d) override { return scratching[d]; }
    int GetPitchSlider(int d) override { return pitch[d]; }
    void SetDeckPitch(int d, int p) override { Log("DeckPitch " + std::to_string(d) + " " + std::to_string(p)); }
    int AutoplayMode() override { return autoplay; }
    void ShowAutoplayRefusal() override { Log("AutoplayTip"); }
    // Sets the flag before logging so that a later IsDeckScratching answers as a real deck would.
    // Without it a second jog step would find the deck still idle.
    void StartMidiScratch(int d) override
    {
        scratching[d] = true;
        Log("StartScratch " + std::to_string(d));
    }
    void MidiScratch(int d, int delta) override { Log("Scratch " + std::to_string(d) + " " + std::to_string(delta)); }
    void EndScratch(int d) override
    {
        scratching[d] = false;
        Log("EndScratch " + std::to_string(d));
    }
};

void ClearMidiSettings()
{
    // The key MidInvertJogWheelDirection is spelled exactly as the jog test stores it. Changing
    // the spelling here alone would leave that inversion set for the tests that follow.
    for (const char* name : { "MidiControl", "MidiButtonToggleModeOn", "MidiJogWheelConfig", "MidiJogWheelMagnitude",
                              "MidInvertJogWheelDirection", "MidiJogWheelLatency" })
        LUserSettingDeleteItem("Settings", name);
}

class MidiProcessingTest : public ::testing::Test {
protected:
    // Settings outlive a fixture, so they are cleared before a test body builds its processor; a
    // leftover toggle mode or magnitude would change the expected calls.
    void SetUp() override { ClearMidiSettings(); }
    // Runs one event and returns the calls it made.
    std::vector<std::string> Run(VMidiCommandProcessor& p, int command, uint8_t v)
    {
        // Dropping the earlier calls makes the result belong to this event alone. Status and first
        // data byte are the same for every command, so what differs between runs is the command,
        // the value and the state kept by the processor and host.
        host.calls.clear();
        p.ProcessMidiCommand(command, Event(0xB0, 0x10, v));
        return host.calls;
    }
    using Calls = std::vector<std::string>;
    // The processors are locals of the test bodies and are built on this object, which as a
    // fixture member outlives them.
    FakeHost host;
};

TEST_F(MidiProcessingTest, FadersSetLevelsWithTheCentreExact)
{
    // For -40..12 the range is 52 dB: 17 * 52 / 127 is 6.96 and the expected -34 is six above the
    // minimum, so the fraction is dropped. By the same sum 63 would give 25 and so -15, but both
    // 63 and 64 must give the middle, -40 + 26 = -14. A value of 200, beyond seven bits, gives the
    // same maximum as 127.
    const struct {
        int minDb, maxDb;
        unsigned v;
        int level;
    } cases[] = {
        { -40, 12, 0, -40 }, { -40, 12, 17, -34 }, { -40, 12, 63, -14 }, { -40, 12, 64, -14 },
        { -40, 12, 127, 12 }, { -40, 12, 200, 12 },
        // A 127 dB range lands one dB low on some values.
        { -100, 27, 17, -84 }, { -100, 27, 127, 27 }, { -100, 27, 1, -99 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VMidiCommandProcessor::VolumeLevel(c.v, c.minDb, c.maxDb), c.level)
            << c.minDb << ".." << c.maxDb << " v " << c.v;
    VMidiCommandProcessor p(host);
    EXPECT_EQ(Run(p, 1594, 0), (Calls{ "Volume 2 -40" })); // the minimum: the slider turns off
    EXPECT_EQ(Run(p, 1592, 127), (Calls{ "Volume 0 12" }));
    // One count for each of the two fader events; the VolumeLevel calls above are pure arithmetic
    // and do not reach the host.
    EXPECT_EQ(host.enableControls, 2);
}

TEST_F(MidiProcessingTest, CrossfaderAndKnobsMapTheirValues)
{
    // Scaling 63 to a hundred steps gives 49 and a fraction, yet 50 is expected, so both values
    // next to the middle of a 7-bit fader land on the centre. The top is 99, not 100, and 255
    // gives no more than 127 does.
    const struct {
        unsigned v;
        int crossfade;
    } fader[] = { { 0, 0 }, { 1, 0 }, { 63, 50 }, { 64, 50 }, { 100, 78 }, { 127, 99 }, { 255, 99 } };
    for (const auto& c : fader)
        EXPECT_EQ(VMidiCommandProcessor::CrossfadePosition(c.v), c.crossfade) << c.v;
    // The EQ knob's whole travel, the stored value being 127 - v.
    EXPECT_EQ(VMidiCommandProcessor::EqPosition(127), 100);
    // An EQ position runs from 0 to 100, one step further than the crossfader.
    EXPECT_EQ(VMidiCommandProcessor::EqPosition(0), 0);
    EXPECT_EQ(VMidiCommandProcessor::EqPosition(64), 50);

    VMidiCommandProcessor p(host);
    EXPECT_EQ(Run(p, 1600, 127), (Calls{ "Crossfade 99" }));
    // Knobs only store and arm; the timer applies the last value once.
    EXPECT_EQ(Run(p, 1601, 10), (Calls{ "Timer 3 0" }));
    // This second value replaces the 10 stored before it. The timer then has to report 127 - 0 =
    // 127; had the first value survived, it would be 117.
    EXPECT_EQ(Run(p, 1601, 0), (Calls{ "Timer 3 0" }));
    host.calls.clear();
    // True means the processor knew the timer id. The two knob events lead to a single pitch call.
    EXPECT_TRUE(p.EvTimer(3));
    EXPECT_EQ(host.calls, (Calls{ "Pitch 0 127" }));
    // Timer ids in the order of commands 1609 to 1618. The commands alternate between the decks
    // and move to the next band after each pair: i = 3 is command 1612, timer 38, deck 1, band 1.
    const int eqTimers[10] = { 7, 8, 37, 38, 9, 10, 39, 40, 11, 12 };
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Run(p, 1609 + i, 0), (Calls{ "Timer " + std::to_string(eqTimers[i]) + " 0" }));
        host.calls.clear();
        // A knob value of 0 is stored as 127, which EqPosition turns into 100.
        EXPECT_TRUE(p.EvTimer(eqTimers[i]));
        EXPECT_EQ(host.calls, (Calls{ "Eq " + std::to_string(i % 2) + " " + std::to_string(i / 2) + " 100" }));
    }
    // An id the processor does not use is reported as not handled.
    EXPECT_FALSE(p.EvTimer(99));
}

TEST_F(MidiProcessingTest, ButtonsKillsAndBendsFireByTheirKind)
{
    VMidiCommandProcessor p(host);
    // The host gets 0 as the command's value; the 127 of the press is not passed on.
    EXPECT_EQ(Run(p, 1433, 127), (Calls{ "Command 1433 0" }));
    EXPECT_EQ(Run(p, 1433, 0), Calls{}); // toggle-aware: press only
    EXPECT_EQ(Run(p, 1439, 0), Calls{});
    // A value of 1 is enough for a press; the button need not send 127.
    EXPECT_EQ(Run(p, 1218, 1), (Calls{ "Command 1218 0" })); // the track loop runs too
    EXPECT_EQ(Run(p, 1619, 0), (Calls{ "Eq 0 0 100" }));      // a kill on release as on press
    // Kills are numbered like the EQ knobs: 1628 is 1619 + 9, so deck 9 % 2 = 1 and band 9 / 2 =
    // 4.
    EXPECT_EQ(Run(p, 1628, 127), (Calls{ "Eq 1 4 100" }));
    // A bend lasts as long as the button is down: a nonzero value starts it and 0 ends it, with
    // both events on the same command.
    EXPECT_EQ(Run(p, 1630, 127), (Calls{ "Bend 1 up" }));
    EXPECT_EQ(Run(p, 1630, 0), (Calls{ "BendEnd 1" }));
    EXPECT_EQ(Run(p, 1635, 5), (Calls{ "Bend 0 down" }));

    ASSERT_TRUE(LUserSettingSetString("Settings", "MidiButtonToggleModeOn", "1"));
    // The processor was built before the setting was stored, so it has to read its settings again
    // for the toggle mode to count.
    p.ReloadSettings();
    EXPECT_EQ(Run(p, 1433, 0), (Calls{ "Command 1433 0" })); // toggle mode: release too
    EXPECT_EQ(Run(p, 1439, 0), Calls{});                     // plain buttons still press only
}

TEST_F(MidiProcessingTest, JogDeltaFollowsCodingMagnitudeAndInversion)
{
    // With config 0 the value 64 is rest: 65 is one step forward and 63 one back. With config 1
    // the value is a signed 7-bit number, so 127 is -1 and 64 is -64. Config 2 gives no movement.
    // Magnitude multiplies and inversion flips the sign: 66 at magnitude 3 inverted is 2 * 3 * -1
    // = -6.
    const struct {
        unsigned v;
        int config, magnitude;
        bool invert;
        int delta;
    } cases[] = {
        { 65, 0, 1, false, 1 },  { 63, 0, 1, false, -1 }, { 1, 1, 1, false, 1 },   { 127, 1, 1, false, -1 },
        { 64, 1, 1, false, -64 }, { 90, 2, 1, false, 0 }, { 66, 0, 3, true, -6 },  { 62, 0, 2, false, -4 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VMidiCommandProcessor::JogDelta(c.v, c.config, c.magnitude, c.invert), c.delta)
            << c.v << " config " << c.config;

    // Both settings are stored before the processor is built, so no ReloadSettings is needed here.
    ASSERT_TRUE(LUserSettingSetString("Settings", "MidiJogWheelMagnitude", "3"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "MidInvertJogWheelDirection", "1"));
    VMidiCommandProcessor p(host);
    // A stopped deck scratches: the first movement begins it, steps add up
    // until the jog timer applies them.
    EXPECT_EQ(Run(p, 1607, 66), (Calls{ "StartScratch 0", "Timer 50 0" }));
    // The deck is scratching by now, so this step just adds to the sum and arms the timer again.
    EXPECT_EQ(Run(p, 1607, 65), (Calls{ "Timer 50 0" }));
    // 66 gives -6 and 65 gives -3 at magnitude 3 with the direction inverted, together -9.
    EXPECT_EQ(p.JogAccumulator(0), -9);
    host.calls.clear();
    EXPECT_TRUE(p.EvTimer(50));
    EXPECT_EQ(host.calls, (Calls{ "Scratch 0 -9" }));
    // Applying the sum also empties it; otherwise the next timer would move the deck by the same
    // steps again.
    EXPECT_EQ(p.JogAccumulator(0), 0);
}

TEST_F(MidiProcessingTest, JogOnAPlayingDeckBendsFromThePitchKeptAtTheTouch)
{
    VMidiCommandProcessor p(host);
    host.playing[1] = true;
    host.pitch[1] = 480;
    // Two steps forward raise the pitch by 100, that is 50 slider units a step at the default
    // magnitude: 480 + 2 * 50 = 580.
    EXPECT_EQ(Run(p, 1608, 66), (Calls{ "DeckPitch 1 580" }));
    host.pitch[1] = 580; // the bend moved the slider; steps stay relative to the touch
    // One step back from the kept 480 is 430. Reading the slider afresh would give 580 - 50 = 530,
    // and the pitch would drift with every event.
    EXPECT_EQ(Run(p, 1608, 63), (Calls{ "DeckPitch 1 430" }));
    // In vinyl mode a playing deck scratches instead.
    host.vinyl[0] = true;
    // Deck 0 is used because deck 1 already has a bend under way with its kept pitch.
    host.playing[0] = true;
    EXPECT_EQ(Run(p, 1607, 65), (Calls{ "StartScratch 0", "Timer 50 0" }));
}

TEST_F(MidiProcessingTest, ScratchStartStopAndModeFollowTheDeck)
{
    VMidiCommandProcessor p(host);
    // In this autoplay mode a scratch start shows the tip instead, and the deck must not be marked
    // as scratching.
    host.autoplay = 2;
    EXPECT_EQ(Run(p, 1647, 127), (Calls{ "AutoplayTip" }));
    EXPECT_FALSE(p.IsScratchActive(0));
    host.autoplay = 0;
    EXPECT_EQ(Run(p, 1647, 0), (Calls{ "StartScratch 0" })); // on every event
    EXPECT_EQ(Run(p, 1653, 127), (Calls{ "EndScratch 0" }));
    EXPECT_FALSE(p.IsScratchActive(0));
    // 1659 is one command for both directions: the first event starts the scratch, and the same
    // event again ends it.
    EXPECT_EQ(Run(p, 1659, 127), (Calls{ "StartScratch 0" }));
    EXPECT_EQ(Run(p, 1659, 127), (Calls{ "EndScratch 0" }));

    // With the scratch mode on a stop only marks the end; switching the mode
    // off then ends the scratch still running.
    p.ToggleScratchMode(1);
    EXPECT_EQ(Run(p, 1648, 127), (Calls{ "StartScratch 1" }));
    EXPECT_EQ(Run(p, 1654, 127), Calls{});
    // The host has heard nothing of the stop, so this mark is what lets the later mode switch end
    // the scratch.
    EXPECT_TRUE(p.IsScratchEndPending(1));
    host.calls.clear();
    p.ToggleScratchMode(1);
    EXPECT_EQ(host.calls, (Calls{ "EndScratch 1" }));
    EXPECT_FALSE(p.IsScratchMode(1));
}

// ---- the monitor

class FakeTarget : public VMidiCommandTarget {
public:
    // Events are kept as copies beside their command, so a test can still inspect them after the
    // call that delivered them has returned.
    std::vector<std::pair<int, LMidiEvent>> commands;
    int failures = 0;
    void MidiCommand(int command, const LMidiEvent& event) override { commands.push_back({ command, event }); }
    void MidiDeviceFailed() override { ++failures; }
};

// The clock moves only when a test moves it, so idle times are exact and no test has to wait. It
// is global because the monitor takes a plain function, which cannot carry state of its own.
uint64_t g_now = 1000;
uint64_t FakeNow()
{
    return g_now;
}

class MidiMonitorTest : public ::testing::Test {
protected:
    // The stored MIDI section is deleted before DefineKeyCommands fills the tables, so no mapping
    // left from an earlier run can get in. Clearing the settings also puts the jog latency back to
    // its default, on which the idle test's 100 ms relies.
    void SetUp() override
    {
        LThreadRunOnMainThread::Init();
        ClearMidiSettings();
        LUserSettingDeleteSection(VKeyCommand::kMidiSection);
        DefineKeyCommands(keys, midi);
        g_now = 1000;
    }
    // The command must be one that DefineKeyCommands put into the table, because the lookup result
    // is used directly. The lookup returns a const entry, hence the cast.
    void Map(int command, uint16_t word)
    {
        midi.SetMidiWord(const_cast<VKeyCommand&>(*midi.FindByCommand(command)), word);
    }
    // The monitor is built on midi and target, so they are fixture members and outlive the monitor
    // in the test body.
    VKeyCommands keys, midi;
    FakeTarget target;
};

TEST_F(MidiMonitorTest, MappedEventsBecomeCommandsAndOthersNothing)
{
    // A mapping is made of the status byte and the first data byte. The channel is part of the
    // status, so 0x91 below does not match, and the velocity plays no part in the lookup.
    Map(1433, MidiWord(0x90, 60));
    VMidiMonitor monitor(midi, target, &FakeNow);
    monitor.mrntfEvent(0, Event(0x90, 61, 127), 5);  // unmapped: nothing at all
    monitor.mrntfEvent(0, Event(0x91, 60, 127), 5);  // other channel
    EXPECT_TRUE(target.commands.empty());
    monitor.mrntfEvent(0, Event(0x90, 60, 127), 42);
    ASSERT_EQ(target.commands.size(), 1u);
    EXPECT_EQ(target.commands[0].first, 1433);
    // The time passed beside the event is put into the event the target receives.
    EXPECT_EQ(target.commands[0].second.timeMs, 42);
    EXPECT_EQ(target.commands[0].second.data2, 127);
}

TEST_F(MidiMonitorTest, AnIdleJogEndsItsScratchAfterTheLatency)
{
    Map(1607, MidiWord(0xB0, 0x10));
    Map(1608, MidiWord(0xB1, 0x10));
    VMidiMonitor monitor(midi, target, &FakeNow);
    g_now = 0xFFFFFFF0ull; // past where 32-bit milliseconds wrap
    monitor.mrntfEvent(0, Event(0xB0, 0x10, 65), 0);
    // A jog step alone makes the scratch active, without a touch that would mark it as held. That
    // is the kind the timer has to end.
    EXPECT_TRUE(monitor.Scratch(0).active);
    EXPECT_FALSE(monitor.Scratch(0).held);
    EXPECT_TRUE(monitor.IsTimerArmed());
    // Deck B's wheel turning does not keep deck A's alive.
    g_now += 60;
    // The start value is 16 ms short of the 32-bit limit, so this step carries the clock across
    // it. A step backwards counts as movement just like one forwards.
    monitor.mrntfEvent(0, Event(0xB1, 0x10, 63), 0);
    g_now += 50;
    monitor.tmntfTimer(); // A idle 110 ms > 100; B 50 ms
    // Two jog commands passed through, plus the stop the monitor made itself.
    ASSERT_EQ(target.commands.size(), 3u);
    EXPECT_EQ(target.commands[2].first, 1653);
    // No incoming event stands behind this stop, so it carries the no-time mark.
    EXPECT_EQ(target.commands[2].second.timeMs, LMidiEvent::kNoTime);
    EXPECT_FALSE(monitor.Scratch(0).active);
    EXPECT_TRUE(monitor.Scratch(1).active);
    // Deck B has now been idle for 50 + 51 = 101 ms, just over the latency.
    g_now += 51;
    monitor.tmntfTimer();
    ASSERT_EQ(target.commands.size(), 4u);
    EXPECT_EQ(target.commands[3].first, 1654);
    EXPECT_FALSE(monitor.IsTimerArmed()); // nothing left to watch
}

TEST_F(MidiMonitorTest, AHeldWheelHasNoIdleEnd)
{
    // The wheel's touch sends note-on to start and its release sends note-off to stop, while the
    // turning is a separate controller message.
    Map(1647, MidiWord(0x90, 0x20));
    Map(1653, MidiWord(0x80, 0x20));
    Map(1607, MidiWord(0xB0, 0x10));
    VMidiMonitor monitor(midi, target, &FakeNow);
    monitor.mrntfEvent(0, Event(0x90, 0x20, 127), 0);
    EXPECT_TRUE(monitor.Scratch(0).held);
    monitor.mrntfEvent(0, Event(0xB0, 0x10, 65), 0);
    g_now += 10000;
    monitor.tmntfTimer();
    // Just the touch and the jog step: ten seconds without movement add no stop while the wheel is
    // held.
    EXPECT_EQ(target.commands.size(), 2u);
    monitor.mrntfEvent(0, Event(0x80, 0x20, 0), 0);
    // The mapped stop command is what ends a held scratch.
    EXPECT_FALSE(monitor.Scratch(0).active);
}

TEST_F(MidiMonitorTest, StartOpensTheNamedControllerOnly)
{
    Map(1433, MidiWord(0x90, 60));
    // Two sources are present, so opening whichever comes first would not be enough; the stored
    // name has to decide.
    platform::MidiVirtualSource chosen("DJ Controller");
    platform::MidiVirtualSource other("Keyboard");
    VMidiMonitor monitor(midi, target);
    monitor.StartMidiMonitor();
    EXPECT_FALSE(monitor.IsRunning()); // "MidiControl" empty: off
    for (const char* off : { "None", "Not Connected" }) {
        ASSERT_TRUE(LUserSettingSetString("Settings", "MidiControl", off));
        monitor.StartMidiMonitor();
        EXPECT_FALSE(monitor.IsRunning()) << off;
    }
    // Being switched off is not a failure, so the target must not have been told of one.
    EXPECT_EQ(target.failures, 0);

    ASSERT_TRUE(LUserSettingSetString("Settings", "MidiControl", "DJ Controller"));
    monitor.StartMidiMonitor();
    ASSERT_TRUE(monitor.IsRunning());
    // Send returns how many receivers took the packet, so 0 shows that the monitor did not connect
    // to the other source.
    EXPECT_EQ(other.Send({ 0x90, 60, 127 }), 0u);
    EXPECT_EQ(chosen.Send({ 0x90, 60, 127 }), 1u);
    // The packet is taken at once, but the command reaches the target through the main loop, which
    // has to run first.
    ASSERT_TRUE(RunUntil([&] { return !target.commands.empty(); }));
    EXPECT_EQ(target.commands[0].first, 1433);
    monitor.StopMidiMonitor();
    EXPECT_FALSE(monitor.IsRunning());
    EXPECT_EQ(chosen.Send({ 0x90, 60, 127 }), 0u);
}

} // namespace
