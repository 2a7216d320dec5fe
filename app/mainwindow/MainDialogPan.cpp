#include "MainDialog.h"

#include "DJConsole.h"

#include "VStereoPanDialog.h"

void MainDialog::InitPanDialog()
{
    if (m_console == nullptr)
        return;
    // The preview plays on the main output: the mixer stops the decks first.
    m_panDialog = std::make_unique<VStereoPanDialog>(m_console->GetMainPlayer());
    SetDeckPanDialog(m_panDialog.get());
}
