// The main window's command dispatch: one action per command id, then one
// refresh of the enabled states.
#include "MainDialog.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "MainComposition.h"

#include "MainMenuTable.h"
#include "SafeLiveMode.h"

#include "LDesktopOpen.h"
#include "LFile.h"
#include "LUserSetting.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

#include "LAlert.h"

namespace {

constexpr const char* kAddTrackCaption = "Add track to deck";
constexpr const char* kAddTrackText = "Please select a track in the list";

// The ids the switch below carries out by name; kept beside it so that the
// list shrinks as commands move to the features.
constexpr int kDispatchSwitchIds[] = {
    MainCommand::kAddToDeckA, MainCommand::kAddToDeckB, MainCommand::kAddToFreestDeck, MainDialog::kCmdCacheTracks,
    MainDialog::kCmdStartBackgroundUpdate, MainDialog::kCmdStopBackgroundUpdate,
};

MainDialogHandlers& NobodyYet()
{
    static MainDialogHandlers none;
    return none;
}

} // namespace

std::vector<int> MainDialog::LegacyCommandIds()
{
    std::vector<int> ids(std::begin(kDispatchSwitchIds), std::end(kDispatchSwitchIds));
    std::sort(ids.begin(), ids.end());
    return ids;
}

MainDialogHandlers& MainDialog::Handlers() const
{
    return m_handlers != nullptr ? *m_handlers : NobodyYet();
}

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
    if (id != MainCommand::kRefreshControls && !m_commandTable.Perform(id, value))
        DispatchCommand(id);
    if (!m_deliveringCommand || !IsWindowVisible())
        EnableControls();
}

void MainDialog::AddSelectedTrackToDeck(int deck)
{
    const long row = m_libraryView != nullptr ? m_libraryView->FirstSelectedRow() : -1;
    const long item = row >= 0 ? m_libraryView->ItemIdOfRow(row) : -1;
    if (item < 0) {
        LAlert alert(this, kAddTrackText, kAddTrackCaption);
        alert._Run();
        return;
    }
    Handlers().CmAddTrackToDeck(deck, item);
}

void MainDialog::DispatchCommand(int id)
{
    MainDialogHandlers& h = Handlers();
    switch (id) {
    // Audio library.
    case MainCommand::kAddToDeckA: AddSelectedTrackToDeck(0); break;
    case MainCommand::kAddToDeckB: AddSelectedTrackToDeck(1); break;
    case MainCommand::kAddToFreestDeck:
        if (const int freest = h.FindFreestDeck(); freest == 0 || freest == 1)
            AddSelectedTrackToDeck(freest);
        break;
    case kCmdCacheTracks: h.CmCacheSelectedFiles(); break;
    // Console.
    // Other.
    case kCmdStartBackgroundUpdate: CmStartBackgroundUpdate(); break;
    case kCmdStopBackgroundUpdate: CmStopBackgroundUpdate(); break;
    default:
        break;
    }
}
