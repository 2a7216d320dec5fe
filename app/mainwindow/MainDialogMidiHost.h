#pragma once
// The window's side of MIDI processing: controls move the window's own
// sliders as a hand would (so Safe Live Mode and the engine see each move),
// buttons run their commands as the menus do, the crossfader and
// the pitch go to their features, and the jog wheel scratches a stopped deck
// or bends a playing one. The knob and jog timers (ids of this handler's
// own) apply the last stored value. It gives the MIDI input feature its
// processing and holds it; the processing is the monitor's target.

#include "MidiInputFeature.h"
#include "VMidiCommandProcessor.h"
#include "VMidiMonitor.h"

#include "LTimerHandler.h"

class Crossfader;
class DeckPitch;
class LInterWinMessageHandler;
class LWindow;
class MainShell;
class ShellCommands;
class VDBEditSlider;

class MainDialogMidiHost final : public VMidiHost,
                                 public LTimerHandler,
                                 public MidiProcessing {
public:
    // commands: where the buttons' commands run; window: the alerts'
    // parent; messages: the window's, for the bend's end.
    MainDialogMidiHost(MainShell& shell, ShellCommands& commands, LWindow& window, LInterWinMessageHandler& messages,
                       DeckPitch& pitch, Crossfader& crossfader);
    MainDialogMidiHost(const MainDialogMidiHost&) = delete;
    MainDialogMidiHost& operator=(const MainDialogMidiHost&) = delete;

    MidiInputFeature& Feature() { return m_feature; }
    VMidiCommandProcessor& Processor() { return m_processor; }

    // MidiProcessing
    void Process(int command, const LMidiEvent& event) override;
    void SetScratchMode(int deck, bool on) override;
    void BeginScratch(int deck) override;
    void EndScratchMode(int deck) override;

    // VMidiHost
    void Command(int id, int value) override;
    void MidiDeviceFailed() override;
    void EnableControls() override;
    void StartTimer(int id, unsigned ms) override { TimerSet(id, ms); }
    bool GetVolumeRange(int slider, int& minDb, int& maxDb) override;
    void SetVolumeLevel(int slider, int level) override;
    void SetCrossfadePosition(int position) override;
    void SetPitchFromMidi(int deck, unsigned value) override;
    void SetEqPosition(int deck, int band, int position) override;
    void BendStart(int deck, bool faster) override;
    void BendEnd(int deck) override;
    bool IsDeckPlaying(int deck) override;
    bool IsVinylMode(int deck) override;
    bool IsDeckScratching(int deck) override;
    int GetPitchSlider(int deck) override;
    void SetDeckPitch(int deck, int pitch) override;
    void BeginMidiBend(int deck) override;
    int AutoplayMode() override;
    void ShowAutoplayRefusal() override;
    void StartMidiScratch(int deck) override;
    void MidiScratch(int deck, int delta) override;
    void EndScratch(int deck) override;

    void EvTimer(int id) override { m_processor.EvTimer(id); }

private:
    VDBEditSlider* VolumeSlider(int slider);

    MainShell& m_shell;
    ShellCommands& m_commands;
    LWindow& m_window;
    LInterWinMessageHandler& m_messages;
    DeckPitch& m_pitch;
    Crossfader& m_crossfader;
    VMidiCommandProcessor m_processor;
    MidiInputFeature m_feature;
};
