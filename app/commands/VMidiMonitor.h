#pragma once
// Keeps MIDI input running on the controller the user chose (setting
// "MidiControl"), turns each event whose MIDI word a row of the MIDI command
// list carries into that row's command for the main window, and ends a
// jog-wheel scratch that began with the wheel's turning (not its touch) once
// the wheel has been idle longer than the latency. Main thread only.

#include "LMidiRecorder.h"

#include <cstdint>
#include <memory>
#include <vector>

class VKeyCommands;

// Where mapped events go (the main window).
class VMidiCommandTarget {
public:
    virtual ~VMidiCommandTarget() = default;
    virtual void MidiCommand(int command, const LMidiEvent& event) = 0;
    // The chosen controller exists but could not be opened or started.
    virtual void MidiDeviceFailed() = 0;
};

class VMidiMonitor final : public LMidiRecorderNotify {
public:
    static constexpr unsigned kJogTimerMs = 50;
    static constexpr uint32_t kDefaultLatencyMs = 100;
    static constexpr const char* kFailureText =
        "Cannot start midi device you have specified in MIDI Control Setup.";
    static constexpr const char* kFailureCaption = "Cannot start midi device.";

    // One deck's jog wheel: active while a scratch the wheel began runs; held
    // when a touch (start or toggle command) began it, so no idle end applies.
    struct VMIDIScratch {
        bool active = false;
        bool held = false;
        uint64_t lastMoveMs = 0; // monotonic; 0 none
        int start = 0, drag = 0, stop = 0, toggle = 0;
    };

    using Clock = uint64_t (*)();

    VMidiMonitor(VKeyCommands& midiKeys, VMidiCommandTarget& target, Clock clock = &platform::MidiMonotonicMs);
    // The monitor over the program's MIDI list (the preferences stop it while
    // they listen themselves), or null when none exists.
    static VMidiMonitor* ProgramMonitor();
    // A deck's record as a monitor starts: the command ids of its start,
    // jog, stop and toggle scratch rows (decks 0 and 1).
    static VMIDIScratch InitialScratch(int deck);
    ~VMidiMonitor() override;
    VMidiMonitor(const VMidiMonitor&) = delete;
    VMidiMonitor& operator=(const VMidiMonitor&) = delete;

    // Opens every source named as "MidiControl" says (nothing when it is empty
    // or "None", or no such source is connected). Runs again after a stop.
    void StartMidiMonitor();
    void StopMidiMonitor();
    bool IsRunning() const { return !m_recorders.empty(); }

    void SetLatency(uint32_t ms) { m_latencyMs = ms; }
    uint32_t Latency() const { return m_latencyMs; }
    const VMIDIScratch& Scratch(int deck) const { return m_scratch[deck]; }

    void mrntfEvent(long, LMidiEvent event, uint32_t timeMs) override;
    void EvUpdateScratchData(int command);
    // The idle check the 50 ms timer runs (public so tests can step it).
    void tmntfTimer();
    bool IsTimerArmed() const { return m_timer != 0; }

private:
    void ArmTimer();
    void RemoveTimer();
    static bool Update(VMIDIScratch& s, int command, uint64_t now, bool& armTimer);

    VKeyCommands& m_midiKeys;
    VMidiCommandTarget& m_target;
    Clock m_clock;
    std::vector<std::unique_ptr<LMidiRecorder>> m_recorders;
    unsigned m_timer = 0;
    uint32_t m_latencyMs = kDefaultLatencyMs;
    VMIDIScratch m_scratch[2];
};
