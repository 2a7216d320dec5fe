// The window's side of applying the preferences: the sheet, and its parts
// that follow new settings.
#include "MainDialog.h"

#include "MainComposition.h"
#include "MainPreferencesFeature.h"

#include "VPreferences.h"

#include "DJConsole.h"
#include "VBPMManager.h"

PreferencesApplier& MainDialog::GetPreferences()
{
    return m_features->preferences->Feature();
}

bool MainDialog::RunSettingsSheet(unsigned long page, bool& libraryChanged)
{
    return SetDlg(this, page, GetMidiInputMonitor(), libraryChanged);
}

// Repeats the deck and strip updates InitMainWindow makes at start, after refreshing the menu.
void MainDialog::ShowChangedKeys()
{
    RefreshMenu();
    for (DJDeckGUI& deck : m_deckPanels)
        deck.EvHotkeyUpdate();
    m_consoleStrip.UpdateToolTips();
    m_soundClipStrip.UpdateToolTips();
}

void MainDialog::LibraryFolderChanged()
{
    CheckPlaylistFilesValid(m_audioLibrary);
}

// deck must be 0 or 1: the console and panel calls take any nonzero value as deck B, but the
// arrays are indexed with it unchanged.
void MainDialog::ClearLoadedDeck(int deck)
{
    StopConverting(deck);
    // Without a console, the panel and the window's own state are still cleared.
    if (m_console)
        m_console->CmDeckClear(deck == 0 ? kDeckA : kDeckB);
    CmDeckClearGUI(deck == 0 ? 0 : 1);
    m_commandState.loadedItem[deck] = -1;
    m_deckTrackLeft[deck] = false;
}
