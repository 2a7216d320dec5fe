#include "VKeyInput.h"

#include "VKeyCommands.h"

using Host = VKeyInputHost;

bool VKeyInput::MapKey(LKey key)
{
    if (m_host.IsTextFieldFocused() || !m_host.AreShortcutsEnabled())
        return false;
    size_t count = 0;
    const LKeyToCommandMap* map = m_keys.Map(count);
    return m_host.RunMappedKey(key, map, count);
}

bool VKeyInput::InFront(Host::Window floating, int tab)
{
    const Host::Window active = m_host.ActiveWindow();
    if (m_host.IsFloatingShown(floating))
        return active == floating;
    return active == Host::kMainWindow && m_host.SelectedTab() == tab;
}

bool VKeyInput::ClearSearchInFront()
{
    if (InFront(Host::kLibraryWindow, Host::kTabLibrary)) {
        m_host.ClearLibrarySearch(m_host.IsFloatingShown(Host::kLibraryWindow));
        return true;
    }
    if (InFront(Host::kSampleWindow, Host::kTabSamples)) {
        m_host.ClearSampleSearch(m_host.IsFloatingShown(Host::kSampleWindow));
        return true;
    }
    return false;
}

bool VKeyInput::EvKeyDown(LKey key)
{
    if (key.code == kKeyEscape) {
        if (m_host.ActiveWindow() == Host::kVideoDisplayWindow && m_host.IsVideoFullScreen()) {
            m_host.LeaveVideoFullScreen();
            return true;
        }
        // Handled even when the box is empty already.
        if (ClearSearchInFront())
            return true;
        return MapKey(key);
    }
    if (key.code == kKeySelectAll)
        return EvKeySelectAll();
    if (key.code == kKeySearch)
        return EvKeySearch();
    return MapKey(key);
}

bool VKeyInput::EvKeySelectAll()
{
    const Host::Window active = m_host.ActiveWindow();
    const int tab = m_host.SelectedTab();
    const auto frontOrTab = [&](Host::Window floating, int ownTab) {
        return (active == Host::kMainWindow && tab == ownTab) ||
               (m_host.IsFloatingShown(floating) && active == floating);
    };
    const bool libraryFloating = m_host.IsFloatingShown(Host::kLibraryWindow);
    if (m_host.LibraryRowCount(libraryFloating) > 0 && frontOrTab(Host::kLibraryWindow, Host::kTabLibrary)) {
        m_host.SelectAllLibraryRows(libraryFloating);
        m_host.EnableControls();
        return true;
    }
    const bool padsFloating = m_host.IsFloatingShown(Host::kSampleWindow);
    if (m_host.PadCount(padsFloating) > 0 && frontOrTab(Host::kSampleWindow, Host::kTabSamples)) {
        m_host.SelectAllPads(padsFloating);
        m_host.EnableControls();
        return true;
    }
    if (m_host.DeckEffectCount() > 0 && frontOrTab(Host::kEffectWindow, Host::kTabEffects)) {
        m_host.SelectAllDeckEffects(m_host.IsFloatingShown(Host::kEffectWindow));
        m_host.EnableControls();
        return true;
    }
    const bool videoFloating = m_host.IsFloatingShown(Host::kVideoControlsWindow);
    if (m_host.VideoRowCount(videoFloating) > 0 && frontOrTab(Host::kVideoControlsWindow, Host::kTabVideo)) {
        m_host.SelectAllVideoRows(videoFloating);
        m_host.EnableControls();
        return true;
    }
    return false;
}

bool VKeyInput::EvKeySearch()
{
    const Host::Window active = m_host.ActiveWindow();
    if (active == Host::kMainWindow) {
        const int tab = m_host.SelectedTab();
        if (tab == Host::kTabLibrary) {
            m_host.FocusLibrarySearch(false);
            return true;
        }
        if (tab == Host::kTabSamples) {
            m_host.FocusSampleSearch(false);
            return true;
        }
    }
    if (m_host.IsFloatingShown(Host::kLibraryWindow) && active == Host::kLibraryWindow) {
        m_host.FocusLibrarySearch(true);
        return true;
    }
    if (m_host.IsFloatingShown(Host::kSampleWindow) && active == Host::kSampleWindow) {
        m_host.FocusSampleSearch(true);
        return true;
    }
    return false;
}

void VKeyInput::EvMouseWheel(int, int, int delta)
{
    switch (m_host.SelectedTab()) {
    case Host::kTabLibrary:
        m_host.ScrollLibrary(delta < 0);
        break;
    case Host::kTabSamples:
        m_host.PadListWheel(delta / 10); // toward zero
        break;
    case Host::kTabVideo:
        m_host.ScrollVideoList(delta < 0);
        break;
    default:
        break;
    }
}
