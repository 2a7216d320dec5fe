// The main window's MIDI: the monitor on the chosen controller; the
// processing of its mapped events is the MIDI host's (MainComposition).

#include "MainDialog.h"

#include "MainComposition.h"
#include "MainDialogKeysAndMidi.h"

void MainDialog::StartMidiMonitor()
{
    if (!m_keysAndMidi)
        return;
    // The jog and button settings may have changed while input was off.
    m_keysAndMidi->midiHost.Processor().ReloadSettings();
    m_keysAndMidi->monitor.StartMidiMonitor();
}

void MainDialog::StopMidiMonitor()
{
    if (m_keysAndMidi)
        m_keysAndMidi->monitor.StopMidiMonitor();
}

VMidiMonitor* MainDialog::GetMidiInputMonitor() const
{
    return m_keysAndMidi ? &m_keysAndMidi->monitor : nullptr;
}

MidiInputFeature& MainDialog::GetMidiInput()
{
    return m_features->midiInput->Feature();
}

bool MainDialog::MidiScratchMode(int deck) const
{
    return m_features->midiInput->Feature().ScratchMode(deck);
}

void MainDialog::TurnOnMidiScratchMode(int deck)
{
    GetMidiInput().TurnOnScratchMode(deck);
}

void MainDialog::BeginMidiScratch(int deck)
{
    GetMidiInput().BeginScratch(deck);
}

void MainDialog::EndMidiScratchMode(int deck)
{
    GetMidiInput().TurnOffScratchMode(deck);
}

KeyInput& MainDialog::GetKeyInput()
{
    return *m_features->keyInput;
}
