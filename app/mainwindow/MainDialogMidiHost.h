#pragma once
// The main window's side of MIDI processing: controls move the window's own
// sliders as a hand would (so Safe Live Mode and the engine see each move),
// the crossfader and the bends go through the window's verbs, and the jog
// wheel scratches a stopped deck or bends a playing one. The knob and jog
// timers (ids of this handler's own) apply the last stored value.

#include "VMidiCommandProcessor.h"
#include "VMidiMonitor.h"

#include "LTimerHandler.h"

class MainDialog;
class VDBEditSlider;

class MainDialogMidiHost final : public VMidiHost, public VMidiCommandTarget, public LTimerHandler {
public:
    explicit MainDialogMidiHost(MainDialog& window) : m_window(window), m_processor(*this) { }
    VMidiCommandProcessor& Processor() { return m_processor; }
    // Takes the window's "Scratch Mode On/Off" flags into the processing.
    void SyncScratchModes();

    // VMidiCommandTarget: message 10, sent at once.
    void MidiCommand(int command, const LMidiEvent& event) override;
    void MidiDeviceFailed() override;

    // VMidiHost
    void Command(int id, int value) override;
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

    MainDialog& m_window;
    VMidiCommandProcessor m_processor;
};
