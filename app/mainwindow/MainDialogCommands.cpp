// The main window's command dispatch: every id is a row of the command
// table, carried out there, then one refresh of the enabled states. Menus
// reach it through the toolkit's delivery, keys and controllers through
// RunCommand.
#include "MainDialog.h"

void MainDialog::AttachCommandTargets(DJConsole* console, DJDeckGUI* deckA, DJDeckGUI* deckB, DJConsoleGUI* strip)
{
    m_cmdConsole = console;
    m_cmdDecks[0] = deckA;
    m_cmdDecks[1] = deckB;
    m_cmdStrip = strip;
}

bool MainDialog::DeliverCommand(LCommandRecord& record)
{
    // The framework refreshes the controls after a delivered command; Command
    // leaves that refresh to it so there is one per command.
    const bool outer = !m_deliveringCommand;
    m_deliveringCommand = true;
    const bool handled = LMainWindow::DeliverCommand(record);
    if (outer)
        m_deliveringCommand = false;
    return handled;
}

void MainDialog::Command(int id, int value)
{
    // Every command is a row of the table; an id without one does nothing.
    if (id != MainCommand::kRefreshControls)
        m_commandTable.Perform(id, value);
    if (!m_deliveringCommand || !IsWindowVisible())
        EnableControls();
}

void MainDialog::RunCommand(int id, int value)
{
    // Ids without a row (the application's: quit, preferences, help) are
    // the toolkit's to carry out.
    if (m_commandTable.Find(id) == nullptr) {
        SendCommand(id);
        return;
    }
    // Outside a delivery Command refreshes the enabled states itself.
    RunWithCrashMarker(id, [this, id, value] { Command(id, value); });
}
