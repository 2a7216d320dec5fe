#pragma once
// MIDI's share of the window: each deck's "Scratch Mode On/Off", kept in the
// window's state (the menus' check marks) and handed to the processing of
// mapped events as it changes, so the two never differ; a jog touch that
// begins a scratch; and the event message that runs an event as the
// controller would.

#include <cstdint>

struct LMidiEvent;
struct MainCommandState;
class CommandTable;

// One MIDI channel event as message 10 carries it: b is the address of the
// sender's record, alive for the send only.
struct MainMidiEvent {
    uint32_t ticks = 0;
    uint8_t status = 0, data1 = 0, data2 = 0;
    uint32_t milliseconds = 0;
};

// The processing of mapped events (the controller's buttons, faders, knobs
// and jog wheels), deck 0 A and 1 B.
class MidiProcessing {
public:
    virtual void Process(int command, const LMidiEvent& event) = 0;
    virtual void SetScratchMode(int deck, bool on) = 0;
    // A jog touch: a playing deck bends, a stopped one scratches.
    virtual void BeginScratch(int deck) = 0;
    // The mode off, and a scratch the jog left running ended.
    virtual void EndScratchMode(int deck) = 0;

protected:
    ~MidiProcessing() = default;
};

class MidiInputFeature {
public:
    static constexpr const char* kOwner = "MIDI input";

    MidiInputFeature(MainCommandState& state, MidiProcessing& processing) : m_state(state), m_processing(processing)
    {
    }

    bool ScratchMode(int deck) const;
    void TurnOnScratchMode(int deck);
    void TurnOffScratchMode(int deck);
    void BeginScratch(int deck);
    // A mapped event (the command its mapping names) run as from the controller.
    void Process(int command, const LMidiEvent& event);
    // Message 10: a holds the command in its low 16 bits, b the event's address
    // (0: none, nothing happens).
    void EventMessage(long a, long b);

    // The event message. False when the table refused it.
    bool Register(CommandTable& table);

private:
    MainCommandState& m_state;
    MidiProcessing& m_processing;
};
