#pragma once
// What a mapped MIDI event does in the main window: buttons run commands,
// faders set levels and the crossfader at once, pitch and EQ knobs store
// their value and let a zero-delay timer apply the last one, bends nudge the
// speed, and the jog wheel scratches a stopped deck or bends a playing one.
// Main thread only.

#include "LMidiEvent.h"
#include "MainTimers.h"
#include "VMidiMonitor.h"

#include <cstdint>

// The main window's side of the processing, deck 0 A and 1 B.
class VMidiHost {
public:
    enum VolumeSlider { kMasterVolume = 0, kHeadphoneVolume = 1, kDeckAVolume = 2, kDeckBVolume = 3 };
    enum EqBand { kEqLow = 0, kEqLowMid = 1, kEqMid = 2, kEqHighMid = 3, kEqHigh = 4 };

    virtual ~VMidiHost() = default;
    // Everything but Command does nothing until the window has the part.
    virtual void Command(int id, int value) = 0;
    // The controller could not be opened or started.
    virtual void MidiDeviceFailed() { }
    virtual void EnableControls() { }
    virtual void StartTimer(int, unsigned) { }
    // Range of a volume slider in whole dB; false when it does not exist.
    virtual bool GetVolumeRange(int, int&, int&) { return false; }
    // At or below the minimum the slider turns off.
    virtual void SetVolumeLevel(int, int) { }
    virtual void SetCrossfadePosition(int) { }       // 0..100
    virtual void SetPitchFromMidi(int, unsigned) { } // 0..127, 63/64 centre
    virtual void SetEqPosition(int, int, int) { }    // deck, band, 0 full .. 100 off
    virtual void BendStart(int, bool) { }            // deck, faster
    virtual void BendEnd(int) { }                    // back to the pitch kept at the press
    virtual bool IsDeckPlaying(int) { return false; }
    virtual bool IsVinylMode(int) { return false; }
    virtual bool IsDeckScratching(int) { return false; }
    virtual int GetPitchSlider(int) { return 0; }
    virtual void SetDeckPitch(int, int) { }
    // A jog touch on a playing deck outside vinyl mode: the jog bends it
    // from here until the scratch ends.
    virtual void BeginMidiBend(int) { }
    virtual int AutoplayMode() { return 0; } // 0 off
    virtual void ShowAutoplayRefusal() { }
    // The console starts a MIDI scratch at the deck's position; the panel
    // shows it playing, its loop saved and off.
    virtual void StartMidiScratch(int) { }
    // Moves the scratch target by delta jog steps and follows it on screen.
    virtual void MidiScratch(int, int) { }
    virtual void EndScratch(int) { }
};

// The monitor's target: its mapped events are processed as they come.
class VMidiCommandProcessor final : public VMidiCommandTarget {
public:
    // Timers of the main window this processing arms.
    static constexpr int kEqTimers[5][2] = {
        { MainTimers::kTimerMidiLowA, MainTimers::kTimerMidiLowB },
        { MainTimers::kTimerMidiLowMidA, MainTimers::kTimerMidiLowMidB },
        { MainTimers::kTimerMidiMidA, MainTimers::kTimerMidiMidB },
        { MainTimers::kTimerMidiHighMidA, MainTimers::kTimerMidiHighMidB },
        { MainTimers::kTimerMidiHighA, MainTimers::kTimerMidiHighB },
    };
    static constexpr uint16_t kInitialKnobValue = 65;
    static constexpr int kBendPitchPerStep = 50;

    explicit VMidiCommandProcessor(VMidiHost& host);

    // Settings the processing reads ("MidiButtonToggleModeOn",
    // "MidiJogWheelConfig", "MidiJogWheelMagnitude",
    // "MidInvertJogWheelDirection"), read again after the preferences change.
    void ReloadSettings();

    void ProcessMidiCommand(int command, const LMidiEvent& event);
    // VMidiCommandTarget
    void MidiCommand(int command, const LMidiEvent& event) override { ProcessMidiCommand(command, event); }
    void MidiDeviceFailed() override { m_host.MidiDeviceFailed(); }
    // A timer of the main window fired; false when it is none of ours.
    bool EvTimer(int id);

    // The jog-wheel steps.
    void DeckMidiDragWave(int deck, unsigned v);
    void CmDeckMidiBeginScratch(int deck);
    void CmMidiDisableScratchMode(int deck);
    // "Scratch Mode On/Off" of deck: on, or off through CmMidiDisableScratchMode.
    void ToggleScratchMode(int deck);
    // The owner keeps the mode ("Scratch Mode On/Off" in its menus).
    void SetScratchMode(int deck, bool on) { m_scratchMode[deck] = on; }

    // Pure mappings of a 0..127 value (above 127 counts as 127).
    static int VolumeLevel(unsigned v, int minDb, int maxDb);
    static int CrossfadePosition(unsigned v);
    static int EqPosition(unsigned pending);
    // The signed jog step of v under a direction coding, magnitude and inversion.
    static int JogDelta(unsigned v, int config, int magnitude, bool invert);

    bool IsScratchMode(int deck) const { return m_scratchMode[deck]; }
    bool IsScratchEndPending(int deck) const { return m_scratchEndPending[deck]; }
    bool IsScratchActive(int deck) const { return m_scratchActive[deck]; }
    int JogAccumulator(int deck) const { return m_jogAccumulator[deck]; }

private:
    void StopScratching(int deck);

    VMidiHost& m_host;
    bool m_toggleMode = false;
    int m_jogConfig = 0;
    int m_jogMagnitude = 1;
    bool m_jogInvert = false;

    uint16_t m_pendingPitch[2] = { kInitialKnobValue, kInitialKnobValue };
    uint16_t m_pendingEq[5][2];
    bool m_scratchMode[2] = { false, false };
    bool m_scratchEndPending[2] = { true, true };
    bool m_scratchActive[2] = { false, false };
    bool m_playingAtTouch[2] = { false, false };
    int m_keptPitch[2] = { 0, 0 };
    int m_jogAccumulator[2] = { 0, 0 };
};
