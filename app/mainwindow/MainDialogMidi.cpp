// The main window's MIDI: the monitor on the chosen controller and the
// processing of its mapped events.

#include "MainDialog.h"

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

void MainDialog::ProcessMidiCommand(int command, const LMidiEvent& event)
{
    if (!m_keysAndMidi)
        return;
    m_keysAndMidi->midiHost.SyncScratchModes();
    m_keysAndMidi->midiHost.Processor().ProcessMidiCommand(command, event);
}

void MainDialog::ToggleMidiScratchMode(int deck)
{
    // As the menu item does.
    if (deck == 0 || deck == 1)
        Command(deck == 0 ? kCmdScratchModeA : kCmdScratchModeB, 0);
}

void MainDialog::CmDeckMidiBeginScratch(int deck)
{
    if (!m_keysAndMidi || (deck != 0 && deck != 1))
        return;
    m_keysAndMidi->midiHost.SyncScratchModes();
    m_keysAndMidi->midiHost.Processor().CmDeckMidiBeginScratch(deck);
}

void MainDialog::CmMidiDisableScratchMode(int deck)
{
    if (deck != 0 && deck != 1)
        return;
    m_commandState.midiScratchMode[deck] = false;
    if (!m_keysAndMidi)
        return;
    m_keysAndMidi->midiHost.SyncScratchModes();
    m_keysAndMidi->midiHost.Processor().CmMidiDisableScratchMode(deck);
}
