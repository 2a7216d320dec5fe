/*
 * Turns mapped MIDI events into calls on the main window's host, choosing the action by the
 * command's id. Buttons, volume, crossfader, EQ kills and bends act at once, while pitch, EQ and
 * scratch values are stored per deck and a zero-delay timer is armed, so a burst of messages can
 * end in one update. The owner must therefore pass its timer events to EvTimer, which hands the
 * stored values to the host. Jog messages start a scratch or bend by themselves, and the per-deck
 * flags decide when it ends. Settings are cached until ReloadSettings runs.
 */
#include "VMidiCommandProcessor.h"

#include "CommandIds.h"
#include "LUserSetting.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr double kOneOver127 = 0.007874015748031496;
// 100 × (1/127) in doubles: one unit in the last place below 100/127, so a
// fader at 127 gives 99.
constexpr double kCrossfadeFactor = 0.7874015748031495;

using C = CommandId;

// Both ends belong to the range, hence the "- 1" wherever a caller works out the last id from a
// count.
bool InRange(int command, int first, int last)
{
    return command >= first && command <= last;
}

// One per-deck command of every deck slot.
bool InDeckSlots(int command, int deckA)
{
    return InRange(command, deckA, deckA + C::kDeckSlots - 1);
}

// The beat-loop increase or decrease of any deck slot.
bool IsBeatLoopStep(int c)
{
    // The two ids of a slot are neighbours, but the slots lie kDeckLoopIdStride apart, so each
    // slot is tested as its own pair.
    for (int slot = 0; slot < C::kDeckSlots; ++slot) {
        const int step = slot * C::kDeckLoopIdStride;
        if (InRange(c, C::kCmdIncreaseBeatLoopA + step, C::kCmdDecreaseBeatLoopA + step))
            return true;
    }
    return false;
}

// Buttons that fire on every event in toggle mode, else only on a press.
bool IsToggleAwareButton(int c)
{
    return IsBeatLoopStep(c) || c == C::kCmdMasterEffects || c == C::kCmdRecord || InDeckSlots(c, C::kCmdPlayPauseA) ||
           InDeckSlots(c, C::kSyncToA) || InDeckSlots(c, C::kCmdScratchModeA) ||
           InRange(c, C::kFirstPlaySample, C::kFirstStopSample + C::kSamplePads - 1) ||
           InRange(c, C::kFirstTogglePlaySample, C::kFirstTogglePlaySample + C::kSamplePads - 1);
}

// Buttons that fire on a press only; the track loop buttons join them so a
// control mapped to "Loop Track" does what it says.
bool IsButton(int c)
{
    // The first range spans four runs of kCuePoints ids: cues of A, cues of B, then the cue beat
    // loops of A and of B. A static_assert below keeps the runs adjacent.
    return InRange(c, C::kFirstDeckCueA, C::kFirstCueBeatLoopB + C::kCuePoints - 1) ||
           InDeckSlots(c, C::kCmdHeadphonesA) || InDeckSlots(c, C::kCmdPitchLockA) || c == C::kCmdLoopTrackA ||
           c == C::kCmdLoopTrackB;
}

// The ranges above and ProcessMidiCommand take deck B's id as deck A's plus
// one, a run's ids in a row and the sliders and bands in this order.
static_assert(C::kCmdPlayPauseB == C::kCmdPlayPauseA + 1 && C::kSyncToB == C::kSyncToA + 1 &&
              C::kCmdScratchModeB == C::kCmdScratchModeA + 1 && C::kCmdHeadphonesB == C::kCmdHeadphonesA + 1 &&
              C::kCmdPitchLockB == C::kCmdPitchLockA + 1);
static_assert(C::kCmdPitchSliderB == C::kCmdPitchSliderA + 1 && C::kCmdDragWaveformB == C::kCmdDragWaveformA + 1 &&
              C::kCmdBendPlusB == C::kCmdBendPlusA + 1 && C::kCmdBendMinusB == C::kCmdBendMinusA + 1 &&
              C::kCmdStartScratchingB == C::kCmdStartScratchingA + 1 &&
              C::kCmdStopScratchingB == C::kCmdStopScratchingA + 1 &&
              C::kCmdToggleScratchingB == C::kCmdToggleScratchingA + 1);
static_assert(C::kCmdIncreaseBeatLoopB == C::kCmdIncreaseBeatLoopA + C::kDeckLoopIdStride &&
              C::kCmdDecreaseBeatLoopA == C::kCmdIncreaseBeatLoopA + 1);
static_assert(C::kFirstDeckCueB == C::kFirstDeckCueA + C::kCuePoints &&
              C::kFirstCueBeatLoopA == C::kFirstDeckCueB + C::kCuePoints &&
              C::kFirstCueBeatLoopB == C::kFirstCueBeatLoopA + C::kCuePoints &&
              C::kFirstStopSample == C::kFirstPlaySample + C::kSamplePads);
// ProcessMidiCommand hands the offset from the master slider to the host as a VolumeSlider, so
// these ids must keep the order of that enum.
static_assert(C::kCmdHeadphoneVolumeSlider == C::kCmdMasterVolumeSlider + 1 &&
              C::kCmdVolumeSliderA == C::kCmdMasterVolumeSlider + 2 &&
              C::kCmdVolumeSliderB == C::kCmdMasterVolumeSlider + 3);
// Bands and decks are worked out from the offset within 2 * kEqBands ids. The last condition lets
// a single comparison with kCmdBendPlusB tell faster from slower.
static_assert(C::kCmdEqHighB == C::kCmdEqLowA + 2 * C::kEqBands - 1 &&
              C::kCmdKillEqHighB == C::kCmdKillEqLowA + 2 * C::kEqBands - 1 && C::kCmdBendPlusB < C::kCmdBendMinusA);

unsigned Clamp127(unsigned v)
{
    return v > 127 ? 127 : v;
}

// The buffer starts zeroed and the default is "", so a setting that is not there reads as an empty
// string.
std::string Setting(const char* name)
{
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString("Settings", name, "", value);
    return value;
}

// Only the first character counts: a missing value or one starting with '0' is off, and any other
// text is on.
bool FlagSetting(const char* name)
{
    const std::string value = Setting(name);
    return !value.empty() && value[0] != '0';
}

// def stands in for an empty value only. Text that does not start with a number gives 0, and "12x"
// gives 12.
int IntSetting(const char* name, int def)
{
    const std::string value = Setting(name);
    if (value.empty())
        return def;
    char* end = nullptr;
    const long n = std::strtol(value.c_str(), &end, 10);
    return end == value.c_str() ? 0 : static_cast<int>(n);
}

} // namespace

VMidiCommandProcessor::VMidiCommandProcessor(VMidiHost& host) : m_host(host)
{
    // m_pendingEq has no initializer in the class, so it is filled here before a timer can read
    // it. The start value 65 lies next to the centre; EqPosition makes it 51.
    for (auto& band : m_pendingEq)
        band[0] = band[1] = kInitialKnobValue;
    ReloadSettings();
}

void VMidiCommandProcessor::ReloadSettings()
{
    m_toggleMode = FlagSetting("MidiButtonToggleModeOn");
    m_jogConfig = IntSetting("MidiJogWheelConfig", 0);
    m_jogMagnitude = IntSetting("MidiJogWheelMagnitude", 1);
    m_jogInvert = FlagSetting("MidInvertJogWheelDirection");
}

// Maps the fader linearly onto the range. With -40 to 0 dB, 32 gives an offset of 10.08, cut to
// 10, so the level is -30; 127 gives the maximum itself.
int VMidiCommandProcessor::VolumeLevel(unsigned v, int minDb, int maxDb)
{
    v = Clamp127(v);
    // A 7-bit value has no exact middle, so 63 and 64 both count as one half. Without this a
    // centred control would land slightly off the middle.
    const double x = (v == 63 || v == 64) ? 0.5 : v * kOneOver127;
    // The offset from the minimum is cut, so every step lands at or below
    // its exact level, the same way above and below 0 dB.
    const int whole = minDb + static_cast<int>(x * (static_cast<double>(maxDb) - minDb));
    return whole < -127 ? -127 : (whole > 127 ? 127 : whole);
}

int VMidiCommandProcessor::CrossfadePosition(unsigned v)
{
    v = Clamp127(v);
    // Outside the centre pair the result is cut, not rounded: 32 gives 25.2 and so 25.
    return (v == 63 || v == 64) ? 50 : static_cast<int>(v * kCrossfadeFactor);
}

// Expects the reversed value that ProcessMidiCommand stores, not the raw one. A knob at 127 is
// stored as 0 and gives 0, a knob at 0 is stored as 127 and gives 100.
int VMidiCommandProcessor::EqPosition(unsigned pending)
{
    // The knob's whole travel: 0 (full) .. 100 (off).
    return static_cast<int>(Clamp127(pending) * 100 / 127);
}

int VMidiCommandProcessor::JogDelta(unsigned v, int config, int magnitude, bool invert)
{
    const int value = static_cast<int>(Clamp127(v));
    int delta = 0;
    // Coding 0 counts from 64, so 67 is +3 and 61 is -3. Coding 1 is a signed 7-bit number, so 3
    // is +3 and 125 is -3. Under any other config the wheel does not move.
    if (config == 0)
        delta = value - 64;
    else if (config == 1)
        delta = value <= 63 ? value : value - 128;
    delta *= magnitude;
    return invert ? -delta : delta;
}

// Only data2 is read from the event; the control was already turned into a command by the caller.
// The first branch that fits wins, and ids that fit none still reach EnableControls.
void VMidiCommandProcessor::ProcessMidiCommand(int command, const LMidiEvent& event)
{
    const unsigned v = event.data2;
    if (IsToggleAwareButton(command)) {
        // In toggle mode a value of 0 fires as well, so a button that alternates between nonzero
        // and zero acts each time.
        if (m_toggleMode || v != 0)
            m_host.Command(command, 0);
    } else if (IsButton(command)) {
        if (v != 0)
            m_host.Command(command, 0);
    } else if (InRange(command, C::kCmdMasterVolumeSlider, C::kCmdVolumeSliderB)) {
        const int slider = command - C::kCmdMasterVolumeSlider;
        int minDb = 0, maxDb = 0;
        // The range is asked for on each event because the host reports false while the slider
        // does not exist; the event is then dropped.
        if (m_host.GetVolumeRange(slider, minDb, maxDb))
            m_host.SetVolumeLevel(slider, VolumeLevel(v, minDb, maxDb));
    } else if (command == C::kCmdCrossfadeSlider) {
        m_host.SetCrossfadePosition(CrossfadePosition(v));
    } else if (command == C::kCmdPitchSliderA || command == C::kCmdPitchSliderB) {
        const int deck = command - C::kCmdPitchSliderA;
        // Stored reversed, 127 becoming 0. Later events overwrite the value before the timer
        // fires, so the host gets the last position.
        m_pendingPitch[deck] = static_cast<uint16_t>(127 - Clamp127(v));
        m_host.StartTimer(deck == 0 ? MainTimers::kTimerMidiPitchA : MainTimers::kTimerMidiPitchB, 0);
    } else if (InRange(command, C::kCmdEqLowA, C::kCmdEqHighB)) {
        // The ids run low A, low B, low-mid A and so on: offset 5 is band 2 (mid) on deck 1 (B).
        const int band = (command - C::kCmdEqLowA) / 2, deck = (command - C::kCmdEqLowA) % 2;
        m_pendingEq[band][deck] = static_cast<uint16_t>(127 - Clamp127(v));
        m_host.StartTimer(kEqTimers[band][deck], 0);
    } else if (InRange(command, C::kCmdKillEqLowA, C::kCmdKillEqHighB)) {
        // A kill turns the band fully off, on press and on release alike.
        const int band = (command - C::kCmdKillEqLowA) / 2, deck = (command - C::kCmdKillEqLowA) % 2;
        m_host.SetEqPosition(deck, band, 100);
    } else if (command == C::kCmdBendPlusA || command == C::kCmdBendPlusB || command == C::kCmdBendMinusA ||
               command == C::kCmdBendMinusB) {
        // Press and release both arrive here; a zero value is the release and ends the bend in
        // either direction.
        const bool faster = command <= C::kCmdBendPlusB;
        const int deck = command - (faster ? C::kCmdBendPlusA : C::kCmdBendMinusA);
        if (v != 0)
            m_host.BendStart(deck, faster);
        else
            m_host.BendEnd(deck);
    } else if (command == C::kCmdDragWaveformA || command == C::kCmdDragWaveformB) {
        DeckMidiDragWave(command - C::kCmdDragWaveformA, v);
    } else if (command == C::kCmdStartScratchingA || command == C::kCmdStartScratchingB) {
        CmDeckMidiBeginScratch(command - C::kCmdStartScratchingA);
    } else if (command == C::kCmdStopScratchingA || command == C::kCmdStopScratchingB) {
        StopScratching(command - C::kCmdStopScratchingA);
    } else if (command == C::kCmdToggleScratchingA || command == C::kCmdToggleScratchingB) {
        const int deck = command - C::kCmdToggleScratchingA;
        // Asks the host rather than m_scratchActive, so the toggle follows the deck's real state.
        if (!m_host.IsDeckScratching(deck))
            CmDeckMidiBeginScratch(deck);
        else
            StopScratching(deck);
    }
    m_host.EnableControls();
}

// In scratch mode the stop is only noted and the scratch goes on; CmMidiDisableScratchMode can end
// it later. Otherwise it ends now, and the next jog message has to begin a new one.
void VMidiCommandProcessor::StopScratching(int deck)
{
    if (m_scratchMode[deck]) {
        m_scratchEndPending[deck] = true;
        return;
    }
    m_host.EndScratch(deck);
    m_scratchActive[deck] = false;
}

bool VMidiCommandProcessor::EvTimer(int id)
{
    if (id == MainTimers::kTimerMidiPitchA || id == MainTimers::kTimerMidiPitchB) {
        const int deck = id == MainTimers::kTimerMidiPitchA ? 0 : 1;
        m_host.SetPitchFromMidi(deck, m_pendingPitch[deck]);
        return true;
    }
    // Searches the table for the timer id, so band and deck come from its position and the value
    // from the same place in m_pendingEq.
    for (int band = 0; band < 5; ++band)
        for (int deck = 0; deck < 2; ++deck)
            if (kEqTimers[band][deck] == id) {
                m_host.SetEqPosition(deck, band, EqPosition(m_pendingEq[band][deck]));
                return true;
            }
    // One timer serves both decks. Steps of +1, +2 and -1 reach the host as a single move of 2,
    // while a sum of 0 makes no call.
    if (id == MainTimers::kTimerMidiJog) {
        for (int deck = 0; deck < 2; ++deck)
            if (m_jogAccumulator[deck] != 0) {
                const int delta = m_jogAccumulator[deck];
                // Cleared before the host is called, so steps added during that call would be kept
                // for the next firing.
                m_jogAccumulator[deck] = 0;
                // Movement cancels a stop noted by StopScratching, so turning scratch mode off
                // afterwards does not end the scratch unless a new stop comes.
                m_scratchEndPending[deck] = false;
                m_host.MidiScratch(deck, delta);
            }
        return true;
    }
    return false;
}

// Handles one jog message. The deck indexes two-element arrays, so other decks are turned away
// here; the other scratch methods leave that check to their callers.
void VMidiCommandProcessor::DeckMidiDragWave(int deck, unsigned v)
{
    if (deck != 0 && deck != 1)
        return;
    // The first message acts as the touch. Steps left over from an earlier scratch are dropped,
    // and if the begin is refused the flag stays false, so the next message tries again.
    if (!m_scratchActive[deck]) {
        m_jogAccumulator[deck] = 0;
        CmDeckMidiBeginScratch(deck);
    }
    const int delta = JogDelta(v, m_jogConfig, m_jogMagnitude, m_jogInvert);
    // Bending uses the playing state sampled at the touch but the current vinyl mode. It does not
    // add up: with a kept pitch of 200, a delta of 3 sets 350 and a following delta of 1 sets 250.
    if (m_playingAtTouch[deck] && !m_host.IsVinylMode(deck)) {
        // Bend: each step sets the pitch relative to the one kept at the touch.
        m_host.SetDeckPitch(deck, m_keptPitch[deck] + kBendPitchPerStep * delta);
        m_scratchEndPending[deck] = false;
        return;
    }
    m_jogAccumulator[deck] += delta;
    m_host.StartTimer(MainTimers::kTimerMidiJog, 0);
}

// Records whether the deck plays, which DeckMidiDragWave relies on, and then picks the bend or the
// scratch. m_scratchActive is set only once one of them has started.
void VMidiCommandProcessor::CmDeckMidiBeginScratch(int deck)
{
    const bool playing = m_host.IsDeckPlaying(deck);
    m_playingAtTouch[deck] = playing;
    // The pitch is read before the bend begins, as later steps are offsets from it. This path
    // returns before the autoplay check, so autoplay refuses scratches but not bends.
    if (playing && !m_host.IsVinylMode(deck)) {
        m_keptPitch[deck] = m_host.GetPitchSlider(deck);
        m_host.BeginMidiBend(deck);
        m_scratchActive[deck] = true;
        return;
    }
    if (m_host.AutoplayMode() != 0) {
        m_host.ShowAutoplayRefusal();
        return;
    }
    m_host.StartMidiScratch(deck);
    m_scratchActive[deck] = true;
}

// Ends the scratch only if a stop is pending and the host reports one running. The pending flag
// starts out true, so this also ends a scratch that has seen no jog movement yet.
void VMidiCommandProcessor::CmMidiDisableScratchMode(int deck)
{
    m_scratchMode[deck] = false;
    if (m_scratchEndPending[deck] && m_host.IsDeckScratching(deck)) {
        m_host.EndScratch(deck);
        m_scratchActive[deck] = false;
    }
}

// Switching on starts no scratch; it only makes later stops wait. SetScratchMode changes the same
// flag but, unlike this, never ends a waiting scratch.
void VMidiCommandProcessor::ToggleScratchMode(int deck)
{
    if (m_scratchMode[deck])
        CmMidiDisableScratchMode(deck);
    else
        m_scratchMode[deck] = true;
}
