// The docked panels the window builds into its tab area itself.
#include "MainDialog.h"
#include "MainWindowTabPanels.h"

// Forwards the tab area's calls to two panels that the main window owns, the deck effects panel
// and the audio library. Nothing is kept here, so each call asks m_main for the panel again.
// Showing and destroying first check for a root view, so either may come before the panel is
// built; moving makes no such check here.
bool MainDeckEffectsTab::InitPanel(LWindow& host)
{
    return m_main.GetDeckEffectsPanelAsIs().Init(host);
}

void MainDeckEffectsTab::DestroyPanel()
{
    if (m_main.GetDeckEffectsPanelAsIs().GetRootView() != nullptr)
        m_main.GetDeckEffectsPanelAsIs().Destroy();
}

void MainDeckEffectsTab::MovePanel(int x, int y, int width, int height)
{
    m_main.PlaceDeckEffectsPanel(x, y, width, height);
}

void MainDeckEffectsTab::ShowPanel(bool show)
{
    if (m_main.GetDeckEffectsPanelAsIs().GetRootView() != nullptr)
        m_main.GetDeckEffectsPanelAsIs().ShowWindow(show);
}

bool MainAudioLibraryTab::InitPanel(LWindow& host)
{
    return m_main.InitAudioLibraryPanel(host);
}

void MainAudioLibraryTab::DestroyPanel()
{
    if (m_main.GetAudioLibraryGui().GetRootView() != nullptr)
        m_main.GetAudioLibraryGui().DestroyPanel();
}

void MainAudioLibraryTab::MovePanel(int x, int y, int width, int height)
{
    m_main.GetAudioLibraryGui().MovePanel(x, y, width, height);
}

void MainAudioLibraryTab::ShowPanel(bool show)
{
    if (m_main.GetAudioLibraryGui().GetRootView() != nullptr)
        m_main.GetAudioLibraryGui().ShowWindow(show);
}
