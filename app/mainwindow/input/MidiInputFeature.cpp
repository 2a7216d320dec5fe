/*
 * Keeps each deck's scratch mode in the window's shared state, passes each change made here on to
 * the MIDI processing, and turns the raw event message into an event to process. Deck numbers are
 * checked before they index that state.
 */
#include "MidiInputFeature.h"

#include "CommandTable.h"
#include "LMidiEvent.h"
#include "MainCommandIds.h"
#include "MainShellPorts.h"

namespace {

bool IsDeck(int deck)
{
    return deck == 0 || deck == 1;
}

} // namespace

bool MidiInputFeature::ScratchMode(int deck) const
{
    // The range check comes first, so a deck other than 0 or 1 reads as off without touching the
    // array.
    return IsDeck(deck) && m_state.midiScratchMode[deck];
}

void MidiInputFeature::TurnOnScratchMode(int deck)
{
    if (!IsDeck(deck))
        return;
    m_state.midiScratchMode[deck] = true;
    m_processing.SetScratchMode(deck, true);
}

void MidiInputFeature::TurnOffScratchMode(int deck)
{
    if (!IsDeck(deck))
        return;
    m_state.midiScratchMode[deck] = false;
    m_processing.EndScratchMode(deck);
}

void MidiInputFeature::BeginScratch(int deck)
{
    if (IsDeck(deck))
        m_processing.BeginScratch(deck);
}

void MidiInputFeature::Process(int command, const LMidiEvent& event)
{
    m_processing.Process(command, event);
}

void MidiInputFeature::EventMessage(long a, long b)
{
    if (b == 0)
        return;
    // The sender's record lives only for this call: the event is copied.
    const MainMidiEvent& sent = *reinterpret_cast<const MainMidiEvent*>(b);
    LMidiEvent event;
    event.ticks = sent.ticks;
    event.status = sent.status;
    event.data1 = sent.data1;
    event.data2 = sent.data2;
    event.timeMs = static_cast<int32_t>(sent.milliseconds);
    // Only the low 16 bits name the command: an a of 0x20005 runs command 5.
    Process(int(a & 0xFFFF), event);
}

bool MidiInputFeature::Register(CommandTable& table)
{
    return table.RegisterMessage(MainCommand::kMessageMidiEvent, kOwner,
                                 [this](long a, long b) { EventMessage(a, b); });
}
