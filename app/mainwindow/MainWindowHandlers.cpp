#include "MainWindowHandlers.h"

#include "MainDialog.h"
#include "MainMenuTable.h"

bool MainWindowHandlers::Provides(MainRole role) const
{
    return role == MainRole::kLayout;
}

bool MainWindowHandlers::SelectTabWithDataTag(int tag)
{
    if (m_main.GetTabBar().GetTabCount() <= 1)
        return false;
    m_main.GetTabBar().SelectTabWithDataTag(uint32_t(tag));
    return true;
}

void MainWindowHandlers::EvTabChanged()
{
    m_main.EvTabChanged();
}

void MainWindowHandlers::EvTabRightClicked()
{
    m_main.EvTabRightClicked();
}

void MainWindowHandlers::CmHideCurrentlyVisibleMessage()
{
    m_main.CmHideCurrentlyVisibleMessage();
}

void MainWindowHandlers::EvTutorialEvents(long step)
{
    m_main.EvTutorialEvents(int(step));
}

// The strip's Shuffle button does what the menu item does.
void MainDialog::CmToggleShuffleMode()
{
    DispatchCommand(MainCommand::kShuffle);
}
