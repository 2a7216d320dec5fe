/*
 * Carries out what the track loading feature asks of the window. Loads, drops and the library list
 * go to the shell, conversions and drop hints to the decks, and the rest to the menus or the
 * window. Loaded items are read from the command state shared with the window's commands. A
 * missing library list or deck panel is tolerated here, so the feature need not check for one.
 */
#include "MainTrackLoadingFeature.h"

#include "MainDialogRoles.h"
#include "MainShellPorts.h"
#include "MainTrackLoadingShell.h"

#include "DJDeckGUI.h"

#include "LAlert.h"
#include "LMainWindow.h"

long MainTrackLoadingFeature::SelectedItem() const
{
    // No list and no selected row both end as -1, so a caller has one value to test.
    const MainLibraryView* list = m_shell.CommandLibraryView();
    const long row = list != nullptr ? list->FirstSelectedRow() : -1;
    return row >= 0 ? list->ItemIdOfRow(row) : -1;
}

void MainTrackLoadingFeature::UnmarkDeck(long item, int deck)
{
    if (MainLibraryView* list = m_shell.CommandLibraryView())
        list->UpdateDeckColumn(item, deck, false);
}

void MainTrackLoadingFeature::CacheSelected()
{
    m_shell.CmCacheSelectedFiles();
}

void MainTrackLoadingFeature::Load(int deck, long item)
{
    m_shell.CmAddTrackToDeck(deck, int(item));
}

int MainTrackLoadingFeature::FreestDeck()
{
    return m_shell.FindFreestDeck();
}

void MainTrackLoadingFeature::StopConverting(int deck)
{
    m_decks.StopConverting(deck);
}

long MainTrackLoadingFeature::LoadedItem(int deck) const
{
    return deck == 0 || deck == 1 ? m_state.loadedItem[deck] : -1;
}

void MainTrackLoadingFeature::ForgetTrack(int deck)
{
    // The deck indexes loadedItem, so a value such as 9, FreestDeck's answer for none, must stop
    // here.
    if (deck != 0 && deck != 1)
        return;
    m_state.loadedItem[deck] = -1;
    m_shell.ForgetDeckTrackLeft(deck);
}

void MainTrackLoadingFeature::ShowDropTargets()
{
    for (int deck : { 0, 1 })
        if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
            panel->EvDragging(true);
}

void MainTrackLoadingFeature::Dragging(long x, long y)
{
    m_shell.EvTrackDragging(int(x), int(y));
}

void MainTrackLoadingFeature::Dropped(long x, long y)
{
    m_shell.EvTrackDragFinish(int(x), int(y));
}

void MainTrackLoadingFeature::Alert(const char* text, const char* caption)
{
    LAlert alert(&m_window, text, caption);
    alert._Run();
}

void MainTrackLoadingFeature::RefreshControls()
{
    m_menus.EnableControls();
}

void MainTrackLoadingFeature::StartBackgroundUpdate()
{
    m_window.CmStartBackgroundUpdate();
}

void MainTrackLoadingFeature::StopBackgroundUpdate()
{
    m_window.CmStopBackgroundUpdate();
}
