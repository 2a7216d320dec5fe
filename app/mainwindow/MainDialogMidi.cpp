// The main window's MIDI: the monitor on the chosen controller and the
// processing of its mapped events.

#include "MainDialogKeysAndMidi.h"

#include "LAlert.h"

void MainDialog::StartMidiMonitor()
{
    if (m_keysAndMidi)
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

void MainDialog::ProcessMidiCommand(int command, const LMidiEvent& event)
{
    if (m_keysAndMidi)
        m_keysAndMidi->midiHost.Processor().ProcessMidiCommand(command, event);
}

void MainDialog::ToggleMidiScratchMode(int deck)
{
    if (m_keysAndMidi && (deck == 0 || deck == 1))
        m_keysAndMidi->midiHost.Processor().ToggleScratchMode(deck);
}

void MainDialogMidiHost::MidiDeviceFailed()
{
    LAlert alert(&m_window, VMidiMonitor::kFailureText, VMidiMonitor::kFailureCaption);
    alert.type = LAlert::kStop;
    alert._Run();
}
